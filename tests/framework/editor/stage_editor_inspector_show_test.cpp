// The stage editor inspector's panels in-process on a real stage and the editor's screen: one
// kind's panel shown per inspected object, the common fields, each kind's texts, lists and
// collider fields, the stage camera fields (left alone while pressed) and their read-back, the
// ambient light and fog, which objects are inspected, and the project's UI file holding every
// inspector field in its panel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_palette.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_light_map_flag.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/framework/editor/stage_editor_ui_file_fixture.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/project_resources.h"
#include "tests/support/recorded_messages.h"

namespace stage_editor_inspector_show_test {

using stage_editor_test::ReadProjectFile;
using Strings = std::vector<std::string>;

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
#define PANEL(name) "<node type=\"RECTANGLE\" name=\"" name "\"/>"
#define TEXT(name) "<node type=\"TEXTBOX\" localize=\"false\" name=\"" name "\"/>"
#define BUTTON(name) "<node type=\"BUTTON\" localize=\"false\" name=\"" name "\"/>"
#define EDITBOX(name) "<node type=\"EDITBOX\" name=\"" name "\"/>"
#define CHECKBOX(name) "<node type=\"CHECKBOX\" name=\"" name "\"/>"
#define SLIDER(name) "<node type=\"SLIDER\" name=\"" name "\"/>"
#define LIST(name) "<node type=\"DROPDOWNLIST\" name=\"" name "\"/>"

// The panels and the fields these tests read, with the tab strip the inspector selects.
const char* const kUI = PROLOG
    "<root><array id=\"COMPONENTS\">"
    TEXT("TabTitle") BUTTON("Tab_Inspect") BUTTON("Tab_Exit") PANEL("TabGroup_Inspect") PANEL("TabGroup_Exit")
    "<node type=\"TOUCHFIELD\" name=\"InspectorTouchField\" touchfield.area_height=\"100\""
    " touchfield.content_height=\"1000\" touchfield.axis_y_enabled=\"true\"/>"
    PANEL("StageObjectMultiple") PANEL("StageObjectProperties") PANEL("ActorProperties") PANEL("LightProperties")
    PANEL("MarkerProperties") PANEL("SoundSourceProperties") PANEL("ParticleEmitterProperties")
    PANEL("DecalProperties") PANEL("CameraProperties") PANEL("panel_light_shadow_map_parms")
    EDITBOX("StageObject_id") BUTTON("StageObject_KeyValues") BUTTON("StageObject_reference")
    BUTTON("StageObject_parent") EDITBOX("StageObject_position_x") EDITBOX("StageObject_position_y")
    EDITBOX("StageObject_position_z") EDITBOX("StageObject_angle_x") EDITBOX("StageObject_angle_y")
    EDITBOX("StageObject_angle_z") EDITBOX("StageObject_scale") CHECKBOX("StageObject_enabled")
    CHECKBOX("StageObject_locked") CHECKBOX("StageObject_global") BUTTON("StageObject_tags") TEXT("StageObject_type")
    TEXT("Actor_type") BUTTON("Actor_Interactions") TEXT("Actor_details_text")
    TEXT("Light_colorvalue_r") TEXT("Light_colorvalue_g") TEXT("Light_colorvalue_b") SLIDER("Light_color_r")
    SLIDER("Light_color_g") SLIDER("Light_color_b") BUTTON("Light_bm_projection") EDITBOX("Light_radius")
    TEXT("Light_type") LIST("Light_type_dropdown") CHECKBOX("Light_affects_dynamic_actors")
    CHECKBOX("Light_affects_static_actors") CHECKBOX("Light_affects_ground_grid")
    CHECKBOX("Light_off_in_map_image") EDITBOX("Light_intensity")
    EDITBOX("Light_shadow_map_size") EDITBOX("Light_shadow_intensity") EDITBOX("Light_shadow_softness")
    LIST("Light_shadow_method")
    EDITBOX("Marker_type") EDITBOX("Marker_radius") EDITBOX("Marker_size_x") EDITBOX("Marker_size_y")
    EDITBOX("Marker_size_z") BUTTON("Marker_collider_type") BUTTON("Marker_script")
    BUTTON("Marker_command_word_to_send_on_actor_enter") BUTTON("Marker_command_word_to_send_on_actor_leave")
    BUTTON("Marker_script_to_run_on_actor_enter") BUTTON("Marker_script_to_run_on_actor_leave")
    EDITBOX("Marker_only_trigger_actors_with_tags") CHECKBOX("Marker_only_trigger_actors_with_input_controllers")
    BUTTON("SetSoundSourceSoundScape") CHECKBOX("SoundSource_trigger_playing_once_per_level")
    CHECKBOX("SoundSource_trigger_on_game_start") CHECKBOX("SoundSource_trigger_on_enter_radius")
    CHECKBOX("SoundSource_trigger_end_on_leave_radius")
    BUTTON("SetParticleEmitterEffect") EDITBOX("ParticleEmitter_emit_interval")
    EDITBOX("ParticleEmitter_number_of_times_to_emit") EDITBOX("ParticleEmitter_particle_spawn_alpha")
    TEXT("Decal_type") SLIDER("Decal_color_r") SLIDER("Decal_color_g") SLIDER("Decal_color_b")
    SLIDER("Decal_color_a") CHECKBOX("Decal_wrap_along_surface") LIST("Decal_blend") EDITBOX("Decal_text")
    LIST("Decal_sort_layer") TEXT("Decal_shader")
    EDITBOX("Camera_fov") EDITBOX("Camera_view_height") EDITBOX("Camera_near_z") EDITBOX("Camera_far_z")
    LIST("Camera_projection_type")
    EDITBOX("StageCamera_position_x") EDITBOX("StageCamera_position_y") EDITBOX("StageCamera_position_z")
    EDITBOX("StageCamera_rotation_x") EDITBOX("StageCamera_rotation_y") EDITBOX("StageCamera_rotation_z")
    SLIDER("Ambient_r") SLIDER("Ambient_g") SLIDER("Ambient_b") TEXT("AmbientColorValue_r")
    TEXT("AmbientColorValue_g") TEXT("AmbientColorValue_b") BUTTON("StageFogParameters")
    TEXT("Ground_TileShaderEffect")
    "</array></root>";

// Only the stage camera's x fields: the others are left out.
const char* const kBareUI = PROLOG "<root><array id=\"COMPONENTS\">" EDITBOX("StageCamera_position_x")
    EDITBOX("StageCamera_rotation_x") "</array></root>";

const char* const kPanels[] = {"ActorProperties",       "LightProperties",           "MarkerProperties",
                               "SoundSourceProperties", "ParticleEmitterProperties", "DecalProperties",
                               "CameraProperties"};

const double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// A palette that owns the object it places and the objects it lists.
class OwningPalette : public EditorPalette {
public:
    const char* GetName() const override { return "OwningPalette"; }
    StageObject* GetPlacedObject() const override { return preview; }
    StageObject* preview = nullptr;
};

// A delegate noting the objects it is asked to validate.
class ValidatingDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Validating"; }
    bool ValidateStageObject(StageObject* object) override {
        validated.push_back(object ? object->id.c_str() : "(null)");
        return true;
    }
    Strings validated;
};

class InspectorShowTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        stage_.Initialize(16, 16, false, 2);
        test_support::ClearMessages();
    }
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] = UI();
        ui_test::UIServices::Files()["editor/editor.xml"] = ReadProjectFile("res/editor/editor.xml");
    }
    virtual const char* UI() const { return kUI; }

    StageObject* Add(int32_t type, const char* id, float x = 100.0f, float y = 100.0f) {
        return stage_editor_test::AddObject(stage_, type, id, x, y);
    }
    void Inspect(StageObject* object) {
        editor_->InspectStageObject(object);
        ASSERT_EQ(editor_->inspector.GetObject(), object);
    }
    UIComp* Comp(const char* name) { return editor_->GetComp(name); }
    std::string Text(const char* name) { return manager().GetCompText(Comp(name), "?").c_str(); }
    bool Shown(const char* name) {
        UIComp* comp = Comp(name);
        EXPECT_NE(comp, nullptr) << name;
        return comp && comp->visible;
    }
    bool Checked(const char* name) { return manager().GetCheckboxValue(Comp(name), false); }
    float Slider(const char* name) { return manager().GetSliderValue(Comp(name)); }
    // The lines of a drop-down list as "id|text", and the selected line's id.
    Strings Lines(const char* name) {
        Strings lines;
        UICompDropDownList* list = editor_->GetComp<UICompDropDownList>(name);
        for (int i = 0; list && i < list->GetLineCount(); i++) {
            lines.push_back(std::string(list->GetLine(i)->id.c_str()) + "|" + list->GetLine(i)->text.c_str());
        }
        return lines;
    }
    std::string Selected(const char* name) {
        UICompDropDownList* list = editor_->GetComp<UICompDropDownList>(name);
        const UICompDropDownList::Line* line = list ? list->GetSelectedLine() : nullptr;
        return line ? line->id.c_str() : "(none)";
    }
    Strings Popups() { return test_support::Texts(test_support::MessageKind::kPopup); }
};

// ---- Which panels show. ----

TEST_F(InspectorShowTest, EachKindShowsItsOwnPanelAndNoObjectShowsTheMultiplePanel) {
    const struct {
        int32_t type;
        const char* panel;
    } cases[] = {
        {SO_TYPE_ACTOR, "ActorProperties"},
        {SO_TYPE_LIGHT, "LightProperties"},
        {SO_TYPE_MARKER, "MarkerProperties"},
        {SO_TYPE_SOUND_SOURCE, "SoundSourceProperties"},
        {SO_TYPE_PARTICLE_EMITTER, "ParticleEmitterProperties"},
        {SO_TYPE_DECAL, "DecalProperties"},
        {SO_TYPE_CAMERA, "CameraProperties"},
    };
    for (const auto& c : cases) {
        StageObject* object = Add(c.type, c.panel);
        ASSERT_NE(object, nullptr) << c.panel;
        Inspect(object);
        EXPECT_TRUE(Shown("StageObjectProperties")) << c.panel;
        EXPECT_FALSE(Shown("StageObjectMultiple")) << c.panel;
        for (const char* panel : kPanels) EXPECT_EQ(Shown(panel), std::string(panel) == c.panel) << c.panel;
        EXPECT_EQ(Text("StageObject_type"), StageObject::TypeToString(c.type)) << c.panel;
    }
    // With none inspected the kinds' panels stay as they were: the camera's is still shown.
    Inspect(nullptr);
    EXPECT_FALSE(Shown("StageObjectProperties"));
    EXPECT_TRUE(Shown("StageObjectMultiple"));
    for (const char* panel : kPanels) EXPECT_EQ(Shown(panel), std::string(panel) == "CameraProperties") << panel;
}

