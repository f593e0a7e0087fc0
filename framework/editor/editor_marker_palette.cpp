// The marker palette's templates, buttons and placement.
#include "framework/editor/editor_palette_label.h"
#include "framework/editor/editor_marker_palette.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store_forms.h"
#include "engine/graphics/fonts/text_layout.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"

namespace {

const char* const kEditorDatabase = "editor/editor.xml";
const char* const kMarkerTemplates = "marker_templates";
constexpr float kDegreesToRadians = 0.017453292519943295f;

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

float ReadFloat(const DMNode* node, const char* key, float default_value) {
    const char* text = node->GetValue(key);
    return text ? static_cast<float>(atof(text)) : default_value;
}

// The collider's reach on the button: a cylinder's radius, a box's bounding radius.
float ColliderRadius(const MarkerCollider& collider) {
    return collider.kind == MarkerCollider::kBox ? collider.GetBoundingRadius() : collider.radius;
}

}  // namespace

EditorMarkerPalette::EditorMarkerPalette() { SetPaletteName("MarkerPalette"); }

String EditorMarkerPalette::ReadScriptText(const char* text) {
    // The database reader has already decoded the XML entities: only the script's own
    // backslash escapes are left to resolve.
    if (!text || !*text) return String();
    char* plain = UnescapeString(text);
    if (!plain) return String(text);
    String result(plain);
    free(plain);
    return result;
}

EditorMarkerTemplate EditorMarkerPalette::ReadTemplate(const DMNode* node) {
    if (!node) return nullptr;
    auto marker = std::make_shared<SOMarker>();
    marker->Reset();
    const char* marker_type = node->GetValue("marker_type");
    marker->marker_type = marker_type ? marker_type : "";
    marker->SetId(node->GetId());
    if (const char* tags = node->GetValue("tags")) marker->tags.AddTags(tags);
    const char* collider_type = node->GetValue("collider_type");
    if (collider_type && strcmp(collider_type, "BOX") == 0) {
        marker->collider.kind = MarkerCollider::kBox;
        marker->collider.box_size[0] = ReadFloat(node, "size_x", 10.0f);
        marker->collider.box_size[1] = ReadFloat(node, "size_y", 10.0f);
        marker->collider.box_size[2] = ReadFloat(node, "size_z", 10.0f);
    } else {
        marker->collider.kind = MarkerCollider::kCylinder;
        marker->collider.radius = ReadFloat(node, "radius", 64.0f);
        marker->collider.height = 10.0f;
    }
    marker->transform.SetAngle(ReadFloat(node, "angle", 0.0f) * kDegreesToRadians);
    marker->key_values.ReadFromNode(node);
    // Only the name is kept: a template starts no script of its own.
    const char* script_file = node->GetValue("script_file");
    marker->script_file = script_file ? script_file : "";
    marker->enter_command.SetFromString(node->GetValue("command_word_to_send_on_actor_enter"));
    marker->leave_command.SetFromString(node->GetValue("command_word_to_send_on_actor_leave"));
    if (const char* text = node->GetValue("script_to_run_on_actor_enter")) marker->enter_script = ReadScriptText(text);
    if (const char* text = node->GetValue("script_to_run_on_actor_leave")) marker->leave_script = ReadScriptText(text);
    if (const char* tags = node->GetValue("only_trigger_actors_with_tags")) marker->required_tags.AddTags(tags);
    if (const char* flag = node->GetValue("only_trigger_actors_with_input_controllers")) {
        marker->only_players = strcmp(flag, "1") == 0 || strcmp(flag, "true") == 0 || strcmp(flag, "TRUE") == 0;
    }
    return marker;
}

void EditorMarkerPalette::PopulateEntries() {
    ClearEntries();
    DMArray* templates = DataManager::GetProgramInstance().GetArray(kEditorDatabase, kMarkerTemplates);
    for (int i = 0; templates && i < templates->GetNodeCount(); i++) {
        const DMNode* node = templates->GetNodeAt(i);
        if (!node) continue;
        Entry entry;
        entry.item = ReadTemplate(node);
        const char* id = node->GetId();
        entry.key = id ? id : "";
        const char* name = node->GetValue("name");
        entry.label = name ? name : "";
        entries.Add(entry);
    }
    selected_index = 0;
}

