// The camera palette of the stage editor: the camera templates of the editor database on item
// buttons, each the camera icon with the template's name (or its field of view) and its near and
// far planes. Pressing one places a new camera with the template's lens, id and key values.
#pragma once

#include <memory>

#include "framework/editor/editor_palette_template.h"
#include "framework/stage/objects/so_camera.h"

class DMNode;

// One camera template. Stage objects are not copied by value, so the entries of a page share
// the template camera, which never enters a stage.
struct EditorCameraTemplate {
    std::shared_ptr<SOCamera> camera;
};

class EditorCameraPalette : public EditorPaletteTemplate<EditorCameraTemplate, SOCamera*> {
public:
    // The lens limits: field of view 5 to 170 degrees (radians), far plane 1..1000000, near
    // plane at least 0.1.
    static constexpr float kMinFieldOfView = 0.08726646f;
    static constexpr float kMaxFieldOfView = 2.9670596f;
    static constexpr float kMinFar = 1.0f;
    static constexpr float kMaxFar = 1000000.0f;
    static constexpr float kMinNear = 0.1f;

    EditorCameraPalette();

    // A camera of the selected template under the pointer; null without an entry or stage.
    StageObject* CreateStageObject() override;
    void SetPlacedObject(StageObject* object) override;
    StageObject* GetPlacedObject() const override;
    // One entry per template of "camera_templates"; a single default camera without any.
    void PopulateEntries() override;
    void DrawEntry(Entry* entry, UIComp* button) override;

    // The button text: the template's name, else "FOV <whole degrees>".
    static String LabelOf(const Entry& entry);
    // The template camera a database node describes.
    static EditorCameraTemplate ReadTemplate(const DMNode* node);
};

// The camera palette of one editor screen, made anew for each set-up of that screen; kept until
// the program exits.
EditorPalette* MakeStageEditorCameraPalette(const void* editor);