TEST_F(InspectorShowTest, InspectingAnObjectBringsTheInspectTabAndScrollsTheFieldsBackToTheTop) {
    editor_->SelectTab("Exit");
    UICompTouchField* field = editor_->GetComp<UICompTouchField>("InspectorTouchField");
    ASSERT_NE(field, nullptr);
    field->SetValueY(40.0f);
    // Emptying the selection keeps the tab the user is on.
    Inspect(nullptr);
    EXPECT_STREQ(editor_->current_tab.c_str(), "Exit");
    Inspect(Add(SO_TYPE_MARKER, "m"));
    EXPECT_STREQ(editor_->current_tab.c_str(), "Inspect");
    EXPECT_EQ(field->GetValueX(), 0.0f);
    EXPECT_EQ(field->GetValueY(), 0.0f);
}

TEST_F(InspectorShowTest, TheDelegateValidatesAnInspectedObjectOnlyWhenTheSettingAsks) {
    ValidatingDelegate* delegate = new ValidatingDelegate;  // owned by the framework
    fw().AddDelegate(delegate);
    StageObject* marker = Add(SO_TYPE_MARKER, "m");
    for (bool on : {false, true}) {
        settings_.SetBoolean(SETTING_validate_stage_objects, on);
        delegate->validated.clear();
        Inspect(marker);
        Inspect(nullptr);
        EXPECT_EQ(delegate->validated, on ? Strings{"m"} : Strings{}) << on;
    }
    fw().DeleteDelegates();
}

TEST_F(InspectorShowTest, AnInspectedObjectThatIsGoneIsLetGoOnTheNextRebuild) {
    StageObject* marker = stage_editor_test::AddDeletable(stage_, SO_TYPE_MARKER, "m");
    ASSERT_NE(marker, nullptr);
    Inspect(marker);
    stage_.DeleteStageObject(marker);
    stage_.ProcessDeleteQueue();
    editor_->RebuildInspector();
    EXPECT_EQ(editor_->inspector.GetObject(), nullptr);
    EXPECT_FALSE(Shown("StageObjectProperties"));
    EXPECT_TRUE(Shown("StageObjectMultiple"));
}

TEST_F(InspectorShowTest, APalettesOwnObjectIsNeverInspected) {
    StageObject* shown = Add(SO_TYPE_MARKER, "shown");
    StageObject* preview = Add(SO_TYPE_MARKER, "preview");
    StageObject* placed = Add(SO_TYPE_MARKER, "placed");
    OwningPalette palette;
    palette.preview = preview;
    Array<StageObject*> owned;
    owned.Add(placed);
    palette.SetPlacedObjects(owned);
    editor_->palettes.Add(&palette);
    Inspect(shown);
    for (StageObject* object : {preview, placed}) {
        editor_->InspectStageObject(object);
        EXPECT_EQ(editor_->inspector.GetObject(), shown) << object->id.c_str();
    }
    editor_->palettes.Clear();
}

// ---- The common fields. ----

TEST_F(InspectorShowTest, TheCommonFieldsShowTheObject) {
    StageObject* parent = Add(SO_TYPE_MARKER, "parent");
    StageObject* object = Add(SO_TYPE_MARKER, "door", 130.4f, 250.6f);
    ASSERT_TRUE(parent && object);
    object->SetParent(parent, false);
    object->transform.position[2] = -12.0f;
    object->transform.angles[0] = static_cast<float>(90.0 * kRadiansPerDegree);
    object->transform.angles[2] = static_cast<float>(-45.25 * kRadiansPerDegree);
    object->transform.scale = 1.5f;
    object->SetFlag(SO_FLAG_ENABLED, true);
    object->SetFlag(SO_FLAG_LOCKED, true);
    object->key_values.SetKeyValueString("a", "1");
    object->key_values.SetKeyValueInteger("b", 2);
    Inspect(object);
    EXPECT_EQ(Text("StageObject_id"), "door");
    EXPECT_EQ(Text("StageObject_KeyValues"), "Edit Key Values.. (2)");
    EXPECT_EQ(Text("StageObject_parent"), "Parent: #" + std::to_string(parent->puid));
    EXPECT_EQ(Text("StageObject_position_z"), "-12");
    EXPECT_EQ(Text("StageObject_angle_x"), "90.0");
    EXPECT_EQ(Text("StageObject_angle_y"), "0.0");
    EXPECT_EQ(Text("StageObject_angle_z"), "-45.2");
    EXPECT_EQ(Text("StageObject_scale"), "1.50");
    EXPECT_TRUE(Checked("StageObject_enabled"));
    EXPECT_TRUE(Checked("StageObject_locked"));
    EXPECT_EQ(Text("StageObject_tags"), "(NO TAGS)");
    EXPECT_EQ(Text("StageObject_type"), "MARKER");

    object->SetId("");
    object->tags.AddTags("door,wood");
    object->SetParent(nullptr, false);
    object->SetFlag(SO_FLAG_LOCKED, false);
    Inspect(object);
    EXPECT_EQ(Text("StageObject_id"), "");
    EXPECT_EQ(Text("StageObject_parent"), "");
    EXPECT_EQ(Text("StageObject_tags"), "door,wood");
    EXPECT_FALSE(Checked("StageObject_locked"));
}

