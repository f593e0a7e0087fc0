// The camera palette's templates, buttons and placement.
#include "framework/editor/editor_camera_palette.h"

#include <cstdlib>
#include <map>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/fonts/text_layout.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"

namespace {

const char* const kEditorDatabase = "editor/editor.xml";
const char* const kCameraTemplates = "camera_templates";
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
// The lens of a template without values.
constexpr double kTemplateFieldOfView = 90.0;
constexpr double kTemplateNear = 10.0;
constexpr double kTemplateFar = 5000.0;
// The lens of the camera offered when the database has no templates.
constexpr float kDefaultNear = 10.0f;
constexpr float kDefaultFar = 3000.0f;
constexpr float kDefaultFieldOfView = 1.0471976f;

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

double ReadNumber(const DMNode* node, const char* key, double default_value) {
    const char* text = node->GetValue(key);
    return text ? atof(text) : default_value;
}

float ClampFieldOfView(float radians) {
    return Clamp(radians, EditorCameraPalette::kMinFieldOfView, EditorCameraPalette::kMaxFieldOfView);
}
float ClampFar(float value) { return Clamp(value, EditorCameraPalette::kMinFar, EditorCameraPalette::kMaxFar); }
float ClampNear(float value) { return value < EditorCameraPalette::kMinNear ? EditorCameraPalette::kMinNear : value; }

}  // namespace

EditorCameraPalette::EditorCameraPalette() { SetPaletteName("CameraPalette"); }

EditorCameraTemplate EditorCameraPalette::ReadTemplate(const DMNode* node) {
    EditorCameraTemplate out;
    out.camera = std::make_shared<SOCamera>();
    SOCamera& camera = *out.camera;
    camera.Reset();
    if (!node) return out;
    const double degrees = ReadNumber(node, "field_of_view", kTemplateFieldOfView);
    const double near_value = ReadNumber(node, "z_near", kTemplateNear);
    const double far_value = ReadNumber(node, "z_far", kTemplateFar);
    const char* id = node->GetValue("id");
    camera.SetId(id ? id : "");
    camera.key_values.ReadFromNode(node);
    // The angle is kept in radians as a 32-bit float before it is clamped.
    camera.fov = ClampFieldOfView(static_cast<float>(degrees * kDegreesToRadians));
    camera.far_z = ClampFar(static_cast<float>(far_value));
    camera.near_z = ClampNear(static_cast<float>(near_value));
    return out;
}

void EditorCameraPalette::PopulateEntries() {
    ClearEntries();
    DMArray* templates = DataManager::GetProgramInstance().GetArray(kEditorDatabase, kCameraTemplates);
    const int count = templates ? templates->GetNodeCount() : 0;
    for (int i = 0; i < count; i++) {
        const DMNode* node = templates->GetNodeAt(i);
        if (!node) continue;
        Entry entry;
        const char* name = node->GetValue("name");
        entry.label = name ? name : "";
        entry.item = ReadTemplate(node);
        entries.Add(entry);
    }
    if (count == 0) {
        Entry entry;
        entry.item = ReadTemplate(nullptr);
        entry.item.camera->SetId("");
        entry.item.camera->near_z = kDefaultNear;
        entry.item.camera->far_z = kDefaultFar;
        entry.item.camera->fov = kDefaultFieldOfView;
        entries.Add(entry);
    }
    selected_index = 0;
}

StageObject* EditorCameraPalette::CreateStageObject() {
    Entry* entry = GetSelectedEntry();
    Stage* stage = Stage::GetActive();
    SOCamera* camera = nullptr;
    if (entry && entry->item.camera && stage) {
        const SOCamera& from = *entry->item.camera;
        const ScreenManager& screens = ScreenManager::Instance();
        const vec3_t ground =
            stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
        StageObjectCreateInfo info;
        info.type = SO_TYPE_CAMERA;
        info.position[0] = ground.x;
        info.position[1] = ground.y;
        info.position[2] = ground.z;
        camera = static_cast<SOCamera*>(stage->CreateStageObject(info));
        if (camera) {
            stage->FinishStageObjectCreation(camera, true);
            if (camera->serial == 0) camera = nullptr;
        }
        if (camera) {
            camera->near_z = ClampNear(from.near_z);
            camera->far_z = ClampFar(from.far_z);
            camera->fov = ClampFieldOfView(from.fov);
            camera->SetId(from.id.c_str());
            camera->key_values.MergeFrom(&from.key_values);
            camera->UpdateProjection(0.0f);
        }
    }
    SetPlacedObject(camera);
    return camera;
}

void EditorCameraPalette::SetPlacedObject(StageObject* object) {
    placed = object && object->type == SO_TYPE_CAMERA ? static_cast<SOCamera*>(object) : nullptr;
}

StageObject* EditorCameraPalette::GetPlacedObject() const { return placed; }

String EditorCameraPalette::LabelOf(const Entry& entry) {
    if (!entry.label.IsEmpty()) return entry.label;
    const float fov = entry.item.camera ? entry.item.camera->fov : kDefaultFieldOfView;
    // Whole degrees, truncated: 75 degrees kept as a 32-bit float in radians reads 74.
    return String::Format("FOV %d", static_cast<int>(static_cast<double>(fov) * kRadiansToDegrees));
}

void EditorCameraPalette::DrawEntry(Entry* entry, UIComp* button) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !entry || !entry->item.camera || !button) return;
    const SOCamera& camera = *entry->item.camera;
    const StageEditorResources& resources = GetStageEditorResources();
    dr_font_t* font = resources.small_font;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetColor(&one, &one, &one);
    if (dr_bitmap_t* icon = resources.type_icons[SO_TYPE_CAMERA]) {
        const float icon_scale = 0.75f;
        g->DR_Graphics_DrawBitmapRS(icon, &zero, &zero, &zero, &icon_scale);
    }
    const float height = button->height;
    const int hcenter = DR_ALIGN_HCENTER, left = DR_ALIGN_LEFT, right = DR_ALIGN_RIGHT;
    g->DR_Graphics_SetTextAlign(&hcenter);
    g->DR_Graphics_SetTextWrapWidth(&zero);
    const float label_scale = 0.6f, label_y = height * 0.6f;
    g->DR_Graphics_SetTextTransform(&label_scale, &label_scale, &zero);
    const String label = LabelOf(*entry);
    g->DR_Graphics_DrawText(font, &zero, &label_y, "%s", label.c_str());
    const float plane_scale = 0.5f, plane_y = height * 0.35f;
    const float near_x = -height * 0.45f, far_x = height * 0.45f;
    g->DR_Graphics_SetTextTransform(&plane_scale, &plane_scale, &zero);
    g->DR_Graphics_SetTextAlign(&left);
    g->DR_Graphics_DrawText(font, &near_x, &plane_y, "%.0f", static_cast<double>(camera.near_z));
    g->DR_Graphics_SetTextAlign(&right);
    g->DR_Graphics_DrawText(font, &far_x, &plane_y, "%.0f", static_cast<double>(camera.far_z));
    g->DR_Graphics_SetTextAlign(&left);
}

EditorPalette* MakeStageEditorCameraPalette(const void* editor) {
    static std::map<const void*, std::unique_ptr<EditorCameraPalette>> palettes;
    std::unique_ptr<EditorCameraPalette>& slot = palettes[editor];
    slot = std::make_unique<EditorCameraPalette>();
    return slot.get();
}
