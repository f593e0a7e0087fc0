// The collider properties screen: the kind choice, the typed values of each kind, the outlines
// derived from the model (slice, enclosing hull, rectangle), the automatic sizing from the
// model's box, moving the volume onto the ground, and the preview with the model's wireframe.
#include "framework/editor/screen_actor_type_collider_properties.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_event.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_value_steps.h"
#include "framework/physics/collider_model.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/debug_helpers.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_set.h"

namespace {

const float kTransitionSpeed = 4.0f;
const int kKeyEnter = 13;
const int kWireframeIndexLimit = 3003;
const float kFirstSliceHeight = -20.0f;
const float kEncloseMargin = 10.0f;
const float kEncloseStep = 2.0f;
const float kFallbackMinZ = -120.0f;
const float kFallbackRadius = 30.0f;
const float kTypedTint[4] = {0.2f, 1.0f, 0.3f, 1.0f};
const float kAppliedTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const char* const kKindList = "NONE,SPHERE,CYLINDER,MESH,CAPSULE,BOX,CONVEX_HULL";
const char* const kPanels[6] = {"Properties_CYLINDER", "Properties_SPHERE", "Properties_MESH",
                                "Properties_CAPSULE",  "Properties_BOX",    "Properties_CONVEX_HULL"};
const char* const kRectangleFields[4] = {"MESH_rectangle_width", "MESH_rectangle_height", "MESH_rectangle_offset_x",
                                         "MESH_rectangle_offset_y"};
const char* const kAxes = "xyz";

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool Named(const UIComp* comp, const char* name) { return comp && Is(comp->name.text, name); }

bool IsRectangleField(const UIComp* comp) {
    for (const char* name : kRectangleFields) {
        if (Named(comp, name)) return true;
    }
    return false;
}

String AxisName(const char* prefix, int axis) { return String::Format("%s%c", prefix, kAxes[axis]); }

// Sets a boolean engine setting through its handle (what the framework's reads use), or into
// the store when there is no handle yet; gives the value it had.
bool SwapSettingBoolean(EngineSetting setting, bool on) {
    FrameworkServices& framework = FrameworkServices::Instance();
    const bool before = framework.GetSettingBoolean(setting);
    KeyValue* handle = framework.GetSettingHandle(setting);
    if (handle && handle->GetType() == KEY_VALUE_TYPE_BOOLEAN) {
        static_cast<KeyValueBoolean*>(handle)->value = on;
    } else {
        framework.setting_handles[setting] = framework.settings.SetKeyValueBoolean(GetEngineSettingKey(setting), on);
    }
    return before;
}

void TransformCorner(const float* m, const float* p, float* out) {
    if (!m) {
        memcpy(out, p, 3 * sizeof(float));
        return;
    }
    for (int row = 0; row < 3; row++) {
        const float* r = m + 4 * row;
        out[row] = r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + r[3];
    }
}

}  // namespace

const char* ColliderKindName(int kind) { return ColliderTypeName(kind); }

void ResizeColliderShapeInPlace(ColliderModel* collider) {
    if (!collider || !collider->shape) return;
    const float* size = collider->size;
    if (collider->type == ColliderModel::TYPE_BOX && collider->shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        static_cast<btBoxShape*>(collider->shape)
            ->setImplicitShapeDimensions(btVector3(size[0] / 2, size[1] / 2, size[2] / 2));
    } else if (collider->type == ColliderModel::TYPE_CAPSULE &&
               collider->shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        const float r = size[0] / 2;
        static_cast<btCapsuleShape*>(collider->shape)->setImplicitShapeDimensions(btVector3(r, r, size[2] / 2 - r));
    }
}

void AddModelWireframeLines(const Model* model, const float* world, DebugHelperList* list) {
    if (!list) return;
    list->Clear();
    if (!model) return;
    for (const ModelSurface* surface : model->surfaces) {
        if (!surface || !surface->indices || !surface->positions) continue;
        const int n = surface->index_count;
        if (n < 3 || n >= kWireframeIndexLimit) continue;
        for (int i = 0; i + 2 < n; i += 3) {
            float corner[3][3];
            bool valid = true;
            for (int c = 0; c < 3; c++) {
                const int index = surface->indices[i + c];
                if (index >= surface->vertex_count) valid = false;
                if (valid) TransformCorner(world, surface->positions + 3 * index, corner[c]);
            }
            if (!valid) continue;
            for (int c = 0; c < 3; c++) {
                const float* a = corner[c];
                const float* b = corner[(c + 1) % 3];
                list->Append(new DebugHelperLine(a[0], a[1], a[2], b[0], b[1], b[2]));
            }
        }
    }
}