TEST_F(InspectorShowTest, TheReferenceNamesTheChunkOnlyForAnObjectFiledInOne) {
    StageObject* object = Add(SO_TYPE_MARKER, "m");
    ASSERT_NE(object, nullptr);
    const int32_t filed = object->chunk_index;
    const uint32_t puid = object->puid;
    const struct {
        int32_t chunk;
        const char* text;
    } cases[] = {{3, "PUID #17 (chunk 3)"}, {0, "PUID #17 (chunk 0)"}, {-1, "PUID #17"}};
    object->puid = 17;
    for (const auto& c : cases) {
        object->chunk_index = c.chunk;
        Inspect(object);
        EXPECT_EQ(Text("StageObject_reference"), c.text);
    }
    object->chunk_index = filed;
    object->puid = puid;
}

TEST_F(InspectorShowTest, TheGlobalBoxIsEnabledOnlyOnAStageOfSeveralChunks) {
    const struct {
        int32_t width, height;
        bool multichunk;
        bool enabled;
    } cases[] = {{16, 16, false, false}, {40, 20, true, true}, {20, 40, true, true}};
    for (const auto& c : cases) {
        stage_.Free();
        stage_.Initialize(c.width, c.height, c.multichunk, 2);
        StageObject* object = Add(SO_TYPE_MARKER, "m", 60.0f, 60.0f);
        ASSERT_NE(object, nullptr);
        Inspect(object);
        UIComp* global = Comp("StageObject_global");
        ASSERT_NE(global, nullptr);
        EXPECT_EQ(global->active, c.enabled) << c.width << " x " << c.height;
        Inspect(nullptr);
    }
}

// ---- The kinds' panels. ----

TEST_F(InspectorShowTest, AnActorShowsItsTypeWithoutFolderAndItsInteractions) {
    ActorType ogre("actors/bosses/ogre.xml");
    SOActor* actor = static_cast<SOActor*>(Add(SO_TYPE_ACTOR, "ogre"));
    ASSERT_NE(actor, nullptr);
    actor->actor_type = &ogre;
    Inspect(actor);
    EXPECT_EQ(Text("Actor_type"), "bosses/ogre");
    EXPECT_EQ(Text("Actor_Interactions"), "Interactions...");
    EXPECT_EQ(Text("Actor_details_text"), "") << "no model, no effects";

    for (const char* id : {"open", "loot"}) {
        ActorInteraction* interaction = new ActorInteraction;
        interaction->id = id;
        actor->interactions.Add(interaction);
    }
    EXPECT_EQ(StageEditorInspector::GetInteractionsSummary(actor).c_str(), std::string("Interactions (open,loot)"));
    Inspect(actor);
    EXPECT_EQ(Text("Actor_Interactions"), "Interactions (open,loot)");

    // Without a type only the panel shows; the fields keep what they had.
    actor->actor_type = nullptr;
    SOActor* typeless = static_cast<SOActor*>(Add(SO_TYPE_ACTOR, "ghost"));
    Inspect(typeless);
    EXPECT_TRUE(Shown("ActorProperties"));
    EXPECT_EQ(Text("Actor_type"), "bosses/ogre");
    for (ActorInteraction* interaction : actor->interactions) delete interaction;
    actor->interactions.Clear();
}

TEST_F(InspectorShowTest, ALightShowsItsTypeColourAndShadowMethod) {
    SOLight* light = static_cast<SOLight*>(Add(SO_TYPE_LIGHT, "lamp"));
    ASSERT_NE(light, nullptr);
    light->color[0] = 1.0f, light->color[1] = 0.5f, light->color[2] = 0.25f;
    light->radius = 199.9f;
    light->intensity = 1.234f;
    light->shadow_map_size = 1024;
    light->shadow_intensity = 0.5f;
    light->shadow_softness = 2.0f;
    const struct {
        int32_t light_type;
        int32_t method;
        const char* type_name;
        const char* selected;
        bool map_parameters;
    } cases[] = {
        {LIGHT_TYPE_POINT, SHADOW_METHOD_NO_SHADOWS, "POINT", "NO_SHADOWS", false},
        {LIGHT_TYPE_SPOT, SHADOW_METHOD_VERTEX_BAKED, "SPOT", "VERTEX_BAKED", false},
        {LIGHT_TYPE_DIRECTIONAL, SHADOW_METHOD_SHADOW_MAP, "DIRECTIONAL", "SHADOW_MAP", true},
        {9, 7, "UNKNOWN", "NO_SHADOWS", false},
    };
    for (const auto& c : cases) {
        light->light_type = c.light_type;
        light->shadow_method = c.method;
        Inspect(light);
        EXPECT_EQ(Text("Light_type"), c.type_name);
        EXPECT_EQ(Lines("Light_type_dropdown"), Strings{std::string(c.type_name) + "|" + c.type_name});
        EXPECT_EQ(Selected("Light_type_dropdown"), c.type_name);
        EXPECT_EQ(Lines("Light_shadow_method"),
                  (Strings{"NO_SHADOWS|NO SHADOWS", "VERTEX_BAKED|VERTEX BAKED", "SHADOW_MAP|SHADOW MAP"}));
        EXPECT_EQ(Selected("Light_shadow_method"), c.selected) << c.method;
        EXPECT_EQ(Shown("panel_light_shadow_map_parms"), c.map_parameters) << c.method;
    }
    EXPECT_EQ(Text("Light_colorvalue_g"), "0.50");
    EXPECT_FLOAT_EQ(Slider("Light_color_b"), 0.25f);
    EXPECT_EQ(Text("Light_radius"), "199");
    EXPECT_EQ(Text("Light_intensity"), "1.23");
    EXPECT_EQ(Text("Light_shadow_map_size"), "1024");
    EXPECT_EQ(Text("Light_shadow_intensity"), "0.5");
    EXPECT_EQ(Text("Light_shadow_softness"), "2");
    EXPECT_EQ(Text("Light_bm_projection"), "(none)");
    EXPECT_FALSE(Checked("Light_off_in_map_image"));
    light->projection_bitmap_name = "gfx/window.png";
    light->SetFlag(SO_FLAG_OFF_IN_MAP_IMAGE, true);
    Inspect(light);
    EXPECT_EQ(Text("Light_bm_projection"), "gfx/window.png");
    EXPECT_TRUE(Checked("Light_off_in_map_image"));
}

