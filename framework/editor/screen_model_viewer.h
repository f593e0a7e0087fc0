// The screen "ModelViewer": one model of the model manager inspected and edited in memory. Its
// statistics, surfaces, materials, skeleton and bones, single vertices and two animation slots
// are shown; a 3D viewport turns, pans, zooms and lights the model with overlays; the tools
// reload, optimise, regenerate normals or tangents, flip normals, scale and reverse triangle
// order; saving writes the binary container or the model XML form. Unlike the other editor
// screens it stays available outside the development environment.
//
// screen_model_viewer.cpp: opening, closing, tabs, statistics, bones and animation slots;
// screen_model_viewer_tools.cpp: the model tools and saving; screen_model_viewer_viewport.cpp:
// the viewport, its input and lights, the vertex inspector and vertex edits;
// screen_model_viewer_materials.cpp: the "Materials" tab.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "engine/graphics/models/model_instance.h"
#include "framework/screens/screen.h"

class Model;
class ModelSurface;
class ModelSurfaceMaterial;
class SkeletonAnimation;
class SkeletonPose;
struct dr_event_t;

namespace model_viewer {

// The shown name: without a leading "models/" (exactly those seven characters).
String ShownModelName(const char* name);
// Up to three floats separated by the separator; a missing part, or one longer than 62
// characters, reads 0.
void ParseFloat3(const char* text, char separator, float* out);
// The "save as" name: ".model" appended when the name holds neither ".xml" nor ".model".
String SaveAsFileName(const char* chosen);
// The slot of a "ConvertAnimationSequenceToAdditive_<n>" name: the text between the first '_'
// and the next '_' (or the end) as an integer; -1 for a name of 64 characters or more or
// without '_'.
int AdditiveSlotFromName(const char* name);
// Every triangle's first and third index exchanged, for a surface whose index count is a
// positive multiple of 3; others untouched.
void ReverseTriangleOrder(ModelSurface* surface);
// Every normal negated.
void FlipNormals(ModelSurface* surface);
// The viewport projection for a screen of width by height (60-degree vertical field of view,
// near 16, far 100000, depth 0..1, y down), row-major.
void BuildProjection(float width, float height, float* out);
// The rotations about X and Z a model is first shown with (see ScreenModelViewer::FrameModel).
constexpr float kFramedPitch = 1.2217305f;  // 70 degrees
constexpr float kFramedYaw = -1.0471976f;   // -60 degrees
// T(pan) x S(scale) x Rx x Ry x Rz, row-major.
void BuildModelTransform(const float* pan, float scale, const float* rotation, float* out);
// A position through the clip matrix to screen units of a width by height screen; false when
// the clip w is not positive.
bool ProjectToScreen(const float* clip, const float* position, float width, float height, float* x, float* y);
// A vertex colour 0xAARRGGBB as "%.2x%.2x%.2x%.2x" red, green, blue, alpha; and back from a
// hex text (six or eight digits, '#' optional). False (colour unchanged) when the text holds
// fewer than six hexadecimal digits.
String FormatVertexColor(uint32_t color);
bool ParseVertexColor(const char* text, uint32_t* color);
// The shininess slider for a specular power (power / 512 clamped to 0..1), and back
// (value x 512 + 0.001).
float ShininessSliderValue(float specular_power);
float SpecularPowerFromSlider(float value);
// A bitmap name as the texture buttons show it: every "models/textures" replaced by "... ".
String ShownTextureName(const char* name);

}  // namespace model_viewer

// UI file "editor/ui/ModelViewer.xml"; its component names are those the three sources read.
class ScreenModelViewer : public Screen {
public:
    static constexpr const char* kName = "ModelViewer";

    struct AnimationSlot {
        SkeletonAnimation* animation = nullptr;  // owned
        float blend_factor = 1.0f;
        float time = 0.0f;  // seconds
    };

    ScreenModelViewer();
    ~ScreenModelViewer() override;

