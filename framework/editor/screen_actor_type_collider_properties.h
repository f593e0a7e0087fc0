// The developer screen "ActorTypeColliderProperties": the collider of one actor type chosen and
// shaped with a paused preview of the actor showing the collider and the model's wireframe. The
// collider can be typed or derived from the type's model: sized from its box, sliced into an
// outline, wrapped into one convex outline, or laid as a rectangle. Changes go into the type in
// memory; saving is the actor type editor's business.
#pragma once

#include "framework/editor/editor_written_texts.h"
#include "framework/render/stage_preview.h"
#include "framework/screens/screen.h"

class ActorType;
class ColliderModel;
class DebugHelperList;
class Model;
struct dr_event_t;

// The kind's name as the editor shows it ("NONE" ... "CONVEX_HULL"); "NULL" for any other.
const char* ColliderKindName(int kind);
// Resizes an existing BOX or CAPSULE shape to the collider's size without building a new one.
void ResizeColliderShapeInPlace(ColliderModel* collider);
// Three lines per triangle of every surface of 3 to 3002 indices, transformed by the row-major
// world matrix (null: identity), appended to the list after it is emptied.
void AddModelWireframeLines(const Model* model, const float* world, DebugHelperList* list);

// UI file "editor/ui/ActorTypeColliderProperties.xml": the panels "Properties_<kind>", the
// value fields of each kind, the rectangle and slice fields of MESH, the buttons "ColliderType",
// "MESH_SetMeshColliderModel", "CONVEX_HULL_SetMeshColliderModel", "GenerateEdgeListBySlicing",
// "GenerateEdgeListToEncloseModel", "GenerateEdgeListFromRectangle",
// "AutoDetectColliderProperties", "SimplifyEdgeListToConvexHull", the "...MoveToGround" buttons
// and "Back", the text "MESH_EdgeListDetails", the area "Preview" and the backdrop "fader".
class ScreenActorTypeColliderProperties : public Screen {
public:
    static constexpr const char* kName = "ActorTypeColliderProperties";

    ScreenActorTypeColliderProperties();
    ~ScreenActorTypeColliderProperties() override;

    bool OnLoad() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnEditboxKey(UICompEditbox* editbox, uint32_t character) override;
    void OnBecameTop() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    void RefreshUI();
    void ApplyUI();
    void GenerateEdgeListFromRectangle();
    void GenerateEdgeListBySlicing();
    void GenerateEdgeListToEncloseModel();
    void AutoDetectColliderProperties(bool move_to_ground, bool fallback);
    void MoveToGround();
    void AddModelWireframe();

    ActorType* actor_type = nullptr;  // not owned
    StagePreview preview;

private:
    ColliderModel* Collider() const;
    // The collider's model, else the type's renderer model.
    Model* SourceModel() const;
    void WriteField(const char* name, const char* format, double value);
    // The field's number: its default when the component is missing, the current value when
    // the text is still what the screen wrote (so showing a value never rounds it), else atof.
    float ReadField(const char* name, float fallback, float current) const;

    mutable EditorWrittenTexts written_;
};