TEST_F(InspectorShowTest, AMarkersColliderDecidesItsSizeFields) {
    SOMarker* marker = static_cast<SOMarker*>(Add(SO_TYPE_MARKER, "m"));
    ASSERT_NE(marker, nullptr);
    struct Case {
        const char* what;
        int32_t kind;
        float radius, height, box[3];
        const char* collider;
        bool radius_shown, x_shown, y_shown, z_shown;
        const char* texts[4];  // radius, x, y, z
    };
    const Case cases[] = {
        {"a box", 4, 10, 10, {40.9f, 20, 30}, "MESH", false, true, true, true, {"?", "40", "20", "30"}},
        {"a cylinder", 3, 25.7f, 12.5f, {1, 2, 3}, "CYLINDER", true, false, false, true, {"25", "40", "20", "12"}},
        // Another kind leaves the fields as the cylinder left them.
        {"another kind", 6, 5, 5, {7, 7, 7}, "BOX", true, false, false, true, {"25", "40", "20", "12"}},
        {"no kind", 0, 5, 5, {7, 7, 7}, "NULL", true, false, false, true, {"25", "40", "20", "12"}},
    };
    manager().SetCompText(Comp("Marker_radius"), "%s", "?");
    for (const Case& c : cases) {
        marker->collider.kind = c.kind;
        marker->collider.radius = c.radius;
        marker->collider.height = c.height;
        for (int i = 0; i < 3; i++) marker->collider.box_size[i] = c.box[i];
        Inspect(marker);
        EXPECT_EQ(Text("Marker_collider_type"), c.collider) << c.what;
        const char* const names[4] = {"Marker_radius", "Marker_size_x", "Marker_size_y", "Marker_size_z"};
        const bool shown[4] = {c.radius_shown, c.x_shown, c.y_shown, c.z_shown};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(Shown(names[i]), shown[i]) << c.what << " " << names[i];
            EXPECT_EQ(Text(names[i]), c.texts[i]) << c.what << " " << names[i];
        }
    }
}

TEST_F(InspectorShowTest, AMarkerShowsItsTypeScriptsAndTriggers) {
    SOMarker* marker = static_cast<SOMarker*>(Add(SO_TYPE_MARKER, "m"));
    ASSERT_NE(marker, nullptr);
    Inspect(marker);
    EXPECT_EQ(Text("Marker_type"), "");
    EXPECT_EQ(Text("Marker_script"), "(none)");
    EXPECT_EQ(Text("Marker_script_to_run_on_actor_enter"), "");
    EXPECT_EQ(Text("Marker_only_trigger_actors_with_tags"), "");
    EXPECT_FALSE(Checked("Marker_only_trigger_actors_with_input_controllers"));

    marker->marker_type = "spawn";
    marker->script_file = "scripts/markers/door.nut";
    marker->enter_script = "Print(\"in\")";
    marker->leave_script = "function OnActorLeave(so_self, so_actor)\n{\n    Print(\"a rather long goodbye\")\n}";
    marker->required_tags.AddTags("player,hero");
    marker->only_players = 1;
    Inspect(marker);
    EXPECT_EQ(Text("Marker_type"), "spawn");
    EXPECT_EQ(Text("Marker_script"), "scripts/markers/door.nut");
    EXPECT_EQ(Text("Marker_script_to_run_on_actor_enter"), "Print(\"in\")");
    // Shortened to its first 30 characters, then the ellipsis.
    const std::string leave = Text("Marker_script_to_run_on_actor_leave");
    EXPECT_EQ(leave.rfind("function OnActorLeave(so_self,", 0), 0u) << leave;
    EXPECT_EQ(leave.find("so_actor"), std::string::npos) << leave;
    EXPECT_EQ(Text("Marker_only_trigger_actors_with_tags"), "player,hero");
    EXPECT_TRUE(Checked("Marker_only_trigger_actors_with_input_controllers"));
}