StageObject* EditorMarkerPalette::CreateStageObject() {
    Entry* entry = GetSelectedEntry();
    Stage* stage = Stage::GetActive();
    SOMarker* marker = nullptr;
    if (entry && entry->item && stage) {
        const SOMarker& from = *entry->item;
        const ScreenManager& screens = ScreenManager::Instance();
        const vec3_t ground =
            stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        info.position[0] = ground.x;
        info.position[1] = ground.y;
        info.position[2] = ground.z;
        // The template's turn is kept: a box collider lies as the template has it.
        info.angles[2] = from.transform.GetAngle();
        marker = static_cast<SOMarker*>(stage->CreateStageObject(info));
        if (marker) {
            marker->collider.kind = MarkerCollider::kCylinder;
            marker->collider.height = 10.0f;
            marker->SetColliderRadius(20.0f);
            stage->FinishStageObjectCreation(marker, true);
            if (marker->serial == 0) marker = nullptr;
        }
        if (marker) {
            marker->SetId(from.GetId());
            marker->marker_type = from.marker_type;
            marker->tags = from.tags;
            marker->collider = from.collider;
            marker->OnTransformChanged();  // the collider's bounds around the marker
            marker->key_values.MergeFrom(&from.key_values);
            marker->enter_command = from.enter_command;
            marker->leave_command = from.leave_command;
            marker->enter_script = from.enter_script;
            marker->leave_script = from.leave_script;
            marker->required_tags = from.required_tags;
            marker->only_players = from.only_players;
            if (from.script_file.IsEmpty()) {
                marker->script_file = "";
            } else {
                marker->SetScriptFile(from.script_file.c_str());
            }
        }
    }
    SetPlacedObject(marker);
    return marker;
}

void EditorMarkerPalette::SetPlacedObject(StageObject* object) {
    placed = object && object->type == SO_TYPE_MARKER ? static_cast<SOMarker*>(object) : nullptr;
}

StageObject* EditorMarkerPalette::GetPlacedObject() const { return placed; }

String EditorMarkerPalette::LabelOf(const Entry& entry) {
    String label = !entry.label.IsEmpty() ? entry.label : (entry.item ? String(entry.item->GetId()) : String());
    label.Replace("_", " ");
    return label;
}

void EditorMarkerPalette::DrawEntry(Entry* entry, UIComp* button) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !entry || !entry->item || !button) return;
    const SOMarker& marker = *entry->item;
    dr_font_t* font = GetStageEditorResources().small_font;
    const float width = button->width, height = button->height;
    const float zero = 0.0f, one = 1.0f, scale = 0.6f, diagonal = 0.7853982f;
    g->DR_Graphics_SetColor(&zero, &one, &zero);
    const float s = Clamp01(ColliderRadius(marker.collider) / 1000.0f);
    const float x = -width * s / 2.0f, y = -height * s / 2.0f, w = width * s, h = height * s;
    g->DR_Graphics_DrawRect(&x, &y, &w, &h);
    g->DR_Graphics_SetColor(&one, &one, &one);
    const int center = DR_ALIGN_CENTER;
    g->DR_Graphics_SetTextAlign(&center);
    const float wrap = width * 1.2f;
    g->DR_Graphics_SetTextWrapWidth(&wrap);
    g->DR_Graphics_SetTextTransform(&scale, &scale, &diagonal);
    if (!marker.marker_type.IsEmpty()) g->DR_Graphics_DrawText(font, &zero, &zero, "%s", marker.marker_type.c_str());
    g->DR_Graphics_SetTextWrapWidth(&zero);
    const String label = LabelOf(*entry);
    if (!label.IsEmpty()) DrawPaletteLabel(g, font, width, height * 0.6f, label.c_str());
}

EditorPalette* MakeStageEditorMarkerPalette(const void* editor) {
    static std::map<const void*, std::unique_ptr<EditorMarkerPalette>> palettes;
    std::unique_ptr<EditorMarkerPalette>& slot = palettes[editor];
    slot = std::make_unique<EditorMarkerPalette>();
    return slot.get();
}
