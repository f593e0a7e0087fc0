// The inspector's appliers in-process on a real stage and the editor's screen: the clamps of
// scale, lens and shadow map, the marker's type and collider sizes, the global flag on a
// multichunk stage, which applies mark the object's chunk, an edit box losing the focus, one
// undo step per edit, and a UI that leaves fields out keeping those values of the object.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_light_map_flag.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/framework/ui/ui_test_services.h"

namespace stage_editor_inspector_apply_test {

// A UI file of the components, each a type and a name.
struct Field {
    const char* type;
    const char* name;
};
std::string UIFile(std::initializer_list<Field> fields) {
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"COMPONENTS\">";
    for (const Field& field : fields) {
        text += std::string("<node type=\"") + field.type + "\" name=\"" + field.name + "\"/>";
    }
    return text + "</array></root>";
}

// The fields the appliers read, of every panel.
std::string FullUI() {
    return UIFile({
        {"EDITBOX", "StageObject_id"},
        {"EDITBOX", "StageObject_angle_x"},
        {"EDITBOX", "StageObject_angle_y"},
        {"EDITBOX", "StageObject_angle_z"},
        {"EDITBOX", "StageObject_scale"},
        {"EDITBOX", "StageObject_position_x"},
        {"EDITBOX", "StageObject_position_y"},
        {"EDITBOX", "StageObject_position_z"},
        {"CHECKBOX", "StageObject_enabled"},
        {"CHECKBOX", "StageObject_locked"},
        {"CHECKBOX", "StageObject_global"},
        {"SLIDER", "Light_color_r"},
        {"SLIDER", "Light_color_g"},
        {"SLIDER", "Light_color_b"},
        {"EDITBOX", "Light_radius"},
        {"EDITBOX", "Light_intensity"},
        {"EDITBOX", "Light_shadow_map_size"},
        {"EDITBOX", "Light_shadow_intensity"},
        {"EDITBOX", "Light_shadow_softness"},
        {"DROPDOWNLIST", "Light_shadow_method"},
        {"CHECKBOX", "Light_affects_dynamic_actors"},
        {"CHECKBOX", "Light_affects_static_actors"},
        {"CHECKBOX", "Light_affects_ground_grid"},
        {"CHECKBOX", "Light_off_in_map_image"},
        {"EDITBOX", "Marker_type"},
        {"EDITBOX", "Marker_size_x"},
        {"EDITBOX", "Marker_size_y"},
        {"EDITBOX", "Marker_size_z"},
        {"EDITBOX", "Marker_radius"},
        {"EDITBOX", "Marker_only_trigger_actors_with_tags"},
        {"CHECKBOX", "Marker_only_trigger_actors_with_input_controllers"},
        {"EDITBOX", "ParticleEmitter_emit_interval"},
        {"EDITBOX", "ParticleEmitter_number_of_times_to_emit"},
        {"EDITBOX", "ParticleEmitter_particle_spawn_alpha"},
        {"CHECKBOX", "SoundSource_trigger_playing_once_per_level"},
        {"CHECKBOX", "SoundSource_trigger_on_game_start"},
        {"CHECKBOX", "SoundSource_trigger_on_enter_radius"},
        {"CHECKBOX", "SoundSource_trigger_end_on_leave_radius"},
        {"EDITBOX", "Camera_fov"},
        {"EDITBOX", "Camera_view_height"},
        {"EDITBOX", "Camera_near_z"},
        {"EDITBOX", "Camera_far_z"},
        {"DROPDOWNLIST", "Camera_projection_type"},
    });
}

// Only the position fields: every other field is left out.
std::string BareUI() {
    return UIFile({
        {"EDITBOX", "StageObject_position_x"},
        {"EDITBOX", "StageObject_position_y"},
        {"EDITBOX", "StageObject_position_z"},
    });
}

const float kRadiansPerDegree = 3.14159265358979f / 180.0f;

class InspectorApplyTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        stage_.Initialize(16, 16, false, 2);
        editor_->mode = ScreenStageEditor::kModeRestartStage;
    }
    void AddFiles() override { ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] = UI(); }
    virtual std::string UI() const { return FullUI(); }

    StageObject* Add(int32_t type, const char* id, float x = 100.0f, float y = 100.0f) {
        return stage_editor_test::AddSavedObject(stage_, type, id, x, y);
    }
    // The object is inspected and its panels filled.
    void Inspect(StageObject* object) {
        editor_->InspectStageObject(object);
        ASSERT_EQ(editor_->inspector.GetObject(), object);
    }
    UIComp* Comp(const char* name) { return editor_->GetComp(name); }
    void Type(const char* name, const char* text) {
        UIComp* comp = Comp(name);
        ASSERT_NE(comp, nullptr) << name;
        manager().SetCompText(comp, "%s", text);
    }
    void Tick(const char* name, bool on) { manager().SetCheckboxValue(Comp(name), on); }
    // The list holds the ids and the one given is selected.
    void Choose(const char* list_name, std::vector<const char*> ids, const char* chosen) {
        UICompDropDownList* list = editor_->GetComp<UICompDropDownList>(list_name);
        ASSERT_NE(list, nullptr) << list_name;
        list->RemoveAllLines();
        for (const char* id : ids) list->AddLine(id, id);
        list->SelectLineById(chosen);
    }
    std::string Text(const char* name) { return manager().GetCompText(Comp(name), "").c_str(); }
    void Apply() { editor_->ApplyInspectorEdits(); }
    // The object's chunk dirty flags cleared, so that the next apply shows whether it marks.
    // A multichunk stage whose first chunk is loaded; objects at (100, 100) are filed in it.
    void UseLoadedChunk() {
        stage_.Initialize(40, 40, true, 2);
        StageChunk* chunk = stage_.GetChunk(0);
        ASSERT_TRUE(chunk->AllocateCells());
        chunk->InitLoaded();
        stage_.loaded_chunks.Add(chunk);
    }
    void ClearMarks() {
        for (int i = 0; i < stage_.GetChunkCount(); i++) stage_.GetChunk(i)->ClearDirty(CHUNK_DIRTY_OBJECTS);
    }
    bool Marked(const StageObject* object) {
        StageChunk* chunk = object->GetChunk();
        return chunk && (chunk->dirty & CHUNK_DIRTY_OBJECTS) != 0;
    }
    std::vector<std::string> Warnings() {
        std::vector<std::string> texts;
        for (int i = 0; i < fw().console.messages.Count(); i++) texts.push_back(fw().console.messages[i]->text.c_str());
        return texts;
    }
    void ClearWarnings() {
        for (int i = 0; i < fw().console.messages.Count(); i++) delete fw().console.messages[i];
        fw().console.messages.Clear();
    }
};