TEST_F(InspectorShowTest, ASoundSourceAndAParticleEmitterShowTheirEffectsAndSettings) {
    SOSoundSource* source = static_cast<SOSoundSource*>(Add(SO_TYPE_SOUND_SOURCE, "s"));
    SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(Add(SO_TYPE_PARTICLE_EMITTER, "e"));
    ASSERT_TRUE(source && emitter);
    Inspect(source);
    EXPECT_EQ(Text("SetSoundSourceSoundScape"), "");
    SoundScape scape;
    scape.name = "sound-scapes/wind.xml";
    source->sound_scape = &scape;
    source->once_per_level = 1;
    source->on_game_start = 1;
    source->on_enter_radius = 0;
    source->end_on_leave_radius = 0;
    Inspect(source);
    EXPECT_EQ(Text("SetSoundSourceSoundScape"), "sound-scapes/wind.xml");
    EXPECT_TRUE(Checked("SoundSource_trigger_playing_once_per_level"));
    EXPECT_TRUE(Checked("SoundSource_trigger_on_game_start"));
    EXPECT_FALSE(Checked("SoundSource_trigger_on_enter_radius"));
    EXPECT_FALSE(Checked("SoundSource_trigger_end_on_leave_radius"));
    source->sound_scape = nullptr;

    Inspect(emitter);
    EXPECT_EQ(Text("SetParticleEmitterEffect"), "");
    ParticleEffect smoke("effects/smoke.xml");
    emitter->effect = &smoke;
    emitter->emit_interval = 0.333f;
    emitter->number_of_times_to_emit = -1;
    emitter->particle_spawn_alpha = 0.5f;
    Inspect(emitter);
    EXPECT_EQ(Text("SetParticleEmitterEffect"), "effects/smoke.xml");
    EXPECT_EQ(Text("ParticleEmitter_emit_interval"), "0.33");
    EXPECT_EQ(Text("ParticleEmitter_number_of_times_to_emit"), "-1");
    EXPECT_EQ(Text("ParticleEmitter_particle_spawn_alpha"), "0.50");
    emitter->effect = nullptr;
}

TEST_F(InspectorShowTest, ADecalsBlendModeSelectsItsLineAndAnUnknownModeIsReported) {
    SODecal* decal = static_cast<SODecal*>(Add(SO_TYPE_DECAL, "d"));
    ASSERT_NE(decal, nullptr);
    DecalType* saved_type = decal->decal_type;
    DecalType stone;
    stone.id = "stone";
    decal->decal_type = &stone;
    const Strings modes = {
        "NORMAL|NORMAL",     "ADDITIVE|ADDITIVE",       "REPLACE|REPLACE",           "SUBTRACTIVE|SUBTRACTIVE",
        "MULTIPLY|MULTIPLY", "MULTIPLY_2X|MULTIPLY_2X", "MULTIPLY_ADD|MULTIPLY_ADD", "MIX_ADD|MIX_ADD"};
    const struct {
        int32_t mode;
        const char* selected;
        bool popup;
    } cases[] = {{0, "NORMAL", false},
                 {5, "MULTIPLY", false},
                 {8, "MIX_ADD", false},
                 {9, "NORMAL", true},
                 {2, "ADDITIVE", false}};
    for (const auto& c : cases) {
        decal->blend_mode = c.mode;
        test_support::ClearMessages();
        Inspect(decal);
        EXPECT_EQ(Lines("Decal_blend"), modes);
        EXPECT_EQ(Selected("Decal_blend"), c.selected) << c.mode;
        const Strings popups = Popups();
        EXPECT_EQ(popups.empty(), !c.popup) << c.mode;
        for (const std::string& popup : popups) EXPECT_EQ(popup, "DR_BlendModeToString: unknown blend mode 9");
    }
    decal->sort_layer = 2;
    decal->color[3] = 0.25f;
    decal->wrap_along_surface = 0;
    decal->text = "EXIT";
    Inspect(decal);
    EXPECT_EQ(Lines("Decal_sort_layer"), (Strings{"0|BACK", "1|MIDDLE", "2|FORE"}));
    EXPECT_EQ(Selected("Decal_sort_layer"), "2");
    EXPECT_EQ(Text("Decal_type"), "stone");
    EXPECT_FLOAT_EQ(Slider("Decal_color_a"), 0.25f);
    EXPECT_FALSE(Checked("Decal_wrap_along_surface"));
    EXPECT_EQ(Text("Decal_text"), "EXIT");
    EXPECT_EQ(Text("Decal_shader"), "Shader:\nNONE");
    decal->decal_type = saved_type;
}

TEST_F(InspectorShowTest, ACameraShowsItsLensInDegreesAndItsProjection) {
    SOCamera* camera = static_cast<SOCamera*>(Add(SO_TYPE_CAMERA, "c"));
    ASSERT_NE(camera, nullptr);
    camera->fov = 0.5235988f;
    camera->ortho_height = 480.0f;
    camera->near_z = 0.5f;
    camera->far_z = 12000.0f;
    const struct {
        int32_t projection;
        const char* selected;
    } cases[] = {{CAMERA_PROJECTION_PERSPECTIVE, "PERSPECTIVE"}, {CAMERA_PROJECTION_ORTHOGRAPHIC, "ORTHOGONAL"}};
    for (const auto& c : cases) {
        camera->projection_type = c.projection;
        Inspect(camera);
        EXPECT_EQ(Lines("Camera_projection_type"), (Strings{"PERSPECTIVE|PERSPECTIVE", "ORTHOGONAL|ORTHOGONAL"}));
        EXPECT_EQ(Selected("Camera_projection_type"), c.selected);
    }
    EXPECT_EQ(Text("Camera_fov"), "30");
    EXPECT_EQ(Text("Camera_view_height"), "480");
    EXPECT_EQ(Text("Camera_near_z"), "0.5");
    EXPECT_EQ(Text("Camera_far_z"), "12000");
}

// ---- The stage-wide fields. ----