ScreenActorTypeColliderProperties::ScreenActorTypeColliderProperties() {
    SetName(kName);
    preview.delegate_name = "Editor";
}

ScreenActorTypeColliderProperties::~ScreenActorTypeColliderProperties() { preview.Release(); }

ColliderModel* ScreenActorTypeColliderProperties::Collider() const {
    return actor_type ? &actor_type->collider : nullptr;
}

Model* ScreenActorTypeColliderProperties::SourceModel() const {
    if (!actor_type) return nullptr;
    return actor_type->collider.model ? actor_type->collider.model : actor_type->model;
}

bool ScreenActorTypeColliderProperties::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    actor_type = ActorType::GetActorTypeCount() > 0 ? ActorType::GetActorTypeAt(0) : nullptr;
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    Screens().SetCompText(GetComp("MESH_edge_list_slice_generation_z"), "%s", "-20");
    return true;
}

void ScreenActorTypeColliderProperties::OnEnter() { RefreshUI(); }

void ScreenActorTypeColliderProperties::OnBecameTop() {
    preview.SetActorType(actor_type);
    preview.paused = true;
}

void ScreenActorTypeColliderProperties::OnUpdate(float dt) { preview.Update(dt); }

void ScreenActorTypeColliderProperties::OnDrawComp(UIComp* comp) {
    if (!Named(comp, "Preview") || !actor_type) return;
    const bool before = SwapSettingBoolean(SETTING_draw_colliders, true);
    AddModelWireframe();
    preview.DrawToComp(comp, false, 0.0f);
    SwapSettingBoolean(SETTING_draw_colliders, before);
}

void ScreenActorTypeColliderProperties::OnLeave() {
    if (ColliderModel* collider = Collider()) collider->UpdateDerivedSizes();
    preview.Release();
}

void ScreenActorTypeColliderProperties::OnBackAction() { Screens().PopScreen(this, true); }

void ScreenActorTypeColliderProperties::OnEditboxKey(UICompEditbox* editbox, uint32_t character) {
    UIComp* comp = reinterpret_cast<UIComp*>(editbox);
    if (!comp || comp->type != UICOMP_EDITBOX) return;
    if (character == static_cast<uint32_t>(kKeyEnter)) {
        if (IsRectangleField(comp)) GenerateEdgeListFromRectangle();
        ApplyUI();
        return;
    }
    memcpy(comp->color, kTypedTint, sizeof kTypedTint);
}

void ScreenActorTypeColliderProperties::WriteField(const char* name, const char* format, double value) {
    UIComp* comp = GetComp(name);
    if (!comp) return;
    char text[64];
    snprintf(text, sizeof text, format, value);
    Screens().SetCompText(comp, "%s", text);
    written_.Remember(name, Screens().GetCompText(comp, "").c_str());
}

float ScreenActorTypeColliderProperties::ReadField(const char* name, float fallback, float current) const {
    const UIComp* comp = GetComp(name);
    if (!comp) return fallback;
    const std::string text = Screens().GetCompText(comp, "").c_str();
    if (!written_.Changed(name, text.c_str())) return current;
    return static_cast<float>(atof(text.c_str()));
}

void ScreenActorTypeColliderProperties::RefreshUI() {
    ColliderModel* c = Collider();
    if (!c) return;
    ScreenManager& screens = Screens();
    const char* kind = ColliderKindName(c->type);
    for (const char* panel : kPanels) {
        screens.SetCompVisible(GetComp(panel), strcmp(panel + strlen("Properties_"), kind) == 0);
    }
    screens.SetCompText(GetComp("ColliderType"), "%s", kind);
    const char* g = "%.4g";
    for (int k = 0; k < 3; k++) {
        WriteField(AxisName("SPHERE_offset_", k).c_str(), g, c->sphere_offset[k]);
        WriteField(AxisName("CYLINDER_offset_", k).c_str(), g, c->cylinder_offset[k]);
        WriteField(AxisName("BOX_size_", k).c_str(), g, c->size[k]);
        for (const char* prefix : {"CAPSULE_offset_", "BOX_offset_", "CONVEX_HULL_offset_"}) {
            WriteField(AxisName(prefix, k).c_str(), g, c->offset[k]);
        }
    }
    WriteField("SPHERE_radius", g, c->sphere_radius);
    WriteField("CYLINDER_min_z", g, c->min_z);
    WriteField("CYLINDER_max_z", g, c->max_z);
    WriteField("CYLINDER_radius_xy", g, c->radius_xy);
    WriteField("MESH_edge_list_min_z", g, c->outline.min_z);
    WriteField("MESH_edge_list_max_z", g, c->outline.max_z);
    WriteField("CAPSULE_radius_xy", g, c->size[0] / 2);
    WriteField("CAPSULE_height", g, c->size[2] - c->size[0]);
    screens.SetCompText(GetComp("MESH_EdgeListDetails"), "%d edges", c->outline.edges.Count());
    const char* model_name = c->model ? c->model->name.c_str() : "(none)";
    screens.SetCompText(GetComp("MESH_SetMeshColliderModel"), "%s", model_name);
    screens.SetCompText(GetComp("CONVEX_HULL_SetMeshColliderModel"), "%s", model_name);
}