class InspectorApplyBareUITest : public InspectorApplyTest {
protected:
    std::string UI() const override { return BareUI(); }
};

// ---- Clamps and conversions. ----

TEST_F(InspectorApplyTest, ScaleIsKeptWithinItsLimitsAndTheFieldShowsTheKeptValue) {
    StageObject* marker = Add(SO_TYPE_MARKER, "m");
    Inspect(marker);
    struct Case {
        const char* typed;
        float scale;
    };
    const Case cases[] = {{"0", 0.01f}, {"250000", 100000.0f}, {"abc", 0.01f}, {"2.5", 2.5f}, {"-3", 0.01f}};
    for (const Case& c : cases) {
        Type("StageObject_scale", c.typed);
        Apply();
        EXPECT_FLOAT_EQ(marker->transform.scale, c.scale) << c.typed;
    }
    Type("StageObject_scale", "0");
    Apply();
    EXPECT_FLOAT_EQ(static_cast<float>(atof(Text("StageObject_scale").c_str())), 0.01f);
}

TEST_F(InspectorApplyTest, CameraLensAndDistancesAreClamped) {
    SOCamera* camera = static_cast<SOCamera*>(Add(SO_TYPE_CAMERA, "cam"));
    ASSERT_NE(camera, nullptr);
    Inspect(camera);
    struct Case {
        const char* fov;
        const char* far_z;
        float fov_degrees;
        float kept_far_z;
    };
    const Case cases[] = {
        {"200", "5000000", 170.0f, 1000000.0f},
        {"1", "0", 5.0f, 1.0f},
        {"0", "4000", 5.0f, 4000.0f},
        {"60", "abc", 60.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Type("Camera_fov", c.fov);
        Type("Camera_far_z", c.far_z);
        Apply();
        EXPECT_NEAR(camera->fov / kRadiansPerDegree, c.fov_degrees, 1e-3f) << c.fov;
        // The projection may push the far plane out past the near plane; never below the clamp.
        EXPECT_GE(camera->far_z, c.kept_far_z) << c.far_z;
        if (c.kept_far_z > 100.0f) {
            EXPECT_FLOAT_EQ(camera->far_z, c.kept_far_z) << c.far_z;
        }
    }
    Choose("Camera_projection_type", {"PERSPECTIVE", "ORTHOGONAL"}, "ORTHOGONAL");
    Type("Camera_view_height", "640");
    Apply();
    EXPECT_EQ(camera->projection_type, CAMERA_PROJECTION_ORTHOGRAPHIC);
    EXPECT_FLOAT_EQ(camera->ortho_height, 640.0f);
}

TEST_F(InspectorApplyTest, ShadowMapSizeIsLoweredToAPowerOfTwoAndTheShadowMethodFollowsTheList) {
    SOLight* light = static_cast<SOLight*>(Add(SO_TYPE_LIGHT, "lamp"));
    ASSERT_NE(light, nullptr);
    Inspect(light);
    struct Case {
        const char* typed;
        int32_t size;
    };
    const Case cases[] = {{"1000", 512}, {"1024", 1024}, {"600", 512}, {"0", 0}, {"-5", 0}, {"1", 1}};
    for (const Case& c : cases) {
        Type("Light_shadow_map_size", c.typed);
        Apply();
        EXPECT_EQ(light->shadow_map_size, c.size) << c.typed;
    }
    struct Method {
        const char* id;
        int32_t method;
    };
    const Method methods[] = {{"SHADOW_MAP", SHADOW_METHOD_SHADOW_MAP},
                              {"VERTEX_BAKED", SHADOW_METHOD_VERTEX_BAKED},
                              {"OTHER", SHADOW_METHOD_NO_SHADOWS}};
    for (const Method& m : methods) {
        Choose("Light_shadow_method", {"NO_SHADOWS", "VERTEX_BAKED", "SHADOW_MAP", "OTHER"}, m.id);
        Apply();
        EXPECT_EQ(light->shadow_method, m.method) << m.id;
    }
}

// The map image's switch is a check box of the light's panel; its other flags stay.
TEST_F(InspectorApplyTest, TheMapImageSwitchFollowsItsCheckBox) {
    SOLight* light = static_cast<SOLight*>(Add(SO_TYPE_LIGHT, "lamp"));
    ASSERT_NE(light, nullptr);
    Inspect(light);
    for (bool on : {true, false, true}) {
        Tick("Light_off_in_map_image", on);
        Apply();
        EXPECT_EQ(light->HasFlag(SO_FLAG_OFF_IN_MAP_IMAGE), on);
        EXPECT_TRUE(light->HasFlag(SO_FLAG_ENABLED));
    }
}

// ---- Markers. ----

TEST_F(InspectorApplyTest, ABlankMarkerTypeClearsTheType) {
    SOMarker* marker = static_cast<SOMarker*>(Add(SO_TYPE_MARKER, "m"));
    ASSERT_NE(marker, nullptr);
    Inspect(marker);
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {{"spawn", "spawn"}, {"   ", ""}, {"exit", "exit"}, {" \t\r\n", ""}, {"", ""}};
    for (const Case& c : cases) {
        Type("Marker_type", c.typed);
        Apply();
        EXPECT_STREQ(marker->marker_type.c_str(), c.kept) << "'" << c.typed << "'";
    }
}

TEST_F(InspectorApplyTest, MarkerSizesShapeItsColliderAndNegativeSizesBecomeZero) {
    SOMarker* marker = static_cast<SOMarker*>(Add(SO_TYPE_MARKER, "m"));
    ASSERT_NE(marker, nullptr);
    struct Case {
        int32_t kind;
        const char* x;
        const char* y;
        const char* z;
        const char* radius;
        float box[3];
        float cylinder_radius, cylinder_height;
    };
    const Case cases[] = {
        {MarkerCollider::kBox, "40", "20", "30", "7", {40, 20, 30}, 60, 10},
        {MarkerCollider::kBox, "-4", "20", "30", "7", {0, 20, 30}, 60, 10},
        {MarkerCollider::kCylinder, "40", "20", "30", "25", {10, 10, 10}, 25, 30},
        {MarkerCollider::kCylinder, "40", "20", "-30", "-25", {10, 10, 10}, 0, 0},
    };
    for (const Case& c : cases) {
        marker->collider = MarkerCollider();
        marker->collider.kind = c.kind;
        Inspect(marker);
        Type("Marker_size_x", c.x);
        Type("Marker_size_y", c.y);
        Type("Marker_size_z", c.z);
        Type("Marker_radius", c.radius);
        Apply();
        const MarkerCollider& collider = marker->collider;
        EXPECT_EQ(collider.kind, c.kind);
        for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(collider.box_size[i], c.box[i]) << c.x << " axis " << i;
        EXPECT_FLOAT_EQ(collider.radius, c.cylinder_radius) << c.radius;
        EXPECT_FLOAT_EQ(collider.height, c.cylinder_height) << c.z;
        // The bounds follow the new collider.
        EXPECT_FLOAT_EQ(marker->bounds[3], collider.GetBoundingRadius() * marker->transform.GetStageScale());
    }
}

// ---- The global flag on a multichunk stage. ----

TEST_F(InspectorApplyTest, TheGlobalFlagOnAMultichunkStageWarnsForAParentAndForAChunkNotLoaded) {
    ASSERT_NO_FATAL_FAILURE(UseLoadedChunk());
    ASSERT_GT(stage_.GetChunkCount(), 1);
    StageChunk* loaded = stage_.GetChunk(0);
    const float inside = loaded->origin[0] + 60.0f;
    StageObject* parent = Add(SO_TYPE_MARKER, "parent", inside, inside);
    StageObject* child = Add(SO_TYPE_MARKER, "child", inside + 10.0f, inside);
    StageChunk* unloaded = stage_.GetChunk(stage_.GetChunkCount() - 1);
    const float outside = unloaded->origin[0] + 60.0f;
    StageObject* far = Add(SO_TYPE_MARKER, "far", outside, unloaded->origin[1] + 60.0f);
    ASSERT_TRUE(parent && child && far);
    ASSERT_FALSE(unloaded->IsLoaded());
    child->SetParent(parent, true);

    // A child warns on every apply, whatever the box says, and keeps its flag.
    Inspect(child);
    const bool child_global = child->IsGlobal();
    for (bool ticked : {true, false}) {
        ClearWarnings();
        Tick("StageObject_global", ticked);
        Apply();
        EXPECT_EQ(Warnings(), std::vector<std::string>{"Can't change global setting for object #" +
                                                       std::to_string(child->puid) + " as it has parent."});
        EXPECT_EQ(child->IsGlobal(), child_global);
    }

    // Unticked over a chunk not loaded: a warning and the object stays global.
    Inspect(far);
    Tick("StageObject_global", true);
    Apply();
    EXPECT_TRUE(far->IsGlobal());
    ClearWarnings();
    Tick("StageObject_global", false);
    Apply();
    EXPECT_TRUE(far->IsGlobal());
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{"Can't change global setting for object #" + std::to_string(far->puid) +
                                       " because the chunk is not loaded yet."});

    // Over a loaded chunk the flag follows the box both ways.
    Inspect(parent);
    for (bool ticked : {true, false, true}) {
        ClearWarnings();
        Tick("StageObject_global", ticked);
        Apply();
        EXPECT_EQ(parent->IsGlobal(), ticked);
        EXPECT_TRUE(Warnings().empty());
    }
}