    bool OnLoad() override;
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnEditboxKey(UICompEditbox* editbox, uint32_t character) override;
    void OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) override;
    void OnBecameTop() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    // Shows a model (null: none): a fresh instance and pose, incompatible animations dropped,
    // the details, the zoom fitted to the bounding sphere and the model framed.
    void SetModel(Model* new_model);
    // The start view at that draw scale: the model turned to show its front, top and left side
    // and panned so that the middle of its bounding sphere is the middle of the view.
    void FrameModel(float scale);
    // The current model shown again after its data changed, keeping rotation, pan and zoom.
    void RefreshAfterModelChange();
    void RefreshModelDetails();
    void RefreshBoneList();
    void ShowBoneInfo(int index);
    // Slots 0 and 1; an animation of another skeleton is bound to the model's. Takes ownership
    // (the slot's previous animation is freed).
    void SetAnimation(int slot, SkeletonAnimation* animation);
    void UpdateAnimations(float dt);
    void ShowTab(const char* tab_name);
    void ResetLightingControls();
    void RefreshVertexInfo();
    // Enter in an editbox named "Vertex_position", "Vertex_normal" or "Vertex_color".
    void ApplyVertexEdit(UIComp* editbox);

    // The tools and saving (screen_model_viewer_tools.cpp); each does nothing without a model.
    void ReloadModel();
    void OptimizeModel();
    void GenerateTangents();
    void GenerateNormals();
    void FlipAllNormals();
    void ScaleModel();
    void ReverseAllTriangles();
    void SaveModel();
    void SaveModelAs();
    void LoadAndSaveAllModels();

    // The "Materials" tab (screen_model_viewer_materials.cpp).
    ModelSurfaceMaterial* GetSelectedMaterial() const;
    int GetSelectedMaterialIndex() const;
    ModelSurface* GetSelectedSurface() const;
    void FillMaterialDetails();
    // Takes the caller's reference to the bitmap (null empties the slot); the slot's previous
    // bitmap is released.
    void SetTexture(const char* slot_name, dr_bitmap_t* bitmap);
    void BrowseTexture(const char* slot_name);
    // True when the click was a material control.
    bool OnMaterialClick(UIComp* comp);
    // True when the message was a material reply.
    bool OnMaterialMessage(const char* key, const char* value);
    void UpdateMaterialControls();

    // The vertex inspector (screen_model_viewer_viewport.cpp) with the matrices of the frame.
    void DrawVertexInspector(const float* world, const float* view, const float* projection, float pointer_x,
                             float pointer_y);
    // The viewport's screen size: the screen manager's virtual size.
    void GetScreenSize(float* width, float* height) const;
    bool IsLeftButtonDown() const;

    float camera_position[3] = {0, 0, 0};
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Model* model = nullptr;  // the model manager's
    float rotation[3] = {0, 0, 0};
    float pan[3] = {0, 0, 0};
    float draw_scale = 0.0f;
    ModelInstance instance;
    String current_tab;
    int selected_surface = -1;
    int selected_vertex = -1;
    float ambient_light_color[4] = {0, 0, 0, 0};
    float background_color[4] = {0, 0, 0, 0};
    float point_light_position[3] = {0, 0, 0};
    float point_light_color[4] = {0, 0, 0, 0};
    float point_light_radius = 0.0f;
    float directional_light_color[4] = {0, 0, 0, 0};
    AnimationSlot slots[2];
    SkeletonPose* pose = nullptr;  // owned; the instance's pose
    // The colour picker's live target for "MaterialColor": copied every frame into every
    // surface record of the material while the picker is open.
    float material_color_preview[4] = {1, 1, 1, 1};
    const ModelSurfaceMaterial* previewed_material = nullptr;

private:
    bool OnViewportEvent(const dr_event_t* event);
    void UpdateLightKeys(float dt);
    void UpdateSkeletonName();
    void UpdateColorSwatches();
    void ReadLightEditboxes();
    void DrawViewport();
    void DrawOverlays();
    void DrawSelectedBone(int bone);
    void WriteLights();
    void DrawLabel(const float* position, const float* color, float text_scale, const char* text);
    int GetSelectedBone() const;
    void OpenColorPicker(const char* title, const char* reply_key, float* target);
    bool ReadColorReply(const char* key, const char* value);
    void ApplyFogRange(const char* text);
};
