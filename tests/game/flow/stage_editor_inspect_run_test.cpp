// The stage editor's inspector as a user works it: the real program, started headless in a
// child process on a stage with one object of every kind, selects objects by pointer and through
// the object list, types into the inspector's edit boxes and leaves them, answers its text prompt
// and its pickers, steps through validation issues and takes focus requests. The host reads back
// the inspector's components (shown, enabled, text, values, lines), every object's fields, the
// chunks' state, the console's warnings and the pixels of the camera preview.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

class StageEditorInspectRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// The panel of each kind, in the inspector's order.
const std::vector<std::string> kKindPanels = {"ActorProperties",       "LightProperties",           "MarkerProperties",
                                              "SoundSourceProperties", "ParticleEmitterProperties", "DecalProperties",
                                              "CameraProperties"};

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

// A side-panel tab shown (the panel slides for a moment first).
std::vector<std::string> ShowTab(const std::string& tab) {
    return {"wait-until settled 14", "click-comp Tab_" + tab, "wait-until settled 14"};
}

// The editor up on the inspector's stage with the whole stage in view.
std::vector<std::string> EditorUp() {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"move 640,360", "wait 2", "wheel -8", "wait 12"});
    // The side panel open on the Inspect tab.
    Add(&script, {"keys N", "wait-until settled 16", "log start"});
    return script;
}

RunOptions InspectStage() {
    RunOptions options;
    options.stage = kInspectStagePath;
    return options;
}

// The object found through the object list's filter and its one line clicked; the inspector
// then shows it on the Inspect tab. The filter box keeps what the last pick typed.
class Picker {
public:
    std::vector<std::string> operator()(const std::string& id) {
        std::vector<std::string> lines = ShowTab("ObjectList");
        Add(&lines, SetFilter(id, static_cast<int>(typed_.size())));
        Add(&lines, {"click-comp StageObjectsList 0", "wait 8"});
        typed_ = id;
        return lines;
    }

private:
    std::string typed_;
};

// Typing into an edit box: a click starts editing with the whole text selected, the typed text
// replaces it, and a click on another edit box takes the focus away.
std::vector<std::string> TypeInto(const std::string& box, const std::string& text, const std::string& next) {
    return {"click-comp " + box, "wait 3", "type " + text, "wait 2", "click-comp " + next, "wait 4"};
}

// The inspector's fields scrolled by the wheel over them (negative: towards the lower fields).
std::vector<std::string> ScrollInspector(int notches) {
    return {"move-comp InspectorTouchField", "wait 2", "wheel " + std::to_string(notches), "wait-until settled 20"};
}

// The editor popup is up: read back under the label and closed with its one button.
std::vector<std::string> ClosePopup(const std::string& label) {
    return {"wait-top EditorPopup", "log " + label, "click-comp Button_0", "wait-top StageEditor", "wait 14"};
}

struct Comp {
    bool found = false;
    int shown = -1, own = -1, active = -1;
};

Comp ReadComp(const ChildRun& run, const std::string& label, const std::string& name) {
    Comp comp;
    comp.found = sscanf(Item(run, label, "comp " + name).c_str(), "shown=%d own=%d active=%d", &comp.shown, &comp.own,
                        &comp.active) == 3;
    return comp;
}

std::string Text(const ChildRun& run, const std::string& label, const std::string& name) {
    return Item(run, label, "text " + name);
}

// A drop-down's lines "id=text;..." after its selected index and a bar.
std::string Lines(const ChildRun& run, const std::string& label, const std::string& name) {
    return Item(run, label, "lines " + name);
}

// The panels of the kinds that show their own flag on.
std::vector<std::string> ShownKindPanels(const ChildRun& run, const std::string& label) {
    std::vector<std::string> shown;
    for (const std::string& panel : kKindPanels) {
        if (ReadComp(run, label, panel).own == 1) shown.push_back(panel);
    }
    return shown;
}

// A field "key=value" of an object's detail line (values end at a blank; quoted ones at the
// closing quote).
std::string Field(const ChildRun& run, const std::string& label, const std::string& id, const std::string& key) {
    const std::string detail = " " + Item(run, label, "detail " + id);
    const size_t at = detail.find(" " + key + "=");
    if (at == std::string::npos) return "(missing)";
    const size_t start = at + key.size() + 2;
    if (detail[start] == '\'') return detail.substr(start + 1, detail.find('\'', start + 1) - start - 1);
    return detail.substr(start, detail.find(' ', start) - start);
}

float FieldNumber(const ChildRun& run, const std::string& label, const std::string& id, const std::string& key) {
    return static_cast<float>(atof(Field(run, label, id, key).c_str()));
}

// The first PUID field of "inspected: PUID 'id'".
unsigned Inspected(const ChildRun& run, const std::string& label) {
    return static_cast<unsigned>(atoi(Item(run, label, "inspected").c_str()));
}

// The common fields and the kind panels read back.
std::string CommonAndPanels() {
    return Joined(kKindPanels) +
           " StageObjectProperties StageObjectMultiple StageObject_id StageObject_reference StageObject_parent"
           " StageObject_scale StageObject_global StageObject_tags StageObject_type StageObject_KeyValues";
}

// ---- Panels. ----