TEST_F(InspectorShowTest, TheStageCameraFieldsFollowTheCameraExceptWhilePressed) {
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);
    camera->SetRotationEuler(static_cast<float>(30.0 * kRadiansPerDegree),
                             static_cast<float>(-10.0 * kRadiansPerDegree),
                             static_cast<float>(45.0 * kRadiansPerDegree));
    stage_.SetStageObjectPosition(camera, vec3_t{480.4f, -20.6f, -1600.0f});
    editor_->ShowStageCameraFields();
    const vec3_t angles = camera->GetRotationEuler();
    EXPECT_EQ(Text("StageCamera_position_x"), "480");
    EXPECT_EQ(Text("StageCamera_position_y"), "-21");
    EXPECT_EQ(Text("StageCamera_position_z"), "-1600");
    char expected[32];
    snprintf(expected, sizeof expected, "%.1f", angles.z / kRadiansPerDegree);
    EXPECT_EQ(Text("StageCamera_rotation_z"), expected);

    // A field a pointer presses keeps what is typed into it; the others follow.
    manager().pointers[0].active = true;
    manager().pointers[0].pressed = Comp("StageCamera_position_x");
    manager().SetCompText(Comp("StageCamera_position_x"), "%s", "12");
    stage_.SetStageObjectPosition(camera, vec3_t{100.0f, 200.0f, -900.0f});
    editor_->ShowStageCameraFields();
    EXPECT_EQ(Text("StageCamera_position_x"), "12");
    EXPECT_EQ(Text("StageCamera_position_y"), "200");
    manager().pointers[0] = ScreenPointer();
    editor_->ShowStageCameraFields();
    EXPECT_EQ(Text("StageCamera_position_x"), "100");

    // A field being typed into keeps the typed text too, until it loses the focus.
    manager().pointers[0].focus = Comp("StageCamera_position_z");
    manager().SetCompText(Comp("StageCamera_position_z"), "%s", "-5");
    editor_->ShowStageCameraFields();
    EXPECT_EQ(Text("StageCamera_position_z"), "-5");
    manager().pointers[0] = ScreenPointer();
    editor_->ShowStageCameraFields();
    EXPECT_EQ(Text("StageCamera_position_z"), "-900");
}

TEST_F(InspectorShowTest, TheStageCameraFieldsReadBackInRadiansAndStageUnits) {
    const char* const typed[6] = {"StageCamera_rotation_x", "StageCamera_rotation_y", "StageCamera_rotation_z",
                                  "StageCamera_position_x", "StageCamera_position_y", "StageCamera_position_z"};
    const char* const texts[6] = {"90", "-45.5", "junk", "10", "-20.5", "300"};
    for (int i = 0; i < 6; i++) manager().SetCompText(Comp(typed[i]), "%s", texts[i]);
    const vec3_t angles = editor_->ReadStageCameraAngles();
    EXPECT_NEAR(angles.x, 90.0 * kRadiansPerDegree, 1e-5);
    EXPECT_NEAR(angles.y, -45.5 * kRadiansPerDegree, 1e-5);
    EXPECT_EQ(angles.z, 0.0f) << "a text that is no number reads as 0";
    const vec3_t position = editor_->ReadStageCameraPosition();
    EXPECT_EQ(position.x, 10.0f);
    EXPECT_EQ(position.y, -20.5f);
    EXPECT_EQ(position.z, 300.0f);
}

TEST_F(InspectorShowTest, TheAmbientFieldsAndTheFogButtonShowTheStagesLight) {
    stage_.ambient_light[0] = 0.25f, stage_.ambient_light[1] = 0.5f, stage_.ambient_light[2] = 1.0f;
    StageFog fog;
    stage_.SetFog(fog);
    editor_->ShowAmbientAndFog();
    EXPECT_FLOAT_EQ(Slider("Ambient_g"), 0.5f);
    EXPECT_EQ(Text("AmbientColorValue_r"), "0.25");
    EXPECT_EQ(Text("AmbientColorValue_b"), "1.00");
    EXPECT_EQ(Text("StageFogParameters"), "(fog disabled)");

    fog.enabled = true;
    fog.range_start = 100.4f;
    fog.range_end = 2000.0f;
    fog.color[0] = 1.0f, fog.color[1] = 0.5f, fog.color[2] = 0.0f, fog.color[3] = 0.25f;
    stage_.SetFog(fog);
    editor_->ShowAmbientAndFog();
    EXPECT_EQ(Text("StageFogParameters"), "100 .. 2000 |#ff7f003f|(#ff7f003f)");
}

// ---- A UI without the fields. ----

class InspectorBareUITest : public InspectorShowTest {
protected:
    const char* UI() const override { return kBareUI; }
};

TEST_F(InspectorBareUITest, MissingFieldsAreSkippedAndReadBackAsTheCamerasValues) {
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);
    camera->SetRotationEuler(0.25f, 0.5f, 0.75f);
    stage_.SetStageObjectPosition(camera, vec3_t{11.0f, 22.0f, -33.0f});
    const vec3_t before = camera->GetRotationEuler();
    // Every panel and field of the inspector is missing: showing each kind skips them.
    for (int32_t type : {SO_TYPE_ACTOR, SO_TYPE_LIGHT, SO_TYPE_MARKER, SO_TYPE_SOUND_SOURCE, SO_TYPE_PARTICLE_EMITTER,
                         SO_TYPE_DECAL, SO_TYPE_CAMERA}) {
        Inspect(Add(type, "x"));
    }
    editor_->ShowStageCameraFields();
    editor_->ShowAmbientAndFog();
    editor_->ShowGroundTileShaderEffect();
    EXPECT_TRUE(Popups().empty());
    manager().SetCompText(Comp("StageCamera_position_x"), "%s", "5");
    manager().SetCompText(Comp("StageCamera_rotation_x"), "%s", "90");
    const vec3_t angles = editor_->ReadStageCameraAngles();
    EXPECT_NEAR(angles.x, 90.0 * kRadiansPerDegree, 1e-5);
    EXPECT_NEAR(angles.y, before.y, 1e-5);
    EXPECT_NEAR(angles.z, before.z, 1e-5);
    const vec3_t position = editor_->ReadStageCameraPosition();
    EXPECT_EQ(position.x, 5.0f);
    EXPECT_EQ(position.y, 22.0f);
    EXPECT_EQ(position.z, -33.0f);
}

