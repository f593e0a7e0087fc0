// The actor palette's entries, thumbnails, filter words and placement.
#include "framework/editor/editor_palette_label.h"
#include "framework/editor/editor_actor_palette.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "engine/core/dr_api.h"
#include "engine/core/string_tokenizer.h"
#include "engine/graphics/fonts/text_layout.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/render/actor_renderer.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"

namespace {

constexpr int kKeyShift = 16;
constexpr float kTwoPi = 6.28318530717958647692f;

bool IsLoaded(const ActorType* type) {
    return type && type->GetLoadState() == ACTOR_TYPE_LOADED && type->renderer;
}

int CacheIndexOf(const Array<ActorType*>& cache, const ActorType* type) {
    for (int i = 0; i < cache.Count(); i++) {
        if (cache[i] == type) return i;
    }
    return -1;
}

// Whether the pointer is still a type of the global list (compared, never followed).
bool IsListed(const ActorType* type) {
    const int count = ActorType::GetActorTypeCount();
    for (int i = 0; i < count; i++) {
        if (ActorType::GetActorTypeAt(i) == type) return true;
    }
    return false;
}

// Removes every occurrence of a text.
void RemoveAll(String* text, const char* pattern) { text->Replace(pattern, ""); }

}  // namespace

EditorActorPalette::EditorActorPalette() { SetPaletteName("ActorPalette"); }

void EditorActorPalette::PopulateEntries() {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return;
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles("actors", "*.xml", true);
    if (!files) return;
    for (int i = 0; i < files->count; i++) {
        const char* name = files->items[i];
        // Animation sets are shared by types; they are not types of their own.
        if (!name || strstr(name, "animation-sets/")) continue;
        Entry entry;
        entry.key = name;
        entry.item = ActorType::GetActorType(name);
        entries.Add(entry);
    }
    if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
}

void EditorActorPalette::BuildFilterSuggestions() {
    filter_suggestions.Clear();
    Array<String> words;
    Array<int> counts;
    const int type_count = ActorType::GetActorTypeCount();
    for (int t = 0; t < type_count; t++) {
        const ActorType* type = ActorType::GetActorTypeAt(t);
        if (!type) continue;
        String name = type->GetFileName();
        RemoveAll(&name, "actors/");
        RemoveAll(&name, ".xml");
        name.Replace("/", ",");
        name.Replace("-", ",");
        name.Replace("_", ",");
        StringTokenizer tokens(name.c_str(), ",");
        while (const char* word = tokens.GetNextToken()) {
            if (!*word) continue;
            int found = -1;
            for (int w = 0; w < words.Count(); w++) {
                if (strcmp(words[w].c_str(), word) == 0) {
                    found = w;
                    break;
                }
            }
            if (found < 0) {
                words.Add(String(word));
                counts.Add(1);
            } else {
                counts[found]++;
            }
        }
    }
    for (int w = 0; w < words.Count(); w++) {
        if (counts[w] > 2) filter_suggestions.Add(words[w]);
    }
}

void EditorActorPalette::OnEditorLeave() {
    // At program exit the screens are left after every type was deleted: only types still
    // listed are released.
    for (ActorType* type : preview_cache) {
        if (IsListed(type)) ActorType::ReleaseActorType(type);
    }
    preview_cache.Clear();
}

StageObject* EditorActorPalette::CreateStageObject() {
    Entry* entry = GetSelectedEntry();
    if (!entry || !IsLoaded(entry->item)) return nullptr;  // pressed again once the thumbnail shows
    float angle = 0.0f;
    if (dr && dr->DR_GetKeyStatei && (dr->DR_GetKeyStatei(kKeyShift) & 1) != 0) {
        angle = static_cast<float>(rand()) / 2147483647.0f * kTwoPi;
    }
    Stage* stage = Stage::GetActive();
    SOActor* actor = nullptr;
    if (stage) {
        const ScreenManager& screens = ScreenManager::Instance();
        const vec3_t position =
            stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
        actor = stage->CreateActor(entry->item, position, angle);
    }
    if (actor) {
        // Placed actors start in the state of permanent actors.
        actor->state = 1;
        actor->attributes.actor_flags |= ACTOR_FLAG_PERMANENT;
    }
    SetPlacedObject(actor);
    return actor;
}