// Selecting each kind shows exactly its panel, filled from the object: lights by type and
// shadow method, markers by collider, the sound scape, the emitter, the text decal (blend NULL
// selects NORMAL quietly; a mode above 8 raises the popup and selects NORMAL too), both cameras.
// Nothing inspected shows the multiple panel and leaves the kind panels as they were.
TEST_F(StageEditorInspectRunTest, EachKindShowsItsOnePanelFilledFromTheObject) {
    std::vector<std::string> script = EditorUp();
    Picker Pick;
    const std::string light_fields =
        " Light_type Light_radius Light_intensity Light_shadow_method Light_shadow_map_size Light_shadow_intensity"
        " Light_shadow_softness panel_light_shadow_map_parms Light_bm_projection Light_colorvalue_g "
        "Light_type_dropdown";
    const std::string marker_fields =
        " Marker_type Marker_radius Marker_size_x Marker_size_y Marker_size_z Marker_collider_type Marker_script";
    Add(&script, {"comps stage StageFogParameters AmbientColorValue_r AmbientColorValue_b"});
    Add(&script, Pick("lamp"));
    Add(&script, {"comps lamp " + CommonAndPanels() + light_fields});
    Add(&script, Pick("spot"));
    Add(&script, {"comps spot " + CommonAndPanels() + light_fields});
    Add(&script, Pick("baked"));
    Add(&script, {"comps baked " + CommonAndPanels() + light_fields});
    Add(&script, Pick("cylinder"));
    Add(&script, {"comps cylinder " + CommonAndPanels() + marker_fields});
    Add(&script, Pick("box"));
    Add(&script, {"comps box " + CommonAndPanels() + marker_fields});
    Add(&script, Pick("crate"));
    Add(&script, {"comps crate " + CommonAndPanels() + " Actor_type Actor_Interactions"});
    Add(&script, Pick("hum"));
    Add(&script,
        {"comps hum " + CommonAndPanels() +
         " SetSoundSourceSoundScape SoundSource_trigger_playing_once_per_level SoundSource_trigger_on_game_start"
         " SoundSource_trigger_on_enter_radius SoundSource_trigger_end_on_leave_radius"});
    Add(&script, Pick("smoke"));
    Add(&script, {"comps smoke " + CommonAndPanels() +
                  " SetParticleEmitterEffect ParticleEmitter_emit_interval ParticleEmitter_number_of_times_to_emit"
                  " ParticleEmitter_particle_spawn_alpha"});
    const std::string decal_fields = " Decal_type Decal_text Decal_blend Decal_sort_layer Decal_shader";
    Add(&script, Pick("sign"));
    Add(&script, {"comps sign " + CommonAndPanels() + decal_fields});
    // A blend mode no stage file can give.
    Add(&script, {"set-blend sign 9"});
    Add(&script, Pick("lamp"));
    Add(&script, Pick("sign"));
    Add(&script, {"wait 4", "log sign_9", "comps sign_9 Decal_blend"});
    const std::string camera_fields =
        " Camera_fov Camera_view_height Camera_near_z Camera_far_z Camera_projection_type Camera_Preview";
    Add(&script, Pick("cam_across"));
    Add(&script, {"wait 6", "comps cam_across " + CommonAndPanels() + camera_fields, "details cam_across"});
    Add(&script, Pick("cam_edge"));
    Add(&script, {"wait 6", "comps cam_edge " + CommonAndPanels() + camera_fields, "details cam_edge"});
    // A click in the stage view selects and inspects too.
    Add(&script, {"click-object lamp", "wait 6", "details clicked", "comps clicked " + CommonAndPanels()});
    // The right button empties the selection.
    Add(&script, {"press-ground 600,60 right", "wait 2", "release right", "wait 6", "comps none " + CommonAndPanels(),
                  "details none"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, InspectStage());
    show_log.log = run.log;

    const std::map<std::string, std::string> kind_panel = {
        {"lamp", "LightProperties"},      {"spot", "LightProperties"},
        {"baked", "LightProperties"},     {"cylinder", "MarkerProperties"},
        {"box", "MarkerProperties"},      {"crate", "ActorProperties"},
        {"hum", "SoundSourceProperties"}, {"smoke", "ParticleEmitterProperties"},
        {"sign", "DecalProperties"},      {"cam_across", "CameraProperties"},
        {"cam_edge", "CameraProperties"}};
    const std::map<std::string, std::string> type_name = {
        {"lamp", "LIGHT"}, {"spot", "LIGHT"},        {"baked", "LIGHT"},      {"cylinder", "MARKER"},
        {"box", "MARKER"}, {"crate", "ACTOR"},       {"hum", "SOUND_SOURCE"}, {"smoke", "PARTICLE_EMITTER"},
        {"sign", "DECAL"}, {"cam_across", "CAMERA"}, {"cam_edge", "CAMERA"}};
    const std::map<std::string, int> puid = {{"lamp", 1}, {"spot", 2},        {"baked", 3},    {"cylinder", 5},
                                             {"box", 6},  {"crate", 7},       {"hum", 8},      {"smoke", 10},
                                             {"sign", 9}, {"cam_across", 11}, {"cam_edge", 12}};
    for (const auto& entry : kind_panel) {
        const std::string& label = entry.first;
        SCOPED_TRACE(label);
        EXPECT_EQ(std::vector<std::string>{entry.second}, ShownKindPanels(run, label));
        EXPECT_EQ(1, ReadComp(run, label, "StageObjectProperties").own);
        EXPECT_EQ(0, ReadComp(run, label, "StageObjectMultiple").own);
        EXPECT_EQ(label, Text(run, label, "StageObject_id"));
        EXPECT_EQ(type_name.at(label), Text(run, label, "StageObject_type"));
        // Every object of a single-chunk stage is in chunk 0; its global box is off.
        EXPECT_EQ("PUID #" + std::to_string(puid.at(label)) + " (chunk 0)", Text(run, label, "StageObject_reference"));
        EXPECT_EQ(0, ReadComp(run, label, "StageObject_global").active);
        EXPECT_EQ("", Text(run, label, "StageObject_parent"));
        EXPECT_EQ("(NO TAGS)", Text(run, label, "StageObject_tags"));
        EXPECT_EQ("Edit Key Values.. (0)", Text(run, label, "StageObject_KeyValues"));
        EXPECT_EQ("1.00", Text(run, label, "StageObject_scale"));
    }

    // The stage-wide fields: no fog, the ambient light.
    EXPECT_EQ("(fog disabled)", Text(run, "stage", "StageFogParameters"));
    EXPECT_EQ("0.60", Text(run, "stage", "AmbientColorValue_r"));
    EXPECT_EQ("0.70", Text(run, "stage", "AmbientColorValue_b"));

    // Lights: the type, the shadow method's three lines with the current one selected, and the
    // shadow-map fields only for SHADOW_MAP.
    const std::string methods = "NO_SHADOWS=NO SHADOWS;VERTEX_BAKED=VERTEX BAKED;SHADOW_MAP=SHADOW MAP";
    EXPECT_EQ("POINT", Text(run, "lamp", "Light_type"));
    EXPECT_EQ("200", Text(run, "lamp", "Light_radius"));
    EXPECT_EQ("0|" + methods, Lines(run, "lamp", "Light_shadow_method"));
    EXPECT_EQ(0, ReadComp(run, "lamp", "panel_light_shadow_map_parms").own);
    EXPECT_EQ("(none)", Text(run, "lamp", "Light_bm_projection"));
    EXPECT_EQ("0|POINT=POINT", Lines(run, "lamp", "Light_type_dropdown"));
    EXPECT_EQ("SPOT", Text(run, "spot", "Light_type"));
    EXPECT_EQ("2|" + methods, Lines(run, "spot", "Light_shadow_method"));
    EXPECT_EQ(1, ReadComp(run, "spot", "panel_light_shadow_map_parms").own);
    EXPECT_EQ("1024", Text(run, "spot", "Light_shadow_map_size"));
    EXPECT_EQ("0.5", Text(run, "spot", "Light_shadow_intensity"));
    EXPECT_EQ("2", Text(run, "spot", "Light_shadow_softness"));
    EXPECT_EQ("2.00", Text(run, "spot", "Light_intensity"));
    EXPECT_EQ("300", Text(run, "spot", "Light_radius"));
    EXPECT_EQ("0.50", Text(run, "spot", "Light_colorvalue_g"));
    EXPECT_EQ("1|" + methods, Lines(run, "baked", "Light_shadow_method"));
    EXPECT_EQ(0, ReadComp(run, "baked", "panel_light_shadow_map_parms").own);

    // Markers: a cylinder shows its radius (truncated) and height; a box (a MESH collider) its
    // three extents without the radius.
    EXPECT_EQ("door", Text(run, "cylinder", "Marker_type"));
    EXPECT_EQ("CYLINDER", Text(run, "cylinder", "Marker_collider_type"));
    EXPECT_EQ(1, ReadComp(run, "cylinder", "Marker_radius").own);
    EXPECT_EQ("25", Text(run, "cylinder", "Marker_radius"));
    EXPECT_EQ(1, ReadComp(run, "cylinder", "Marker_size_z").own);
    EXPECT_EQ("40", Text(run, "cylinder", "Marker_size_z"));
    EXPECT_EQ(0, ReadComp(run, "cylinder", "Marker_size_x").own);
    EXPECT_EQ(0, ReadComp(run, "cylinder", "Marker_size_y").own);
    EXPECT_EQ("(none)", Text(run, "cylinder", "Marker_script"));
    EXPECT_EQ("", Text(run, "box", "Marker_type"));
    EXPECT_EQ("MESH", Text(run, "box", "Marker_collider_type"));
    EXPECT_EQ(0, ReadComp(run, "box", "Marker_radius").own);
    for (const char* size : {"Marker_size_x", "Marker_size_y", "Marker_size_z"}) {
        EXPECT_EQ(1, ReadComp(run, "box", size).own) << size;
    }
    EXPECT_EQ("40", Text(run, "box", "Marker_size_x"));
    EXPECT_EQ("20", Text(run, "box", "Marker_size_y"));
    EXPECT_EQ("30", Text(run, "box", "Marker_size_z"));

    // The actor's type without "actors/" and ".xml"; no interactions.
    EXPECT_EQ("props/cube", Text(run, "crate", "Actor_type"));
    EXPECT_EQ("Interactions...", Text(run, "crate", "Actor_Interactions"));

    // The sound source's scape and trigger flags; the emitter's effect and numbers.
    EXPECT_EQ("sound-scapes/test-arena-hum.xml", Text(run, "hum", "SetSoundSourceSoundScape"));
    EXPECT_EQ("0", Item(run, "hum", "check SoundSource_trigger_playing_once_per_level"));
    EXPECT_EQ("0", Item(run, "hum", "check SoundSource_trigger_on_game_start"));
    EXPECT_EQ("1", Item(run, "hum", "check SoundSource_trigger_on_enter_radius"));
    EXPECT_EQ("1", Item(run, "hum", "check SoundSource_trigger_end_on_leave_radius"));
    EXPECT_EQ("effects/chimney-smoke.xml", Text(run, "smoke", "SetParticleEmitterEffect"));
    EXPECT_EQ("0.40", Text(run, "smoke", "ParticleEmitter_emit_interval"));
    EXPECT_EQ("-1", Text(run, "smoke", "ParticleEmitter_number_of_times_to_emit"));
    EXPECT_EQ("0.70", Text(run, "smoke", "ParticleEmitter_particle_spawn_alpha"));

    // The text decal: blend NULL offers eight lines without "NULL" and selects the first,
    // quietly; a mode of 9 raises the popup once and selects NORMAL.
    const std::string blends =
        "NORMAL=NORMAL;ADDITIVE=ADDITIVE;REPLACE=REPLACE;SUBTRACTIVE=SUBTRACTIVE;MULTIPLY=MULTIPLY;"
        "MULTIPLY_2X=MULTIPLY_2X;MULTIPLY_ADD=MULTIPLY_ADD;MIX_ADD=MIX_ADD";
    EXPECT_EQ("signpost-text", Text(run, "sign", "Decal_type"));
    EXPECT_EQ("Keep out", Text(run, "sign", "Decal_text"));
    EXPECT_EQ("0|" + blends, Lines(run, "sign", "Decal_blend"));
    EXPECT_EQ("1|0=BACK;1=MIDDLE;2=FORE", Lines(run, "sign", "Decal_sort_layer"));
    EXPECT_EQ(0u, Text(run, "sign", "Decal_shader").find("Shader:\\n"));
    EXPECT_EQ("0|" + blends, Lines(run, "sign_9", "Decal_blend"));
    EXPECT_LE(1, run.Count("DR_BlendModeToString: unknown blend mode 9"));
    EXPECT_EQ(0, run.Count("unknown blend mode 0"));

    // The cameras: the field of view in degrees, the projection's two lines.
    EXPECT_EQ("30", Text(run, "cam_across", "Camera_fov"));
    EXPECT_EQ("10", Text(run, "cam_across", "Camera_near_z"));
    EXPECT_EQ("3000", Text(run, "cam_across", "Camera_far_z"));
    EXPECT_EQ("0|PERSPECTIVE=PERSPECTIVE;ORTHOGONAL=ORTHOGONAL", Lines(run, "cam_across", "Camera_projection_type"));
    EXPECT_EQ("1|PERSPECTIVE=PERSPECTIVE;ORTHOGONAL=ORTHOGONAL", Lines(run, "cam_edge", "Camera_projection_type"));
    EXPECT_EQ("200", Text(run, "cam_edge", "Camera_view_height"));
    EXPECT_EQ(11u, Inspected(run, "cam_across"));
    EXPECT_EQ(12u, Inspected(run, "cam_edge"));

    EXPECT_EQ(1u, Inspected(run, "clicked"));
    EXPECT_EQ(1, ReadComp(run, "clicked", "StageObjectProperties").own);
    EXPECT_EQ(std::vector<std::string>{"LightProperties"}, ShownKindPanels(run, "clicked"));

    // Nothing inspected: the multiple panel, the kind panels as the last inspection left them.
    EXPECT_EQ(0u, Inspected(run, "none"));
    EXPECT_EQ(0, ReadComp(run, "none", "StageObjectProperties").own);
    EXPECT_EQ(1, ReadComp(run, "none", "StageObjectMultiple").own);
    EXPECT_EQ(std::vector<std::string>{"LightProperties"}, ShownKindPanels(run, "none"));
}

// The camera preview draws the selected camera's view.
TEST_F(StageEditorInspectRunTest, TheCameraPreviewShowsTheSelectedCamerasView) {
    std::vector<std::string> script = EditorUp();
    Picker Pick;
    Add(&script, Pick("cam_across"));
    Add(&script, {"wait 6", "pixels cam_across Camera_Preview", "wait 2"});
    Add(&script, Pick("cam_edge"));
    Add(&script, {"wait 6", "pixels cam_edge Camera_Preview", "wait 2"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, InspectStage());
    show_log.log = run.log;

    // The preview draws each camera's own view: the camera across the crate sees the lit crate,
    // the one along the empty edge sees another picture.
    float across[3] = {0, 0, 0}, edge[3] = {0, 0, 0}, across_spread = 0, edge_spread = 0;
    long across_count = 0, edge_count = 0;
    ASSERT_EQ(5, sscanf(Item(run, "cam_across", "pixels Camera_Preview").c_str(), "%ld mean %f,%f,%f spread %f",
                        &across_count, &across[0], &across[1], &across[2], &across_spread));
    ASSERT_EQ(5, sscanf(Item(run, "cam_edge", "pixels Camera_Preview").c_str(), "%ld mean %f,%f,%f spread %f",
                        &edge_count, &edge[0], &edge[1], &edge[2], &edge_spread));
    EXPECT_GT(across_count, 1000);
    EXPECT_GT(across_spread, 2.0f);
    const float difference =
        std::fabs(across[0] - edge[0]) + std::fabs(across[1] - edge[1]) + std::fabs(across[2] - edge[2]);
    EXPECT_GT(difference + std::fabs(across_spread - edge_spread), 6.0f);
}

// ---- Editing. ----

// An edit reaches the object as its edit box loses the focus: the scale, the shadow map size and
// the camera's lens are clamped and the fields show the stored values; a blank marker type
// clears it; of the two scripts the code editor returns only the enter script is trimmed; one
// undo takes back the last edit alone.
TEST_F(StageEditorInspectRunTest, EditBoxesApplyOnFocusLossWithTheClampsAndOneUndoStepEach) {
    std::vector<std::string> script = EditorUp();
    Picker Pick;
    Add(&script, Pick("crate"));
    Add(&script, TypeInto("StageObject_scale", "0", "StageObject_position_x"));
    Add(&script, {"details scale_0", "comps scale_0 StageObject_scale", "log scale_0"});
    Add(&script, TypeInto("StageObject_scale", "250000", "StageObject_position_x"));
    Add(&script, {"details scale_big", "comps scale_big StageObject_scale", "log scale_big"});
    // The focus leaves the edit boxes for the ground (which empties the selection), and the
    // undo takes back the second edit only.
    Add(&script, {"press-ground 600,60", "wait 2", "release", "wait 4"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"wait 4", "details undone", "log undone"});
    // The spot's shadow map: 1000 is lowered to 512, 1024 stays.
    Add(&script, Pick("spot"));
    Add(&script, ScrollInspector(-6));
    Add(&script, TypeInto("Light_shadow_map_size", "1000", "Light_shadow_intensity"));
    Add(&script, {"details map_1000", "comps map_1000 Light_shadow_map_size"});
    Add(&script, TypeInto("Light_shadow_map_size", "1024", "Light_shadow_intensity"));
    Add(&script, {"details map_1024"});
    // The camera's lens: 200 degrees become 170, 1 becomes 5; the far distance at most 1000000,
    // the near one at least 0.1.
    Add(&script, Pick("cam_across"));
    Add(&script, ScrollInspector(6));
    Add(&script, TypeInto("Camera_fov", "200", "Camera_near_z"));
    Add(&script, {"details fov_200", "comps fov_200 Camera_fov"});
    Add(&script, TypeInto("Camera_fov", "1", "Camera_near_z"));
    Add(&script, {"details fov_1"});
    Add(&script, TypeInto("Camera_far_z", "5000000", "Camera_view_height"));
    Add(&script, TypeInto("Camera_near_z", "0", "Camera_fov"));
    Add(&script, {"details lens"});
    // A marker type of three blanks clears the type; the scripts come back from the code editor.
    Add(&script, Pick("cylinder"));
    Add(&script, {"click-comp Marker_type", "wait 3", "type \\s\\s\\s", "wait 2", "comps typed Marker_type",
                  "click-comp Marker_size_z", "wait 4"});
    Add(&script, {"details blank_type", "comps blank_type Marker_type"});
    Add(&script,
        {"message StageEditor Marker_script_to_run_on_actor_enter \\s\\sreturn;\\s\\s", "wait 3",
         "message StageEditor Marker_script_to_run_on_actor_leave \\s\\sreturn;\\s\\s", "wait 3", "details scripts"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, InspectStage());
    show_log.log = run.log;

    // A scale of 0 is stored as 0.01, which the field then shows; 250000 as 100000.
    EXPECT_FLOAT_EQ(0.01f, FieldNumber(run, "scale_0", "crate", "scale"));
    EXPECT_EQ("0.01", Text(run, "scale_0", "StageObject_scale"));
    EXPECT_FLOAT_EQ(100000.0f, FieldNumber(run, "scale_big", "crate", "scale"));
    EXPECT_EQ("100000.00", Text(run, "scale_big", "StageObject_scale"));
    // Each edit is one undo step: one undo leaves the first edit.
    const EditorState scale_0 = ReadEditor(run, "scale_0"), scale_big = ReadEditor(run, "scale_big");
    EXPECT_EQ(scale_0.undo_index + 1, scale_big.undo_index);
    EXPECT_EQ(scale_0.undo_index, ReadEditor(run, "undone").undo_index);
    EXPECT_FLOAT_EQ(0.01f, FieldNumber(run, "undone", "crate", "scale"));

    EXPECT_EQ("512", Field(run, "map_1000", "spot", "shadow_map_size"));
    EXPECT_EQ("512", Text(run, "map_1000", "Light_shadow_map_size"));
    EXPECT_EQ("1024", Field(run, "map_1024", "spot", "shadow_map_size"));

    EXPECT_NEAR(2.9670596f, FieldNumber(run, "fov_200", "cam_across", "fov"), 1e-4f);
    EXPECT_EQ("170", Text(run, "fov_200", "Camera_fov"));
    EXPECT_NEAR(0.0872665f, FieldNumber(run, "fov_1", "cam_across", "fov"), 1e-4f);
    EXPECT_FLOAT_EQ(1000000.0f, FieldNumber(run, "lens", "cam_across", "far"));
    // A near distance of 0 is raised to the inspector's 0.1 and then to the camera's own least
    // near distance of 1 as its projection is computed again.
    EXPECT_FLOAT_EQ(1.0f, FieldNumber(run, "lens", "cam_across", "near"));

    EXPECT_EQ("", Field(run, "blank_type", "cylinder", "marker_type"));
    EXPECT_EQ("", Text(run, "blank_type", "Marker_type"));
    EXPECT_EQ("return;", Field(run, "scripts", "cylinder", "enter"));
    EXPECT_EQ("  return;  ", Field(run, "scripts", "cylinder", "leave"));
}

// ---- The PUID prompt and the pickers. ----

// The PUID goes through the text prompt: another object's PUID (or the object's own) brings
// the popup and changes nothing, 0 and no answer change nothing, a free one is taken. The
// pickers' replies: a sound scape, an effect and none, a projection bitmap and its removal,
// the collider switches between a cylinder and a box with the sizes they had; one undo takes
// back the last reply alone.
TEST_F(StageEditorInspectRunTest, ThePuidPromptAndThePickersRepliesChangeTheInspectedObject) {
    std::vector<std::string> script = EditorUp();
    Picker Pick;
    Add(&script, Pick("lamp"));
    Add(&script, {"answer 2", "click-comp StageObject_reference", "wait 4"});
    Add(&script, ClosePopup("taken"));
    Add(&script, {"details taken"});
    Add(&script, {"answer 1", "click-comp StageObject_reference", "wait 4"});
    Add(&script, ClosePopup("own"));
    Add(&script, {"answer 0", "click-comp StageObject_reference", "wait 4", "log zero", "details zero"});
    // No answer waits: the text entry comes up and is cancelled.
    Add(&script, {"click-comp StageObject_reference", "wait-top EditorPopup", "wait 4", "click-comp Button_1",
                  "wait-top StageEditor", "wait 14", "log cancelled", "details cancelled"});
    Add(&script, {"answer 15", "click-comp StageObject_reference", "wait 4", "log free", "details free",
                  "comps free StageObject_reference"});
    // The sound scape's picker, answered; the undo takes back the reply, not the PUID.
    Add(&script, Pick("hum"));
    Add(&script,
        {"click-comp SetSoundSourceSoundScape", "wait 3", "log scape_picker", "pick-file sound-scapes/figure-steps.xml",
         "wait 4", "details scape", "comps scape SetSoundSourceSoundScape", "log scape"});
    Add(&script, {"press-ground 600,60", "wait 2", "release", "wait 4"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"wait 4", "details scape_undone", "log scape_undone"});
    // The emitter's effect, then none.
    Add(&script, Pick("smoke"));
    Add(&script, {"click-comp SetParticleEmitterEffect", "wait 3", "pick-file effects/green-bubbling.xml", "wait 4",
                  "details effect", "click-comp SetParticleEmitterEffect", "wait 3", "pick-file", "wait 4",
                  "details no_effect"});
    // The spot's projection bitmap, then none.
    Add(&script, Pick("spot"));
    Add(&script, {"click-comp Light_bm_projection", "wait 3", "log bitmap_picker", "pick-file lights/light-white.png",
                  "wait 4", "details bitmap", "comps bitmap Light_bm_projection", "click-comp Light_bm_projection",
                  "wait 3", "pick-file", "wait 4", "details no_bitmap"});
    // The value selector's replies for the colliders.
    Add(&script, Pick("box"));
    Add(&script, {"message StageEditor Marker_collider_type CYLINDER", "wait 4", "details box_cylinder",
                  "comps box_cylinder Marker_collider_type Marker_radius Marker_size_z"});
    Add(&script, Pick("cylinder"));
    Add(&script, {"message StageEditor Marker_collider_type BOX", "wait 4", "details cylinder_box",
                  "message StageEditor Marker_collider_type SPHERE", "wait 4", "details cylinder_sphere"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, InspectStage());
    show_log.log = run.log;

    // Taken PUIDs: the popup names the object, the lamp keeps its PUID.
    const std::string taken = Item(run, "taken", "popup");
    EXPECT_EQ(0u, taken.find("PUID Already In Use|Enter a unique value. 2 is used by '")) << taken;
    EXPECT_NE(std::string::npos, taken.find("spot")) << taken;
    EXPECT_EQ("1", Field(run, "taken", "lamp", "puid"));
    EXPECT_EQ(0u, Item(run, "own", "popup").find("PUID Already In Use|Enter a unique value. 1 is used by '"));
    // 0 and no answer: no popup, nothing changed.
    EXPECT_EQ("StageEditor", Item(run, "zero", "top"));
    EXPECT_EQ("1", Field(run, "zero", "lamp", "puid"));
    EXPECT_EQ("StageEditor", Item(run, "cancelled", "top"));
    EXPECT_EQ("1", Field(run, "cancelled", "lamp", "puid"));
    // A free PUID is taken and shown.
    EXPECT_EQ("StageEditor", Item(run, "free", "top"));
    EXPECT_EQ("15", Field(run, "free", "lamp", "puid"));
    EXPECT_EQ("PUID #15 (chunk 0)", Text(run, "free", "StageObject_reference"));

    // The sound scape picker and its reply; the undo takes back the reply alone.
    EXPECT_EQ("shown|sound-scapes|*.xml|SetSoundSourceSoundScape", Item(run, "scape_picker", "picker"));
    EXPECT_EQ("sound-scapes/figure-steps.xml", Field(run, "scape", "hum", "sound_scape"));
    EXPECT_EQ("sound-scapes/figure-steps.xml", Text(run, "scape", "SetSoundSourceSoundScape"));
    EXPECT_EQ(ReadEditor(run, "scape").undo_index - 1, ReadEditor(run, "scape_undone").undo_index);
    EXPECT_EQ("sound-scapes/test-arena-hum.xml", Field(run, "scape_undone", "hum", "sound_scape"));
    EXPECT_EQ("15", Field(run, "scape_undone", "lamp", "puid"));

    EXPECT_EQ("effects/green-bubbling.xml", Field(run, "effect", "smoke", "effect"));
    EXPECT_EQ("(none)", Field(run, "no_effect", "smoke", "effect"));

    EXPECT_EQ("shown||*.png;*.jpg|Light_bm_projection", Item(run, "bitmap_picker", "picker"));
    EXPECT_EQ("lights/light-white.png", Field(run, "bitmap", "spot", "projection"));
    EXPECT_EQ("lights/light-white.png", Text(run, "bitmap", "Light_bm_projection"));
    EXPECT_EQ("(none)", Field(run, "no_bitmap", "spot", "projection"));

    // The box (40 x 20 x 30) as a cylinder: half its x-y diagonal as radius, its height kept.
    EXPECT_EQ("3", Field(run, "box_cylinder", "box", "collider"));
    EXPECT_NEAR(std::sqrt(40.0f * 40.0f + 20.0f * 20.0f) / 2.0f, FieldNumber(run, "box_cylinder", "box", "radius"),
                0.01f);
    EXPECT_NEAR(30.0f, FieldNumber(run, "box_cylinder", "box", "height"), 0.01f);
    EXPECT_EQ("CYLINDER", Text(run, "box_cylinder", "Marker_collider_type"));
    EXPECT_EQ("22", Text(run, "box_cylinder", "Marker_radius"));
    EXPECT_EQ("30", Text(run, "box_cylinder", "Marker_size_z"));
    // The cylinder (radius 25.7, height 40) as a box of its bounds' extents.
    EXPECT_EQ("4", Field(run, "cylinder_box", "cylinder", "collider"));
    EXPECT_EQ("51.40,51.40,40.00", Field(run, "cylinder_box", "cylinder", "size"));
    // Any other value changes nothing.
    EXPECT_EQ("4", Field(run, "cylinder_sphere", "cylinder", "collider"));
    EXPECT_EQ("51.40,51.40,40.00", Field(run, "cylinder_sphere", "cylinder", "size"));
}

// ---- The validator and focus requests. ----

// The editor camera's target, read back as "x,y,z".
std::string Target(const ChildRun& run, const std::string& label) {
    const std::string camera = Item(run, label, "camera");
    const size_t at = camera.find("target ");
    return at == std::string::npos ? "(missing)" : camera.substr(at + 7);
}

// The validator steps through the issues both ways round, views each from above and selects
// its object, also one that only exists again after an undo; closing removes the current issue,
// a long press all of them. A focus request with only a PUID looks at the stage's origin from
// 1500 above and inspects the object.
TEST_F(StageEditorInspectRunTest, TheValidatorWrapsClosesAndSelectsAndAFocusRequestInspects) {
    std::vector<std::string> script = EditorUp();
    Picker Pick;
    // The crate goes; its issue then has no object until the undo brings it back.
    Add(&script, Pick("crate"));
    Add(&script, Keys("Delete"));
    Add(&script, {"add-issue 120,120,0 1 The\\slamp", "add-issue 360,240,0 6 The\\sbox",
                  "add-issue 210,570,0 7 The\\scrate", "wait 4"});
    auto read = [](const std::string& label) {
        return std::vector<std::string>{"wait 4", "log " + label,
                                        "comps " + label + " panel_validation Validator_Title Validator_Desc"};
    };
    Add(&script, read("first"));
    Add(&script, {"click-comp Validator_Prev", "wait 20"});
    Add(&script, read("wrapped_back"));
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, read("crate_back"));
    Add(&script, {"click-comp Validator_Next"});
    Add(&script, read("wrapped_on"));
    Add(&script, {"click-comp Validator_Next", "click-comp Validator_CloseIssue"});
    Add(&script, read("closed_box"));
    Add(&script, {"click-comp Validator_CloseIssue"});
    Add(&script, read("closed_last"));
    Add(&script, {"click-comp Validator_Next", "click-comp Validator_Next"});
    Add(&script, read("one_left"));
    Add(&script, {"add-issue 0,0,0 0 Another", "wait 2", "hold-comp Validator_CloseIssue 1.5"});
    Add(&script, read("all_closed"));
    // The focus request.
    Add(&script, {"press-ground 600,60 right", "wait 2", "release right", "wait 4", "focus-request so_puid=6", "wait 6",
                  "log focused", "details focused", "wait 40", "log focused_later", "details focused_later"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, InspectStage());
    show_log.log = run.log;

    // The first issue is shown and its object selected at once.
    EXPECT_EQ(1, ReadComp(run, "first", "panel_validation").own);
    EXPECT_EQ("Issue 1/3: (120, 120, 0)", Text(run, "first", "Validator_Title"));
    EXPECT_EQ("The lamp", Text(run, "first", "Validator_Desc"));
    EXPECT_EQ(std::vector<std::string>{"lamp"}, SelectedIds(ReadObjects(run, "first")));
    // Prev on the first goes to the last: the crate is gone, so nothing more is selected; the
    // view is 1500 above the issue, looking down.
    EXPECT_EQ("Issue 3/3: (210, 570, 0)", Text(run, "wrapped_back", "Validator_Title"));
    EXPECT_EQ("210.0,570.0,-1500.0", Target(run, "wrapped_back"));
    for (const ObjectLine& object : ReadObjects(run, "wrapped_back")) EXPECT_NE("crate", object.id);
    // Once the undo brings the crate back, the issue's object is selected.
    EXPECT_EQ(std::vector<std::string>{"crate"}, SelectedIds(ReadObjects(run, "crate_back")));
    // Next on the last goes to the first.
    EXPECT_EQ("Issue 1/3: (120, 120, 0)", Text(run, "wrapped_on", "Validator_Title"));
    EXPECT_EQ(std::vector<std::string>{"lamp"}, SelectedIds(ReadObjects(run, "wrapped_on")));
    // Closing the second leaves the third in its place; closing the last of two leaves the
    // current issue on the new last one.
    EXPECT_EQ("Issue 2/2: (210, 570, 0)", Text(run, "closed_box", "Validator_Title"));
    EXPECT_EQ("Issue 1/1: (120, 120, 0)", Text(run, "closed_last", "Validator_Title"));
    EXPECT_EQ("Issue 1/1: (120, 120, 0)", Text(run, "one_left", "Validator_Title"));
    EXPECT_EQ(0, ReadComp(run, "all_closed", "panel_validation").own);

    // The focus request: the origin from 1500 above, the box inspected on the Inspect tab.
    EXPECT_EQ("0.0,0.0,-1500.0", Target(run, "focused"));
    EXPECT_EQ(std::vector<std::string>{"box"}, SelectedIds(ReadObjects(run, "focused")));
    EXPECT_EQ(6u, Inspected(run, "focused"));
    EXPECT_EQ("Inspect", ReadEditor(run, "focused").tab);
    EXPECT_EQ(1, ReadEditor(run, "focused").panel);
    // Consumed once: the view is not pulled back later.
    EXPECT_EQ(6u, Inspected(run, "focused_later"));
}

// ---- A multichunk stage. ----

// The chunk stage's loaded chunks, by index, read back under the label.
std::vector<int> LoadedChunks(const ChildRun& run, const std::string& label) {
    std::vector<int> loaded;
    for (int i = 0; i < 4; i++) {
        int is_loaded = 0;
        if (sscanf(Item(run, label, "chunk " + std::to_string(i)).c_str(), "state=%*d loaded=%d", &is_loaded) == 1 &&
            is_loaded) {
            loaded.push_back(i);
        }
    }
    return loaded;
}

unsigned ChunkDirty(const ChildRun& run, const std::string& label, int chunk) {
    unsigned dirty = 0;
    sscanf(Item(run, label, "chunk " + std::to_string(chunk)).c_str(), "state=%*d loaded=%*d dirty=%u", &dirty);
    return dirty;
}

// How often the on-screen console showed the text up to the read-back.
int ConsoleCount(const ChildRun& run, const std::string& label, const std::string& text) {
    for (const std::string& line : Items(run, label, "console")) {
        const size_t bar = line.find('|');
        if (bar != std::string::npos && line.substr(bar + 1) == text) return atoi(line.c_str());
    }
    return 0;
}

// The frames read back one by one once the camera is sent far above.
constexpr int kFarFrames = 60;

// On a stage of 2 x 2 chunks: the global box is enabled; an object with a parent keeps its
// global flag with a warning on every apply; a move marks the chunk of the moved object alone;
// seen from far above, the chunks without modified objects go one a frame and the modified one
// stays; clearing the global flag of an object over a released chunk is refused with a warning.
TEST_F(StageEditorInspectRunTest, OnAMultichunkStageGlobalWarningsMarksAndFarChunks) {
    // The stage's own file with a global marker that has the players' marker as its parent.
    const std::string index_path = "stages/editor/editor-chunks/index.xml";
    std::string index = ReadFile(BuildDirectory() / "res" / index_path);
    const std::string markers = "<array id=\"MARKER\">\n";
    ASSERT_NE(std::string::npos, index.find(markers));
    index.insert(index.find(markers) + markers.size(),
                 " <node id=\"child_marker\" puid=\"7\" parent=\"1\" x=\"30.000\" y=\"0.000\" />\n");
    const std::string next = "<node id=\"next_puid\" value=\"7\" />";
    ASSERT_NE(std::string::npos, index.find(next));
    index.replace(index.find(next), next.size(), "<node id=\"next_puid\" value=\"8\" />");
    RunOptions options;
    options.stage = "stages/editor/editor-chunks/index.xml";
    options.files = {{index_path, index}};

    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"keys N", "wait-until settled 16", "details start"});
    Picker Pick;
    Add(&script, Pick("child_marker"));
    Add(&script, {"comps child StageObject_global", "details child"});
    Add(&script, TypeInto("StageObject_scale", "2", "StageObject_position_x"));
    Add(&script, {"wait 10"});
    Add(&script, TypeInto("StageObject_scale", "3", "StageObject_position_x"));
    Add(&script, {"details child_applied"});
    Add(&script, Pick("lamp_ne"));
    Add(&script, TypeInto("StageObject_position_z", "-150", "StageObject_position_x"));
    Add(&script, {"details moved"});
    // Far above: the release starts once the camera is more than 8000 away from the ground.
    Add(&script, {"focus-request pos=-6000,-6000,-9000 so_puid=1"});
    for (int i = 0; i < kFarFrames; i++) Add(&script, {"details far_" + std::to_string(i), "wait 1"});
    Add(&script, {"wait 20", "details far", "log far"});
    Add(&script, {"click-comp StageObject_global", "wait 6", "details unglobal", "comps unglobal StageObject_global"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script, options);
    show_log.log = run.log;

    EXPECT_EQ(1, ReadComp(run, "child", "StageObject_global").active);
    EXPECT_EQ("1", Field(run, "child", "child_marker", "parent"));
    // Each apply warns; the flag stays.
    EXPECT_LE(2, ConsoleCount(run, "child_applied", "Can't change global setting for object #7 as it has parent."));
    EXPECT_EQ(Field(run, "child", "child_marker", "global"), Field(run, "child_applied", "child_marker", "global"));
    EXPECT_FLOAT_EQ(3.0f, FieldNumber(run, "child_applied", "child_marker", "scale"));
    // The move marked the lamp's chunk (1) and no other.
    EXPECT_EQ(0u, ChunkDirty(run, "start", 1) & 2u);
    EXPECT_EQ(2u, ChunkDirty(run, "moved", 1) & 2u);
    for (int chunk : {0, 2, 3}) EXPECT_EQ(0u, ChunkDirty(run, "moved", chunk) & 2u) << chunk;

    // Far above: never more than one chunk goes in a frame, and the modified one stays.
    size_t previous = LoadedChunks(run, "moved").size();
    EXPECT_EQ(4u, previous);
    std::vector<size_t> counts;
    for (int i = 0; i < kFarFrames; i++) {
        const std::vector<int> loaded = LoadedChunks(run, "far_" + std::to_string(i));
        EXPECT_LE(previous, loaded.size() + 1) << i;
        EXPECT_NE(loaded.end(), std::find(loaded.begin(), loaded.end(), 1)) << i;
        previous = loaded.size();
        counts.push_back(loaded.size());
    }
    // Every count from four down to one was seen on the way.
    for (size_t count : {4u, 3u, 2u, 1u}) {
        EXPECT_NE(counts.end(), std::find(counts.begin(), counts.end(), count)) << count;
    }
    const std::vector<int> far = LoadedChunks(run, "far");
    EXPECT_EQ(std::vector<int>{1}, far);
    // The players' marker stands over a released chunk: its global flag cannot be cleared.
    const std::string not_loaded = "Can't change global setting for object #1 because the chunk is not loaded yet.";
    EXPECT_EQ(0, ConsoleCount(run, "far", not_loaded));
    EXPECT_LE(1, ConsoleCount(run, "unglobal", not_loaded));
    EXPECT_EQ("1", Field(run, "unglobal", "player_marker_0", "global"));
}

}  // namespace