void ScreenActorTypeColliderProperties::ApplyUI() {
    ColliderModel* c = Collider();
    if (!c) return;
    // Cylinder values, whatever the kind.
    c->min_z = ReadField("CYLINDER_min_z", -60.0f, c->min_z);
    c->max_z = ReadField("CYLINDER_max_z", 0.0f, c->max_z);
    c->radius_xy = ReadField("CYLINDER_radius_xy", 32.0f, c->radius_xy);
    for (int k = 0; k < 3; k++) {
        c->cylinder_offset[k] = ReadField(AxisName("CYLINDER_offset_", k).c_str(), 0.0f, c->cylinder_offset[k]);
    }
    if (c->type == ColliderModel::TYPE_CYLINDER) {
        memcpy(c->offset, c->cylinder_offset, sizeof c->offset);
        c->size[0] = c->size[1] = 2 * c->radius_xy;
        c->size[2] = std::fabs(c->max_z - c->min_z);
    }
    // Sphere values.
    c->sphere_radius = ReadField("SPHERE_radius", 32.0f, c->sphere_radius);
    for (int k = 0; k < 3; k++) {
        c->sphere_offset[k] = ReadField(AxisName("SPHERE_offset_", k).c_str(), 0.0f, c->sphere_offset[k]);
    }
    if (c->type == ColliderModel::TYPE_SPHERE) {
        memcpy(c->offset, c->sphere_offset, sizeof c->offset);
        c->size[0] = c->size[1] = c->size[2] = 2 * c->sphere_radius;
    }
    // The edge list's height range.
    c->outline.min_z = ReadField("MESH_edge_list_min_z", -60.0f, c->outline.min_z);
    c->outline.max_z = ReadField("MESH_edge_list_max_z", 0.0f, c->outline.max_z);
    if (c->type == ColliderModel::TYPE_MESH) {
        for (int k = 0; k < 3; k++) {
            c->offset[k] = 0.0f;
            c->size[k] = c->mesh_bounds[3 + k] - c->mesh_bounds[k];
        }
    }
    if (c->type == ColliderModel::TYPE_CAPSULE) {
        const float radius = ReadField("CAPSULE_radius_xy", 32.0f, c->size[0] / 2);
        const float height = ReadField("CAPSULE_height", 100.0f, c->size[2] - c->size[0]);
        c->size[0] = c->size[1] = 2 * radius;
        c->size[2] = height + c->size[0];
        for (int k = 0; k < 3; k++) {
            c->offset[k] = ReadField(AxisName("CAPSULE_offset_", k).c_str(), 0.0f, c->offset[k]);
        }
        ResizeColliderShapeInPlace(c);
    }
    if (c->type == ColliderModel::TYPE_BOX) {
        for (int k = 0; k < 3; k++) {
            c->size[k] = ReadField(AxisName("BOX_size_", k).c_str(), 60.0f, c->size[k]);
            c->offset[k] = ReadField(AxisName("BOX_offset_", k).c_str(), 0.0f, c->offset[k]);
        }
        ResizeColliderShapeInPlace(c);
    }
    if (c->type == ColliderModel::TYPE_CONVEX_HULL) {
        for (int k = 0; k < 3; k++) {
            c->offset[k] = ReadField(AxisName("CONVEX_HULL_offset_", k).c_str(), 0.0f, c->offset[k]);
        }
    }
    if (ui_set) {
        for (UIComp* comp : ui_set->components) {
            if (comp && comp->type == UICOMP_EDITBOX) memcpy(comp->color, kAppliedTint, sizeof kAppliedTint);
        }
    }
}

void ScreenActorTypeColliderProperties::GenerateEdgeListFromRectangle() {
    ColliderModel* c = Collider();
    if (!c || c->type != ColliderModel::TYPE_MESH) return;
    const float w = ReadField("MESH_rectangle_width", 120.0f, 120.0f);
    const float h = ReadField("MESH_rectangle_height", 120.0f, 120.0f);
    const float ox = ReadField("MESH_rectangle_offset_x", 0.0f, 0.0f);
    const float oy = ReadField("MESH_rectangle_offset_y", 0.0f, 0.0f);
    const float height = c->outline.max_z - c->outline.min_z;
    const float centre[3] = {ox, oy, -height / 2};
    const float size[3] = {w, h, height};
    c->SetMesh(centre, size);
    RefreshUI();
}