void EditorActorPalette::SetPlacedObject(StageObject* object) {
    placed = object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

StageObject* EditorActorPalette::GetPlacedObject() const { return placed; }

String EditorActorPalette::LabelOf(const char* type_name) {
    if (!type_name) return String();
    const char* start = strncmp(type_name, "actors/", 7) == 0 ? type_name + 7 : type_name;
    const char* slash = strrchr(start, '/');
    const char* dot = strrchr(slash ? slash : start, '.');
    return dot ? String(start).Substring(0, static_cast<int>(dot - start)) : String(start);
}

void EditorActorPalette::TouchPreview(ActorType* type) {
    const int at = CacheIndexOf(preview_cache, type);
    if (at < 0) {
        const uint32_t state = type->GetLoadState();
        CobaltfernTaskQueue& queue = FrameworkServices::Instance().task_queue;
        if (!IsLoaded(type) && state != ACTOR_TYPE_PROCESSING && queue.GetQueuedTaskCount() == 0) {
            preview_cache.Add(type);
            ActorType::QueueLoadActorType(type->GetFileName());
            if (preview_cache.Count() > preview_cache_limit) {
                ActorType::ReleaseActorType(preview_cache[0]);
                preview_cache.RemoveAt(0);
            }
        }
        return;
    }
    // Most recently drawn goes last.
    preview_cache.RemoveAt(at);
    preview_cache.Add(type);
}

void EditorActorPalette::DrawEntry(Entry* entry, UIComp* button) {
    if (!entry || !entry->item || !button) return;
    ActorType* type = entry->item;
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    TouchPreview(type);
    const bool loaded = IsLoaded(type);
    // The loading thread writes the model while the type loads: it is read once the load is done.
    const bool has_model = loaded && type->model != nullptr;
    if (g && has_model) {
        g->DR_Graphics_SetRenderStateValue(1, 2);
        g->DR_Graphics_SetRenderState(2, 1);
        g->DR_Graphics_SetRenderState(4, 1);
        g->DR_Graphics_ClearDepth(1.0f);
    }
    if (!g) return;
    if (loaded) type->renderer->DrawPreview(type, false, button->width * 0.7f);
    if (has_model) {
        g->DR_Graphics_SetRenderStateValue(1, 0);
        g->DR_Graphics_SetRenderState(4, 0);
    }
    dr_font_t* font = GetStageEditorResources().small_font;
    const float one = 1.0f, zero = 0.0f;
    if (!loaded) {
        // A spinner turning once a second.
        g->DR_Graphics_SetColor(&one, &one, &one);
        const int center = DR_ALIGN_CENTER;
        g->DR_Graphics_SetTextAlign(&center);
        g->DR_Graphics_SetTextWrapWidth(&zero);
        const float angle = ScreenManager::Instance().phase * kTwoPi;
        g->DR_Graphics_SetTextTransform(&one, &one, &angle);
        g->DR_Graphics_DrawText(font, &zero, &zero, "/");
        g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    }
    if (entry == GetSelectedEntry()) {
        const String label = LabelOf(type->GetFileName());
        const float alpha = 0.9f;
        g->DR_Graphics_SetAlpha(&alpha);
        DrawPaletteLabel(g, font, button->width, button->height * 0.7f, label.c_str());
    }
    g->DR_Graphics_SetRenderStateValue(1, 0);
    g->DR_Graphics_SetRenderState(2, 0);
    g->DR_Graphics_SetRenderState(4, 0);
}

EditorActorPalette* MakeStageEditorActorPalette(const void* editor) {
    static std::map<const void*, std::unique_ptr<EditorActorPalette>> palettes;
    std::unique_ptr<EditorActorPalette>& slot = palettes[editor];
    slot = std::make_unique<EditorActorPalette>();
    return slot.get();
}
