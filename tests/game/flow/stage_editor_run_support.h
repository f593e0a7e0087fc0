// What the whole-program runs of the stage editor share: the editor bench (tests/support)
// playing a small hand-made stage; the stage editor's building blocks of the scripts; and the
// readers of the stage editor's read-back lines.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/editor_bench.h"

namespace stage_editor_run {

using namespace editor_bench;
namespace fs = std::filesystem;

// A 16 x 16 stage: three point lights (two of one colour), the players' marker, a door marker
// and a crate (a cube).
constexpr char kStage[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
    " <node id=\"cells_width\" value=\"16\" />\n <node id=\"cells_height\" value=\"16\" />\n"
    " <node id=\"ambient_light\" r=\"0.60\" g=\"0.60\" b=\"0.70\" />\n <node id=\"name\" value=\"Editor run\" />\n"
    " <node id=\"next_puid\" value=\"7\" />\n <node id=\"key_values\" />\n</array>\n"
    "<array id=\"CELLS\">\n</array>\n"
    "<array id=\"LIGHT\">\n"
    " <node id=\"lamp_a\" puid=\"1\" x=\"300.000\" y=\"300.000\" z=\"-120.000\" type=\"POINT\" radius=\"200\""
    " color_r=\"1.0\" color_g=\"1.0\" color_b=\"1.0\" intensity=\"1.0\" />\n"
    " <node id=\"lamp_b\" puid=\"2\" x=\"600.000\" y=\"300.000\" z=\"-120.000\" type=\"POINT\" radius=\"200\""
    " color_r=\"1.0\" color_g=\"1.0\" color_b=\"1.0\" intensity=\"1.0\" />\n"
    " <node id=\"lamp_red\" puid=\"3\" x=\"300.000\" y=\"600.000\" z=\"-120.000\" type=\"POINT\" radius=\"200\""
    " color_r=\"1.0\" color_g=\"0.0\" color_b=\"0.0\" intensity=\"1.0\" />\n"
    "</array>\n"
    "<array id=\"MARKER\">\n"
    " <node id=\"player_marker_0\" puid=\"4\" x=\"480.000\" y=\"480.000\" />\n"
    " <node id=\"door\" puid=\"5\" x=\"700.000\" y=\"700.000\" />\n"
    "</array>\n"
    "<array id=\"ACTOR\">\n"
    " <node id=\"crate\" puid=\"6\" type=\"actors/props/cube.xml\" x=\"200.000\" y=\"700.000\" />\n"
    "</array>\n"
    "<array id=\"SOUND_SOURCE\">\n</array>\n<array id=\"DECAL\">\n</array>\n"
    "<array id=\"PARTICLE_EMITTER\">\n</array>\n<array id=\"CAMERA\">\n</array>\n</root>\n";

// The ids the stage file gives its objects, in the stage's order (type by type), and the
// stage's own camera, which every stage has.
inline const std::vector<std::string> kStageIds = {"lamp_a", "lamp_b", "lamp_red", "player_marker_0", "door", "crate"};
constexpr char kCameraId[] = "BASE_CAMERA";

// The inspector's 16 x 16 stage: one object of every kind and the cases its panels tell apart.
// Lights: a point lamp, a shadow-mapped spot and a vertex-baked lamp; markers: the players',
// a cylinder (radius 25.7, height 40) and a box (40 x 20 x 30); the crate; a sound source with
// a sound scape; a text decal of blend mode NULL; an emitter; two cameras, a perspective one
// looking across the crate and an orthographic one looking along the empty edge. The objects
// stand in the stage's left half, which the side panel leaves in view. Its cells are added by
// InspectStageText.
constexpr char kInspectStage[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
    " <node id=\"cells_width\" value=\"16\" />\n <node id=\"cells_height\" value=\"16\" />\n"
    " <node id=\"ambient_light\" r=\"0.60\" g=\"0.60\" b=\"0.70\" />\n <node id=\"name\" value=\"Inspector run\" />\n"
    " <node id=\"next_puid\" value=\"20\" />\n <node id=\"key_values\" />\n</array>\n"
    "<array id=\"CELLS\">\n</array>\n"
    "<array id=\"LIGHT\">\n"
    " <node id=\"lamp\" puid=\"1\" x=\"120.000\" y=\"120.000\" z=\"-120.000\" type=\"POINT\" radius=\"200\""
    " color_r=\"1.0\" color_g=\"1.0\" color_b=\"1.0\" intensity=\"1.0\" />\n"
    " <node id=\"spot\" puid=\"2\" x=\"240.000\" y=\"120.000\" z=\"-300.000\" type=\"SPOT\" radius=\"300\""
    " color_r=\"1.0\" color_g=\"0.5\" color_b=\"0.25\" intensity=\"2.0\" shadow_method=\"SHADOW_MAP\""
    " shadow_map_size=\"1024\" shadow_intensity=\"0.5\" shadow_softness=\"2\" />\n"
    " <node id=\"baked\" puid=\"3\" x=\"120.000\" y=\"360.000\" z=\"-120.000\" type=\"POINT\" radius=\"150\""
    " shadow_method=\"VERTEX_BAKED\" />\n"
    "</array>\n"
    "<array id=\"MARKER\">\n"
    " <node id=\"player_marker_0\" puid=\"4\" x=\"480.000\" y=\"480.000\" />\n"
    " <node id=\"cylinder\" puid=\"5\" x=\"240.000\" y=\"360.000\" marker_type=\"door\" collider_type=\"CYLINDER\""
    " radius=\"25.7\" height=\"40\" />\n"
    " <node id=\"box\" puid=\"6\" x=\"360.000\" y=\"240.000\" collider_type=\"BOX\" size_x=\"40\" size_y=\"20\""
    " size_z=\"30\" />\n"
    "</array>\n"
    "<array id=\"ACTOR\">\n"
    " <node id=\"crate\" puid=\"7\" type=\"actors/props/cube.xml\" x=\"210.000\" y=\"570.000\" />\n"
    "</array>\n"
    "<array id=\"SOUND_SOURCE\">\n"
    " <node id=\"hum\" puid=\"8\" x=\"360.000\" y=\"480.000\" z=\"-20.000\""
    " sound_scape=\"sound-scapes/test-arena-hum.xml\" />\n"
    "</array>\n"
    "<array id=\"DECAL\">\n"
    " <node id=\"sign\" puid=\"9\" type=\"signpost-text\" x=\"360.000\" y=\"690.000\" text=\"Keep out\""
    " blend_mode=\"NULL\" />\n"
    "</array>\n"
    "<array id=\"PARTICLE_EMITTER\">\n"
    " <node id=\"smoke\" puid=\"10\" x=\"120.000\" y=\"690.000\" z=\"-60.000\" emit_interval=\"0.40\""
    " effect=\"effects/chimney-smoke.xml\" particle_spawn_alpha=\"0.70\" />\n"
    "</array>\n"
    "<array id=\"CAMERA\">\n"
    " <node id=\"cam_across\" puid=\"11\" x=\"30.000\" y=\"570.000\" z=\"-40.000\" near_z=\"10\" far_z=\"3000\""
    " projection=\"PERSPECTIVE\" aspect_ratio=\"1.778\" fov=\"30\" />\n"
    " <node id=\"cam_edge\" puid=\"12\" x=\"930.000\" y=\"30.000\" z=\"-40.000\" angle_z=\"90\" near_z=\"10\""
    " far_z=\"3000\" projection=\"ORTHOGONAL\" view_height=\"200\" aspect_ratio=\"1.778\" />\n"
    "</array>\n</root>\n";
constexpr char kInspectStagePath[] = "stages/editor-inspect.xml";

// The inspector's stage with grass along its west edge and the crate's row, for the cameras to
// see. The grass is kept small: the ground the software renderer draws is what a run's frames
// cost most.
inline std::string InspectStageText() {
    std::string text = kInspectStage;
    std::string cells;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 8; x++) {
            if (x >= 3 && (y < 8 || y > 10)) continue;
            cells += " <node x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" type=\"grass\" />\n";
        }
    }
    const std::string start = "<array id=\"CELLS\">\n";
    text.insert(text.find(start) + start.size(), cells);
    return text;
}

// ---- The run. ----

// The bench's options, playing the run's own stage unless told another, after the quick fade:
// the runs look at the stage and its editor, not at the fade.
struct RunOptions : BenchOptions {
    RunOptions() {
        stage = "stages/editor-run.xml";
        play_fade_seconds = kQuickFade;
    }
};

// The same in the full-size window.
inline RunOptions FullWindowRun() {
    RunOptions options;
    options.size = kFullWindow;
    return options;
}

// The project's timeline with the fade of the stage editor's own event (ALT+E from the game)
// as quick as the play event's, for the same reason: the runs look at the editor, not at the
// fade, and every frame of it costs the software renderer a whole window.
inline std::string QuickEditorFadeTimeline() {
    std::string text = ReadFile(BuildDirectory() / "res" / "timeline.xml");
    const std::string key = "transition_duration=\"";
    const size_t event = text.find("id=\"StageEditor\"");
    const size_t end = event == std::string::npos ? std::string::npos : text.find("/>", event);
    const size_t at = event == std::string::npos ? std::string::npos : text.find(key, event);
    EXPECT_TRUE(at != std::string::npos && at < end) << "the timeline has no stage editor event with a fade:\n"
                                                     << text;
    if (at == std::string::npos || at > end) return text;
    const size_t start = at + key.size();
    text.replace(start, text.find('"', start) - start, kQuickFade);
    return text;
}

// The bench's run whose main menu plays the stage as soon as it is entered, with the runs' two
// stages written into the res copy and the quick fade into the editor.
inline ChildRun RunScriptIn(const RunDirectory& directory, const std::vector<std::string>& script,
                            const RunOptions& options = RunOptions()) {
    RunOptions with_stages = options;
    with_stages.files.insert(with_stages.files.begin(), {{"stages/editor-run.xml", kStage},
                                                         {kInspectStagePath, InspectStageText()},
                                                         {"timeline.xml", QuickEditorFadeTimeline()}});
    return RunBenchIn(directory, script, with_stages);
}

inline ChildRun RunScript(const std::vector<std::string>& script, const RunOptions& options = RunOptions()) {
    RunDirectory directory;
    return RunScriptIn(directory, script, options);
}

// ---- Building blocks of the scripts. ----

// The stage is up and has run for a moment.
inline std::vector<std::string> GameUp() { return {"wait-top Stage", "wait 10"}; }


// ALT+E from the game: the editor comes up in its RESTART_STAGE mode.
inline std::vector<std::string> EnterEditor() { return {"keys Left Alt+E", "wait-top StageEditor", "wait 4"}; }
// ALT+E in the editor: back to the stage screen.
inline std::vector<std::string> LeaveEditor() { return {"keys Left Alt+E", "wait-top Stage", "wait 10"}; }

// The object list's filter box is clicked, emptied and given the text.
inline std::vector<std::string> SetFilter(const std::string& text, int old_length) {
    std::vector<std::string> lines = {"click-comp ObjectListFilter", "wait 2"};
    for (int i = 0; i < old_length; i++) lines.push_back("keys Backspace");
    lines.push_back("type " + text);
    lines.push_back("wait 4");
    return lines;
}

// ---- Read-backs. ----

// The detail lines of a "details" read-back ("ID: FIELDS", the id empty for an object without
// one) that contain the text.
inline std::vector<std::string> DetailsWith(const ChildRun& run, const std::string& label, const std::string& text) {
    std::vector<std::string> found;
    const std::string key = "Editor host [" + label + "] detail ";
    for (size_t at = run.log.find(key); at != std::string::npos; at = run.log.find(key, at + 1)) {
        const size_t start = at + key.size();
        const size_t end = run.log.find('\n', start);
        const std::string line = run.log.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
}

struct EditorState {
    bool read = false;
    unsigned mode = 99;
    int undo_index = -1, undo_count = -1, selected = -1, panel = -1, in_stack = -1;
    float slide = -1.0f;
    std::string tab;
};

inline EditorState ReadEditor(const ChildRun& run, const std::string& label) {
    EditorState state;
    const std::string text = Item(run, label, "editor");
    char tab[64] = "";
    // The tab comes last: it is empty before the editor's first set-up.
    state.read = sscanf(text.c_str(), "mode=%u undo=%d/%d selected=%d panel=%d slide=%f in_stack=%d tab=%63s",
                        &state.mode, &state.undo_index, &state.undo_count, &state.selected, &state.panel, &state.slide,
                        &state.in_stack, tab) >= 7;
    state.tab = tab;
    return state;
}

struct StageState {
    bool read = false;
    int objects = -1, initialised = -1, game_started = -1, editor_open = -1;
};

inline StageState ReadStage(const ChildRun& run, const std::string& label) {
    StageState state;
    state.read = sscanf(Item(run, label, "stage").c_str(), "objects=%d initialised=%d game_started=%d editor_open=%d",
                        &state.objects, &state.initialised, &state.game_started, &state.editor_open) == 4;
    return state;
}

struct ObjectLine {
    std::string type, id;
    unsigned puid = 0;
    float x = 0.0f, y = 0.0f;
    bool selected = false;
};

inline std::vector<ObjectLine> ReadObjects(const ChildRun& run, const std::string& label) {
    std::vector<ObjectLine> objects;
    for (const std::string& text : Items(run, label, "object")) {
        ObjectLine object;
        char type[32] = "", id[128] = "";
        int used = 0;
        // An object without an id reads ''.
        if (sscanf(text.c_str(), "%31s %u '%127[^']' %f,%f%n", type, &object.puid, id, &object.x, &object.y,
                   &used) < 5 &&
            sscanf(text.c_str(), "%31s %u '' %f,%f%n", type, &object.puid, &object.x, &object.y, &used) < 4) {
            continue;
        }
        object.type = type;
        object.id = id;
        object.selected = text.find(" selected", static_cast<size_t>(used)) != std::string::npos;
        objects.push_back(object);
    }
    return objects;
}

// The objects with ids of the stage file, in the read-back's order.
inline std::vector<std::string> StageIds(const std::vector<ObjectLine>& objects) {
    std::vector<std::string> ids;
    for (const ObjectLine& object : objects) {
        for (const std::string& id : kStageIds) {
            if (object.id == id) ids.push_back(id);
        }
    }
    return ids;
}

inline std::vector<std::string> SelectedIds(const std::vector<ObjectLine>& objects) {
    std::vector<std::string> ids;
    for (const ObjectLine& object : objects) {
        if (object.selected) ids.push_back(object.id);
    }
    return ids;
}

// The ground point the pointer was over.
inline bool ReadPointerGround(const ChildRun& run, const std::string& label, float* x, float* y) {
    float px = 0.0f, py = 0.0f;
    return sscanf(Item(run, label, "pointer").c_str(), "%f,%f ground %f,%f", &px, &py, x, y) == 4;
}

// The object list's line texts (up to the right text).
inline std::vector<std::string> ListTexts(const ChildRun& run, const std::string& label) {
    std::vector<std::string> texts;
    for (const std::string& line : Items(run, label, "list")) texts.push_back(line.substr(0, line.find('|')));
    return texts;
}

// Whether each line of the object list names one of the ids (its text holds the id between
// blanks), and every id has its line.
inline ::testing::AssertionResult ListShows(const ChildRun& run, const std::string& label,
                                            std::vector<std::string> ids) {
    const std::vector<std::string> texts = ListTexts(run, label);
    std::vector<std::string> shown;
    for (const std::string& text : texts) {
        bool found = false;
        std::vector<std::string> known = kStageIds;
        known.push_back(kCameraId);
        for (const std::string& id : known) {
            if ((" " + text).find(" " + id + " ") != std::string::npos) {
                shown.push_back(id);
                found = true;
            }
        }
        if (!found) shown.push_back("?" + text);
    }
    std::sort(ids.begin(), ids.end());
    std::sort(shown.begin(), shown.end());
    if (ids == shown) return ::testing::AssertionSuccess();
    std::string text;
    for (const std::string& line : texts) text += "  '" + line + "'\n";
    return ::testing::AssertionFailure() << "the list of [" << label << "] shows\n" << text;
}

// The type-amount lines as TYPE -> count.
inline std::map<std::string, int> Amounts(const ChildRun& run, const std::string& label) {
    std::map<std::string, int> amounts;
    for (const std::string& line : Items(run, label, "amounts")) {
        const size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        amounts[line.substr(0, bar)] = atoi(line.c_str() + bar + 1);
    }
    return amounts;
}

// Every object of the stage file and the camera.
inline std::vector<std::string> AllListed() {
    std::vector<std::string> ids = kStageIds;
    ids.push_back(kCameraId);
    return ids;
}

// A "log" read-back's camera position; read is false when the line has none.
struct Point {
    bool read = false;
    float x = 0, y = 0, z = 0;
};

inline Point Camera(const ChildRun& run, const std::string& label) {
    Point point;
    point.read = sscanf(Item(run, label, "camera").c_str(), "%f,%f,%f", &point.x, &point.y, &point.z) == 3;
    return point;
}

}  // namespace stage_editor_run