TEST_F(InspectorApplyTest, OnASingleChunkStageTheGlobalBoxIsNotRead) {
    StageObject* marker = Add(SO_TYPE_MARKER, "m");
    Inspect(marker);
    const bool global = marker->IsGlobal();
    Tick("StageObject_global", !global);
    Apply();
    EXPECT_EQ(marker->IsGlobal(), global);
    EXPECT_TRUE(Warnings().empty());
}

// ---- Chunk marks. ----

// The chunk is marked whenever what the stage file keeps of the object changes, a kind's own
// field included, so the save of a multichunk stage writes it.
TEST_F(InspectorApplyTest, AnApplyMarksTheChunkOnlyWhenWhatTheFileKeepsChanged) {
    ASSERT_NO_FATAL_FAILURE(UseLoadedChunk());
    StageObject* marker = Add(SO_TYPE_MARKER, "m");
    ASSERT_FALSE(marker->IsGlobal());
    ASSERT_TRUE(marker->GetChunk() && marker->GetChunk()->IsLoaded());
    Inspect(marker);
    struct Case {
        const char* what;
        const char* field;
        const char* text;  // null: a checkbox toggled
        bool marked;
    };
    const Case cases[] = {
        {"nothing typed", nullptr, nullptr, false},
        {"the id", "StageObject_id", "renamed", true},
        {"the same id with blanks", "StageObject_id", "  renamed ", false},
        {"the scale", "StageObject_scale", "2", true},
        {"an angle", "StageObject_angle_z", "45", true},
        {"the locked box", "StageObject_locked", nullptr, true},
        {"the marker's type", "Marker_type", "door", true},
        {"the same type again", "Marker_type", "door", false},
        {"the marker's radius", "Marker_radius", "75", true},
    };
    for (const Case& c : cases) {
        Inspect(marker);
        if (c.field && c.text) Type(c.field, c.text);
        if (c.field && !c.text) Tick(c.field, !manager().GetCheckboxValue(Comp(c.field), false));
        ClearMarks();
        Apply();
        EXPECT_EQ(Marked(marker), c.marked) << c.what;
    }
    EXPECT_STREQ(marker->id.c_str(), "renamed");
    EXPECT_NEAR(marker->transform.angles[2], 45.0f * kRadiansPerDegree, 1e-5f);
    EXPECT_TRUE(marker->HasFlag(SO_FLAG_LOCKED));
}