// ---- The project's UI file. ----

class InspectorUIFileTest : public stage_editor_test::StageEditorUIFileFixture {
protected:
    // The panel the component sits in: its nearest ancestor named in the list, else "".
    std::string PanelOf(const UIComp* comp, const Strings& panels) const {
        for (const UIComp* up = comp ? comp->parent : nullptr; up; up = up->parent) {
            for (const std::string& panel : panels) {
                if (panel == up->name.c_str()) return panel;
            }
        }
        return "";
    }
};

TEST_F(InspectorUIFileTest, EveryInspectorFieldIsInItsPanelWithItsKind) {
    ASSERT_NE(screen_, nullptr);
    const Strings panels = {"panel_light_shadow_map_parms",
                            "ActorProperties",
                            "LightProperties",
                            "MarkerProperties",
                            "SoundSourceProperties",
                            "ParticleEmitterProperties",
                            "DecalProperties",
                            "CameraProperties",
                            "StageObjectProperties",
                            "InspectorTouchField",
                            "TabGroup_Inspect",
                            "TabGroup_Scripting",
                            "TabGroup_Ground"};
    // Every field the in-process tests above fill is in the file with the same kind.
    const std::string ui = kUI;
    const struct {
        const char* tag;
        int32_t type;
    } kinds[] = {{"EDITBOX", UICOMP_EDITBOX},           {"BUTTON", UICOMP_BUTTON},
                 {"CHECKBOX", UICOMP_CHECKBOX},         {"SLIDER", UICOMP_SLIDER},
                 {"DROPDOWNLIST", UICOMP_DROPDOWNLIST}, {"TEXTBOX", UICOMP_TEXTBOX}};
    int checked = 0;
    for (const auto& kind : kinds) {
        const std::string start = std::string("<node type=\"") + kind.tag + "\"";
        for (size_t at = ui.find(start); at != std::string::npos; at = ui.find(start, at + 1)) {
            const size_t name_at = ui.find("name=\"", at) + 6;
            const std::string name = ui.substr(name_at, ui.find('"', name_at) - name_at);
            if (name == "TabTitle" || name.rfind("Tab_", 0) == 0) continue;
            UIComp* comp = screen_->GetComp(name.c_str());
            ASSERT_NE(comp, nullptr) << name;
            EXPECT_EQ(comp->type, kind.type) << name;
            checked++;
        }
    }
    EXPECT_GT(checked, 80);
    const struct {
        const char* name;
        const char* panel;
    } places[] = {
        {"InspectorTouchField", "TabGroup_Inspect"},
        {"StageObjectMultiple", "InspectorTouchField"},
        {"StageObjectProperties", "InspectorTouchField"},
        {"StageObject_reference", "StageObjectProperties"},
        {"StageObject_global", "StageObjectProperties"},
        {"ActorProperties", "StageObjectProperties"},
        {"Actor_details_text", "ActorProperties"},
        {"LightProperties", "StageObjectProperties"},
        {"Light_shadow_method", "LightProperties"},
        {"panel_light_shadow_map_parms", "LightProperties"},
        {"Light_shadow_map_size", "panel_light_shadow_map_parms"},
        {"Light_shadow_softness", "panel_light_shadow_map_parms"},
        {"Marker_size_z", "MarkerProperties"},
        {"SoundSource_trigger_end_on_leave_radius", "SoundSourceProperties"},
        {"ParticleEmitter_particle_spawn_alpha", "ParticleEmitterProperties"},
        {"Decal_sort_layer", "DecalProperties"},
        {"Camera_projection_type", "CameraProperties"},
        {"StageObjectPropertiesApply", "StageObjectProperties"},
        {"StageCamera_rotation_z", "TabGroup_Scripting"},
        {"Ambient_b", "TabGroup_Scripting"},
        {"AmbientColorValue_b", "TabGroup_Scripting"},
        {"StageFogParameters", "TabGroup_Scripting"},
        {"Ground_TileShaderEffect", "TabGroup_Ground"},
    };
    for (const auto& p : places) {
        UIComp* comp = screen_->GetComp(p.name);
        ASSERT_NE(comp, nullptr) << p.name;
        EXPECT_EQ(PanelOf(comp, panels), p.panel) << p.name;
    }
    // Until an object is inspected only the "several or none" panel shows.
    EXPECT_TRUE(screen_->GetComp("StageObjectMultiple")->visible);
    EXPECT_FALSE(screen_->GetComp("StageObjectProperties")->visible);
    for (const char* panel : kPanels) EXPECT_FALSE(screen_->GetComp(panel)->visible) << panel;
    // The check boxes take their click themselves, so that an apply reads the new state.
    UICompCheckbox* enabled = screen_->GetComp<UICompCheckbox>("StageObject_enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_TRUE(enabled->toggle_value_on_click);
}

}  // namespace stage_editor_inspector_show_test
