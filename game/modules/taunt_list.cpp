// Reading, choosing and drawing the bosses' lines.
#include "game/modules/taunt_list.h"

#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/tags.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/world_state_base.h"

namespace {

const float kPi = 3.14159265f;

bool IsTrueText(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

int32_t IntegerValue(const DMNode* node, const char* key, int32_t fallback) {
    const char* text = node->GetValue(key);
    return text ? static_cast<int32_t>(strtol(text, nullptr, 10)) : fallback;
}

// The actor's own tags or its type's.
bool HasTag(const SOActor* actor, const char* name) {
    const int tag = TagRegistry::FindTagId(name);
    if (!actor || tag <= 0) return false;
    return actor->tags.HasTag(tag) || (actor->actor_type && actor->actor_type->tags.HasTag(tag));
}

Taunt ReadTaunt(const DMNode* node) {
    Taunt taunt;
    const char* text = node->GetValue("text");
    taunt.text = text ? text : "";
    taunt.boss = IsTrueText(node->GetValue("boss"));
    taunt.min_day = IntegerValue(node, "min_day", -1);
    taunt.max_day = IntegerValue(node, "max_day", -1);
    if (const char* biome = node->GetValue("require_biome")) {
        // An unknown biome (the database warns) keeps the line from being said anywhere.
        taunt.require_biome = BiomeDatabase::GetBiome(biome);
        taunt.biome_missing = !taunt.require_biome;
    }
    if (const char* type = node->GetValue("require_actortype")) taunt.require_actor_type = ActorType::GetActorType(type);
    return taunt;
}

// The actor cache's boss (the last started UNIT tagged BOSS or REVENGE_TARGET) while it is on
// the stage.
SOActor* FindLevelBoss(Stage* stage) {
    const GloomkinModuleActorCache* cache = GloomkinGame::Instance().actor_cache;
    SOActor* boss = cache ? cache->GetBoss() : nullptr;
    return boss && stage && boss->stage == stage ? boss : nullptr;
}

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void SetAlpha(dr_graphics_api_t* g, float alpha) {
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&alpha);
}

// White, centred text at 0.9 x the UI scale, wrapped to the bubble's inner width.
void SetBubbleText(dr_graphics_api_t* g, const dr_bitmap_t* bubble, float ui_scale) {
    float one = 1.0f;
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&one, &one, &one);
    int align = DR_ALIGN_CENTER;
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
    float size = 0.9f * ui_scale;
    float angle = 0.0f;
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&size, &size, &angle);
    float wrap = ui_scale * static_cast<float>(bubble->width - 20);
    if (g->DR_Graphics_SetTextWrapWidth) g->DR_Graphics_SetTextWrapWidth(&wrap);
}

}  // namespace

RandomGenerator& GetTauntRandomGenerator() { return GloomkinGame::Instance().random; }

void TauntList::Load() {
    taunts.Clear();
    recent.Clear();
    const DMArray* array = DataManager::GetProgramInstance().GetArray(kFile, "a");
    for (int i = 0; array && i < array->GetNodeCount(); i++) {
        if (const DMNode* node = array->GetNodeAt(i)) taunts.Add(ReadTaunt(node));
    }
}

void TauntList::TauntActor(SOActor* actor) {
    if (!actor) return;
    Stage* stage = actor->stage;
    if (stage && stage->active_camera) {
        stage->SetStageObjectAngle(actor, stage->active_camera->transform.GetAngle() + kPi);
    }
    ChooseTaunt(actor);
    actor->PlayAnimation("taunt");
}

void TauntList::ChooseTaunt(SOActor* actor) {
    const WorldStateBase* world = GloomkinGame::Instance().world_state;
    ChooseTaunt(actor, world ? world->GetWorldTime() : 0, GloomkinGame::GetCurrentBiome());
}

bool TauntList::Fits(const Taunt& taunt, const SOActor* actor, bool boss, int32_t day, const Biome* biome) const {
    if (taunt.boss != boss || taunt.min_day > day) return false;
    if (taunt.max_day >= 1 && day > taunt.max_day) return false;
    if (taunt.require_actor_type && taunt.require_actor_type != actor->actor_type) return false;
    if (taunt.biome_missing) return false;
    return !taunt.require_biome || taunt.require_biome == biome;
}

void TauntList::ChooseTaunt(SOActor* actor, int32_t day, const Biome* biome) {
    if (!actor) return;
    const bool boss = HasTag(actor, "BOSS");
    Array<int32_t> candidates;
    for (int i = 0; i < taunts.Count(); i++) {
        if (Fits(taunts[i], actor, boss, day, biome)) candidates.Add(i);
    }
    if (candidates.Count() == 0) return;
    // The lines said last go, newest first, as long as another one is left.
    for (int i = recent.Count() - 1; i >= 0 && candidates.Count() > 1; i--) {
        for (int c = 0; c < candidates.Count(); c++) {
            if (candidates[c] != recent[i]) continue;
            candidates.RemoveAt(c);
            break;
        }
    }
    const uint32_t count = static_cast<uint32_t>(candidates.Count());
    const int32_t chosen = count == 1 ? candidates[0] : candidates[GetTauntRandomGenerator().Next() % count];
    actor->key_values.SetKeyValueString("taunt", taunts[chosen].text.c_str());
    recent.Add(chosen);
    if (recent.Count() > kRecentKept) recent.RemoveAt(0);
}

void TauntList::DrawBubble(Stage* stage) {
    SOActor* actor = FindLevelBoss(stage);
    ActorAnimationTrack* track = actor ? actor->FindPlayingAnimation("taunt") : nullptr;
    const char* text = track ? actor->key_values.GetKeyValueString("taunt", nullptr) : nullptr;
    dr_graphics_api_t* g = Graphics();
    const GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
    dr_bitmap_t* bubble = resources.bitmap_taunt_bubble;
    if (!text || !g || !bubble) return;
    const ScreenManager& screens = ScreenManager::Instance();
    const float ui_scale = screens.ui_scale;
    SetAlpha(g, track->blend_weight);
    SetBubbleText(g, bubble, ui_scale);
    // Above the head: z points down, so the anchor is lifted by twice the height and 75.
    vec3_t anchor = GetStagePosition(actor);
    anchor.z -= 2.0f * actor->height + 75.0f;
    const vec3_t screen = stage->ProjectStagePointToScreen(anchor);
    const float x = screen.x + screens.offset_x;
    const float y = screen.y + screens.offset_y;
    const float angle = 0.0f;
    if (g->DR_Graphics_DrawBitmapRS) g->DR_Graphics_DrawBitmapRS(bubble, &x, &y, &angle, &ui_scale);
    const String line = LocalizationManager::Localize(text);
    if (g->DR_Graphics_DrawText && resources.font_small) {
        g->DR_Graphics_DrawText(resources.font_small, &x, &y, "%s", line.c_str());
    }
    // The drawers after it start from the plain state.
    float no_wrap = 0.0f;
    if (g->DR_Graphics_SetTextWrapWidth) g->DR_Graphics_SetTextWrapWidth(&no_wrap);
    int no_align = 0;
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&no_align);
    SetAlpha(g, 1.0f);
}

void TauntList::Draw() { DrawBubble(Stage::GetActive()); }