// ---- Focus loss and undo. ----

TEST_F(InspectorApplyTest, AnEditBoxLosingTheFocusAppliesAndOneUndoReturnsToTheStateBefore) {
    StageObject* marker = Add(SO_TYPE_MARKER, "m");
    const vec3_t before = marker->transform.GetPosition();
    editor_->PushUndo();
    const int states = Undo().GetCount();
    Inspect(marker);
    Type("StageObject_position_x", "321");
    Type("StageObject_scale", "4");
    editor_->OnCompFocusLost(nullptr, Comp("StageObject_position_x"));
    EXPECT_FLOAT_EQ(marker->transform.position[0], 321.0f);
    EXPECT_FLOAT_EQ(marker->transform.scale, 4.0f);
    EXPECT_EQ(Undo().GetCount(), states + 1);

    editor_->Undo();
    StageObject* restored = stage_.GetStageObjectById("m");
    ASSERT_NE(restored, nullptr);
    EXPECT_FLOAT_EQ(restored->transform.position[0], before.x);
    EXPECT_FLOAT_EQ(restored->transform.scale, 1.0f);
}

TEST_F(InspectorApplyTest, NothingIsAppliedWithoutAnInspectedObject) {
    StageObject* marker = Add(SO_TYPE_MARKER, "m");
    Inspect(marker);
    editor_->InspectStageObject(nullptr);
    Type("StageObject_id", "other");
    Apply();
    EXPECT_STREQ(marker->id.c_str(), "m");
}