void ScreenActorTypeColliderProperties::GenerateEdgeListBySlicing() {
    ColliderModel* c = Collider();
    if (!c || c->type != ColliderModel::TYPE_MESH) return;
    const float z = ReadField("MESH_edge_list_slice_generation_z", 0.0f, kFirstSliceHeight);
    if (Model* model = SourceModel()) {
        c->SetMeshFromModelSlice(model, kIdentity, z);
    } else if (const dr_bitmap_t* bitmap = actor_type->initial_bitmap_a) {
        const float centre[3] = {0, 0, 0};
        const float size[3] = {static_cast<float>(bitmap->width), static_cast<float>(bitmap->height), 1.0f};
        c->SetMesh(centre, size);
    }
    RefreshUI();
}

void ScreenActorTypeColliderProperties::GenerateEdgeListToEncloseModel() {
    ColliderModel* c = Collider();
    Model* model = SourceModel();
    if (!c || c->type != ColliderModel::TYPE_MESH || !model) return;
    c->SetMeshFromModelSlice(model, kIdentity, 0.0f);
    const float top = model->bounds_max[2] + kEncloseMargin;
    for (float z = model->bounds_min[2] - kEncloseMargin; z < top; z += kEncloseStep) {
        ColliderOutline slice;
        const float plane[4] = {0, 0, 1, -z};
        slice.FromModelSlice(model, kIdentity, plane);
        slice.MakeConvexHull();
        for (const ColliderEdge& edge : slice.edges) c->outline.AddEdge(edge.p0[0], edge.p0[1], edge.p1[0], edge.p1[1]);
        c->outline.MakeConvexHull();
    }
    c->UpdateDerivedSizes();
    RefreshUI();
}