// ---- A UI without the fields. ----

TEST_F(InspectorApplyBareUITest, FieldsTheUILeavesOutKeepTheObjectsValues) {
    SOMarker* marker = static_cast<SOMarker*>(Add(SO_TYPE_MARKER, "m"));
    SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(Add(SO_TYPE_PARTICLE_EMITTER, "e"));
    SOSoundSource* source = static_cast<SOSoundSource*>(Add(SO_TYPE_SOUND_SOURCE, "s"));
    SOLight* light = static_cast<SOLight*>(Add(SO_TYPE_LIGHT, "l"));
    SOCamera* camera = static_cast<SOCamera*>(Add(SO_TYPE_CAMERA, "c"));
    ASSERT_TRUE(marker && emitter && source && light && camera);
    marker->marker_type = "spawn";
    marker->collider.kind = MarkerCollider::kBox;
    marker->collider.box_size[0] = 44.0f;
    marker->only_players = 1;
    marker->SetFlag(SO_FLAG_LOCKED, true);
    const bool enabled = marker->HasFlag(SO_FLAG_ENABLED);
    emitter->SetEmitInterval(0.25f);
    emitter->number_of_times_to_emit = 3;
    emitter->particle_spawn_alpha = 0.5f;
    source->on_game_start = 1;
    light->shadow_map_size = 1024;
    light->affects_ground_grid = 0;
    camera->fov = 1.0f;
    camera->far_z = 4321.0f;

    for (StageObject* object :
         {static_cast<StageObject*>(marker), static_cast<StageObject*>(emitter), static_cast<StageObject*>(source),
          static_cast<StageObject*>(light), static_cast<StageObject*>(camera)}) {
        Inspect(object);
        Type("StageObject_position_x", "250");
        Apply();
        EXPECT_FLOAT_EQ(object->transform.position[0], 250.0f) << object->id.c_str();
        EXPECT_FALSE(object->id.IsEmpty()) << "the id is kept";
    }
    EXPECT_STREQ(marker->marker_type.c_str(), "spawn");
    EXPECT_FLOAT_EQ(marker->collider.box_size[0], 44.0f);
    EXPECT_EQ(marker->only_players, 1);
    EXPECT_TRUE(marker->HasFlag(SO_FLAG_LOCKED));
    EXPECT_EQ(marker->HasFlag(SO_FLAG_ENABLED), enabled);
    EXPECT_FLOAT_EQ(emitter->emit_interval, 0.25f);
    EXPECT_EQ(emitter->number_of_times_to_emit, 3);
    EXPECT_FLOAT_EQ(emitter->particle_spawn_alpha, 0.5f);
    EXPECT_EQ(source->on_game_start, 1);
    EXPECT_EQ(source->on_enter_radius, 1);
    EXPECT_EQ(light->shadow_map_size, 1024);
    EXPECT_EQ(light->affects_ground_grid, 0);
    EXPECT_EQ(light->affects_static_actors, 1);
    EXPECT_FLOAT_EQ(camera->fov, 1.0f);
    EXPECT_FLOAT_EQ(camera->far_z, 4321.0f);
}

}  // namespace stage_editor_inspector_apply_test