void ScreenActorTypeColliderProperties::AutoDetectColliderProperties(bool move_to_ground, bool fallback) {
    ColliderModel* c = Collider();
    if (!c) return;
    if (Model* model = SourceModel()) {
        const float* lo = model->bounds_min;
        const float* hi = model->bounds_max;
        const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
        float centre[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
        if (!move_to_ground && (c->type == ColliderModel::TYPE_MESH || c->type == ColliderModel::TYPE_CONVEX_HULL)) {
            centre[0] = centre[1] = centre[2] = 0.0f;
        }
        memcpy(c->offset, centre, sizeof centre);
        switch (c->type) {
            case ColliderModel::TYPE_SPHERE: {
                const float e = std::max(dx, std::max(dy, dz));
                c->size[0] = c->size[1] = c->size[2] = e;
                c->sphere_radius = e / 2;
                memcpy(c->sphere_offset, centre, sizeof centre);
                break;
            }
            case ColliderModel::TYPE_CYLINDER: {
                const float r = std::min(dx, dy) / 2;
                c->size[0] = c->size[1] = 2 * r;
                c->size[2] = dz;
                c->min_z = centre[2] - dz / 2;
                c->max_z = centre[2] + dz / 2;
                c->radius_xy = r;
                c->cylinder_offset[0] = centre[0];
                c->cylinder_offset[1] = centre[1];
                c->cylinder_offset[2] = 0.0f;
                break;
            }
            case ColliderModel::TYPE_CAPSULE: {
                const float g = std::min(dx, dy);
                c->size[0] = c->size[1] = g;
                c->size[2] = g + std::max(0.0f, dz - g);
                break;
            }
            case ColliderModel::TYPE_BOX:
                c->size[0] = dx, c->size[1] = dy, c->size[2] = dz;
                break;
            case ColliderModel::TYPE_CONVEX_HULL:
                c->model = model;
                c->size[0] = dx, c->size[1] = dy, c->size[2] = dz;
                c->offset[0] = c->offset[1] = c->offset[2] = 0.0f;
                break;
            default:
                c->SetMeshFromModelSlice(model, kIdentity, kFirstSliceHeight);
                c->size[0] = dx, c->size[1] = dy, c->size[2] = dz;
                c->offset[0] = c->offset[1] = c->offset[2] = 0.0f;
                break;
        }
    } else if (fallback) {
        c->type = ColliderModel::TYPE_CYLINDER;
        c->min_z = kFallbackMinZ;
        c->radius_xy = kFallbackRadius;
    }
    if (move_to_ground) MoveToGround();
    RefreshUI();
    ResizeColliderShapeInPlace(c);
}

void ScreenActorTypeColliderProperties::MoveToGround() {
    ColliderModel* c = Collider();
    if (!c) return;
    switch (c->type) {
        case ColliderModel::TYPE_SPHERE:
        case ColliderModel::TYPE_CAPSULE:
        case ColliderModel::TYPE_BOX:
            c->offset[2] = -c->size[2] / 2;
            if (c->type == ColliderModel::TYPE_SPHERE) memcpy(c->sphere_offset, c->offset, sizeof c->offset);
            break;
        case ColliderModel::TYPE_CYLINDER:
            c->min_z = -c->size[2];
            c->max_z = 0.0f;
            break;
        default:
            break;
    }
}

void ScreenActorTypeColliderProperties::AddModelWireframe() {
    Stage* stage = preview.GetStage();
    SOActor* actor = preview.GetFocusActor();
    ColliderModel* c = Collider();
    if (!stage || !actor || !c || !c->model) return;
    AddModelWireframeLines(c->model, actor->transform.world_matrix, &stage->debug_helpers);
}

bool ScreenActorTypeColliderProperties::OnClick(UIComp* comp) {
    if (!comp) return true;
    const char* name = comp->name.text ? comp->name.text : "";
    if (Is(name, "Back") || Is(name, "fader")) Screens().PopScreen(this, true);
    if (comp->type == UICOMP_EDITBOX) ApplyUI();
    if (Is(name, "CONVEX_HULL_SetMeshColliderModel") || Is(name, "MESH_SetMeshColliderModel")) {
        ScreenFilePicker::Show("models/", "*.model", true, name, true);
    }
    if (Is(name, "GenerateEdgeListBySlicing")) GenerateEdgeListBySlicing();
    if (Is(name, "GenerateEdgeListToEncloseModel")) GenerateEdgeListToEncloseModel();
    if (Is(name, "GenerateEdgeListFromRectangle")) GenerateEdgeListFromRectangle();
    if (strstr(name, "MoveToGround")) {
        MoveToGround();
        RefreshUI();
    }
    if (Is(name, "AutoDetectColliderProperties")) AutoDetectColliderProperties(false, true);
    if (Is(name, "SimplifyEdgeListToConvexHull") && Collider()) {
        Collider()->outline.MakeConvexHull();
        RefreshUI();
    }
    if (Is(name, "ColliderType") && Collider()) {
        Array<String> kinds;
        std::string list = kKindList;
        for (size_t at = 0; at <= list.size();) {
            const size_t comma = std::min(list.find(',', at), list.size());
            kinds.Add(String(list.substr(at, comma - at).c_str()));
            at = comma + 1;
        }
        ScreenEditorValueSelector::Show("Select ColliderType", this, "SelectedColliderType", kinds,
                                        ColliderKindName(Collider()->type), false);
    }
    return true;
}

bool ScreenActorTypeColliderProperties::OnEvent(const dr_event_t* event) {
    preview.HandleEvent(event);
    if (!event) return true;
    // Up and Down step the number of a focused value box, which then lands as Enter lands it.
    if (StepFocusedValueBox(this, event)) {
        ApplyUI();
        return true;
    }
    if (event->type == DR_EVENT_KEY_DOWN) {
        if (event->key.key == kKeyEnter) ApplyUI();
        return true;
    }
    if (event->type == DR_EVENT_POINTER_DOWN) {
        ApplyUI();
    } else if (event->type == DR_EVENT_POINTER_MOVE) {
        const UIComp* held = Screens().pointers[0].pressed;
        if (Named(held, "MESH_edge_list_slice_generation_z")) {
            GenerateEdgeListBySlicing();
        } else if (IsRectangleField(held)) {
            GenerateEdgeListFromRectangle();
        }
    }
    return true;
}

void ScreenActorTypeColliderProperties::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "SetActorType")) {
        actor_type = ActorType::LoadActorTypeOnce(value);
        RefreshUI();
        return;
    }
    ColliderModel* c = Collider();
    if (!c) return;
    if (Is(key, "MESH_SetMeshColliderModel") || Is(key, "CONVEX_HULL_SetMeshColliderModel")) {
        c->model = value && *value ? ModelManager::GetModel(value) : actor_type->model;
        c->CreateShape();
        RefreshUI();
    } else if (Is(key, "SelectedColliderType")) {
        if (!c->model) c->model = actor_type->model;
        c->type = ParseColliderType(value);
        if (c->type != ColliderModel::TYPE_NONE) AutoDetectColliderProperties(false, false);
        c->CreateShape();
        RefreshUI();
    }
}
