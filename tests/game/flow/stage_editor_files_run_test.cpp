// The stage editor's stage files and tools as a user reaches them: the real program, started
// headless in a child process on a copy of the project's content, plays a hand-made stage; a
// script of clicks on the editor's components, keys and typing (through SDL's own event queue)
// saves, saves as (the native file dialog answers from the run's --answer options), saves the
// selection as a prefab, loads through the file picker, sets the music, runs scripts, selects
// through the type amounts and the object list and copies an object's launch link. The file
// picker and the code editor are stand-ins that keep what they were asked; the runs answer them
// with their reply messages. The runs read what the program wrote into its res copy and the
// host's read-backs.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/game/flow/stage_editor_run_support.h"

namespace {

using namespace stage_editor_run;

// ---- Stage files as the runs read them. ----

// The value of an attribute of one XML element's text; "(none)" when it has none.
std::string Attribute(const std::string& element, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const size_t at = element.find(key);
    if (at == std::string::npos) return "(none)";
    const size_t start = at + key.size();
    return element.substr(start, element.find('"', start) - start);
}

struct FileObject {
    std::string type, id, puid, parent;
    float x = 0.0f, y = 0.0f;
};

// The objects of a stage file in the XML form, in the file's order: every node of the object
// arrays (INFO and CELLS are not objects).
std::vector<FileObject> FileObjects(const std::string& xml) {
    std::vector<FileObject> objects;
    const std::string array_key = "<array id=\"";
    for (size_t at = xml.find(array_key); at != std::string::npos; at = xml.find(array_key, at + 1)) {
        const size_t type_start = at + array_key.size();
        const std::string type = xml.substr(type_start, xml.find('"', type_start) - type_start);
        const size_t end = xml.find("</array>", at);
        if (type == "INFO" || type == "CELLS" || end == std::string::npos) continue;
        for (size_t node = xml.find("<node ", at); node != std::string::npos && node < end;
             node = xml.find("<node ", node + 1)) {
            const std::string element = xml.substr(node, xml.find('>', node) - node);
            FileObject object;
            object.type = type;
            object.id = Attribute(element, "id");
            object.puid = Attribute(element, "puid");
            object.parent = Attribute(element, "parent");
            object.x = static_cast<float>(atof(Attribute(element, "x").c_str()));
            object.y = static_cast<float>(atof(Attribute(element, "y").c_str()));
            objects.push_back(object);
        }
    }
    return objects;
}

// "TYPE id #puid x,y" of each object with an id, for comparing two files or a file and the
// editor's objects.
std::vector<std::string> Described(const std::vector<FileObject>& objects) {
    std::vector<std::string> lines;
    char text[256];
    for (const FileObject& object : objects) {
        if (object.id == "(none)" || object.id.empty()) continue;
        snprintf(text, sizeof(text), "%s %s #%s %.1f,%.1f", object.type.c_str(), object.id.c_str(), object.puid.c_str(),
                 object.x, object.y);
        lines.push_back(text);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The same description of the editor's objects with ids (the stage camera left out).
std::vector<std::string> DescribedEditorObjects(const ChildRun& run, const std::string& label) {
    std::vector<std::string> lines;
    char text[256];
    for (const ObjectLine& object : ReadObjects(run, label)) {
        if (object.id.empty() || object.id == kCameraId) continue;
        snprintf(text, sizeof(text), "%s %s #%u %.1f,%.1f", object.type.c_str(), object.id.c_str(), object.puid,
                 object.x, object.y);
        lines.push_back(text);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// An INFO value of a stage file ("cells_width" and the like).
std::string InfoValue(const std::string& xml, const std::string& id) {
    const size_t at = xml.find("<node id=\"" + id + "\"");
    if (at == std::string::npos) return "(none)";
    return Attribute(xml.substr(at, xml.find('>', at) - at), "value");
}

const FileObject* FindObject(const std::vector<FileObject>& objects, const std::string& id) {
    for (const FileObject& object : objects) {
        if (object.id == id) return &object;
    }
    return nullptr;
}

// ---- Read-backs of the host. ----

struct CameraState {
    bool read = false;
    float x = 0.0f, y = 0.0f, z = 0.0f, target_x = 0.0f, target_y = 0.0f, target_z = 0.0f;
};

CameraState ReadCamera(const ChildRun& run, const std::string& label) {
    CameraState camera;
    camera.read = sscanf(Item(run, label, "camera").c_str(), "%f,%f,%f target %f,%f,%f", &camera.x, &camera.y,
                         &camera.z, &camera.target_x, &camera.target_y, &camera.target_z) == 6;
    return camera;
}

// ---- Building blocks of the scripts. ----

// The side panel on one of its tabs, once it has come to rest (a press while it slides lands
// elsewhere); the exit tab's button is reached with the panel open.
std::vector<std::string> ShowTab(const std::string& tab) {
    if (tab == "Exit") {
        return {"wait-until settled 14", "unless-tab ObjectList", "click-comp Tab_ObjectList", "wait-until settled 14",
                "click-comp Tab_Exit", "wait-until settled 14"};
    }
    // Selecting an object brings the Inspect tab forward; a tab already shown is not clicked.
    return {"wait-until settled 14", "unless-tab " + tab, "click-comp Tab_" + tab, "wait-until settled 14"};
}

// A click on a component, then a few updates for what it does.
std::vector<std::string> Click(const std::string& comp) { return {"click-comp " + comp, "wait 4"}; }

// The editor popup is up: read back under the label and closed with its one button; the side
// panel, which made way for it, comes back.
std::vector<std::string> ClosePopup(const std::string& label) {
    return {"wait-top EditorPopup", "log " + label, "click-comp Button_0", "wait-top StageEditor", "wait 14"};
}

// The object list's line of the one object the filter leaves, clicked.
std::vector<std::string> PickInList(const std::string& filter, int old_length) {
    // A pick brings the Inspect tab forward: the list is on its own tab again first.
    std::vector<std::string> lines = ShowTab("ObjectList");
    Add(&lines, SetFilter(filter, old_length));
    lines.push_back("click-comp StageObjectsList 0");
    lines.push_back("wait 4");
    return lines;
}

// ALT+Y from the game: the editor comes up over the paused game (mode 2).
std::vector<std::string> EnterPaused() { return {"keys Left Alt+Y", "wait-top StageEditor", "wait 4"}; }

const char kPausedPopupText[] = "This feature is disabled because you're editing a paused stage.";

class StageEditorFilesRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// ---- The runs. ----

// Save writes the bytes the stage writer makes of the edited stage, and loading that file again
// gives the same objects. Save as takes the native dialog's answer: a name without an extension
// gets ".xml", a ".stage" name is written in the binary form; in RESTART_STAGE mode the stage
// keeps its own file name, over a paused game it takes the new one.
TEST_F(StageEditorFilesRunTest, SaveWritesWhatTheStageWriterWritesAndSaveAsTakesTheDialogsName) {
    RunDirectory directory;
    const std::string reference = (directory.Res().parent_path() / "reference.xml").string();
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    // An edit: the door deleted.
    Add(&script, ShowTab("ObjectList"));
    Add(&script, PickInList("door", 0));
    Add(&script, Keys("Delete"));
    Add(&script, {"log edited"});
    Add(&script, ShowTab("Exit"));
    Add(&script, Click("Save"));
    Add(&script, {"log saved", "write-stage " + reference});
    // The file read back (CONTROL+L loads the stage from its file).
    Add(&script, {"move 500,300", "wait 2"});
    Add(&script, Keys("Left Ctrl+L"));
    Add(&script, {"wait 4", "log reloaded"});
    // Save as twice: without an extension, and in the binary form.
    Add(&script, Click("SaveAs"));
    Add(&script, {"log saved_as"});
    Add(&script, Click("SaveAs"));
    Add(&script, {"log saved_as_binary"});
    // Over the paused game save as is allowed, and the stage takes the new name.
    Add(&script, LeaveEditor());
    Add(&script, EnterPaused());
    Add(&script, ShowTab("Exit"));
    Add(&script, Click("SaveAs"));
    Add(&script, {"log paused_saved_as"});
    RunOptions options;
    options.answers = {"res://data/stages/saved-as", "res://data/stages/saved-as.stage", "res://data/stages/paused-as"};
    LogOnFailure show_log;
    const ChildRun run = RunScriptIn(directory, script, options);
    show_log.log = run.log;
    const fs::path stages = directory.Res() / "stages";

    // The edit, saved: the file holds what the stage writer writes, and no popup came.
    const std::vector<std::string> edited = DescribedEditorObjects(run, "edited");
    ASSERT_EQ(kStageIds.size() - 1, edited.size());
    EXPECT_EQ("StageEditor", Item(run, "saved", "top")) << Item(run, "saved", "popup");
    EXPECT_EQ(1, run.Count("Editor host: wrote '" + reference + "': 1"));
    const std::string saved = ReadFile(stages / "editor-run.xml");
    EXPECT_EQ(ReadFile(reference), saved);
    EXPECT_EQ(edited, Described(FileObjects(saved)));
    EXPECT_EQ(1, run.Count("Saved stage 'Editor run'..."));
    // Loaded again: the same objects, the edit kept.
    EXPECT_EQ(edited, DescribedEditorObjects(run, "reloaded"));

    // Save as: ".xml" added to a bare name; ".stage" kept and written in the binary form; the
    // stage keeps its own file name in RESTART_STAGE mode.
    EXPECT_EQ(Described(FileObjects(saved)), Described(FileObjects(ReadFile(stages / "saved-as.xml"))));
    EXPECT_FALSE(fs::exists(stages / "saved-as"));
    const std::string binary = ReadFile(stages / "saved-as.stage");
    EXPECT_FALSE(binary.empty());
    EXPECT_NE(0u, binary.find("<?xml"));
    EXPECT_FALSE(fs::exists(stages / "saved-as.stage.xml"));
    for (const char* label : {"saved_as", "saved_as_binary"}) {
        EXPECT_EQ("stages/editor-run.xml", Item(run, label, "stage file")) << label;
        EXPECT_EQ("StageEditor", Item(run, label, "top")) << label << ": " << Item(run, label, "popup");
    }

    // Over the paused game.
    EXPECT_EQ(2u, ReadEditor(run, "paused_saved_as").mode);
    EXPECT_EQ("StageEditor", Item(run, "paused_saved_as", "top")) << Item(run, "paused_saved_as", "popup");
    EXPECT_TRUE(fs::exists(stages / "paused-as.xml"));
    EXPECT_EQ("stages/paused-as.xml", Item(run, "paused_saved_as", "stage file"));
}

// On a stage of several chunks a save starts the undo stack again with one state (the chunk
// files that undo reads have changed), and a prefab of the selection is refused.
TEST_F(StageEditorFilesRunTest, AMultichunkSaveLeavesOneUndoStateAndRefusesAPrefab) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, ShowTab("ObjectList"));
    Add(&script, PickInList("marker_se", 0));
    Add(&script, Keys("Delete"));
    Add(&script, {"log edited"});
    Add(&script, PickInList("cube_nw", 9));
    Add(&script, ShowTab("Inspect"));
    Add(&script, {"log picked", "click-comp SaveSelectedObjectsAsPrefab"});
    Add(&script, ClosePopup("refused_prefab"));
    // The exit tab is reached through the inspector's button, which is off while it is the tab.
    Add(&script, ShowTab("ObjectList"));
    Add(&script, ShowTab("Exit"));
    Add(&script, Click("Save"));
    Add(&script, {"wait 4", "log saved"});
    RunOptions options;
    options.stage = "stages/editor/editor-chunks/index.xml";
    // Answered only if the prefab were not refused.
    options.answers = {"res://data/stages/prefabs/chunks-prefab"};
    RunDirectory directory;
    LogOnFailure show_log;
    const ChildRun run = RunScriptIn(directory, script, options);
    show_log.log = run.log;

    const EditorState edited = ReadEditor(run, "edited");
    EXPECT_GE(edited.undo_count, 2);
    EXPECT_EQ(1, ReadEditor(run, "picked").selected);
    EXPECT_EQ("|Disabled for multichunk stages because of instability.", Item(run, "refused_prefab", "popup"));
    EXPECT_FALSE(fs::exists(directory.Res() / "stages" / "prefabs" / "chunks-prefab.xml"));
    const EditorState saved = ReadEditor(run, "saved");
    EXPECT_EQ("StageEditor", Item(run, "saved", "top")) << Item(run, "saved", "popup");
    EXPECT_EQ(1, saved.undo_count);
    EXPECT_EQ(1, saved.undo_index);
    EXPECT_EQ(1, run.Count("Saved stage 'Editor chunks'..."));
    // The deleted marker stays deleted after the save.
    for (const ObjectLine& object : ReadObjects(run, "saved")) EXPECT_NE("marker_se", object.id);
}

// A prefab of the selection: a 5 x 5 stage in which the first selected root (in selection
// order) lies in the middle and the other roots keep their offsets from it; the roots' saved
// children come along, the ones stage files do not keep (an actor's ground decal) do not.
// With nothing selected it is refused.
TEST_F(StageEditorFilesRunTest, APrefabIsAFiveByFiveStageAroundTheFirstRootWithTheSavedChildren) {
    // The crate's type gives it a ground decal (a child that is never saved); the tag is a
    // saved child of the crate, 20 units beside it.
    const std::string crate_type =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
        "<array id=\"INFO\">\n<node id=\"version\" value=\"1\"/>\n<node id=\"name\" value=\"Marked cube\"/>\n"
        "</array>\n<array id=\"ATTRIBUTES\">\n<node id=\"friend_group\" value=\"NEUTRAL\"/>\n</array>\n"
        "<array id=\"AI_PARAMETERS\" ai=\"Null\">\n</array>\n<array id=\"RENDERER_PARAMETERS\">\n"
        "<node id=\"renderer\" value=\"Model\"/>\n<node id=\"model\" value=\"models/cube.model\"/>\n"
        "<node id=\"ground_decal_type\" value=\"scorch\"/>\n</array>\n"
        "<array id=\"COLLIDER\">\n<node id=\"type\" value=\"CYLINDER\"/>\n<node id=\"radius_xy\" value=\"16\"/>\n"
        "<node id=\"min_z\" value=\"-32\"/>\n<node id=\"max_z\" value=\"0\"/>\n</array>\n</root>\n";
    std::string stage = kStage;
    const std::string crate = "type=\"actors/props/cube.xml\"";
    stage.replace(stage.find(crate), crate.size(), "type=\"actors/props/marked-cube.xml\"");
    const std::string door = " <node id=\"door\" puid=\"5\" x=\"700.000\" y=\"700.000\" />\n";
    stage.replace(stage.find(door), door.size(),
                  door + " <node id=\"crate_tag\" puid=\"7\" parent=\"6\" x=\"20.000\" y=\"0.000\" />\n");
    stage.replace(stage.find("\"next_puid\" value=\"7\""), 21, "\"next_puid\" value=\"8\"");

    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, ShowTab("Inspect"));
    Add(&script, {"log nothing_selected", "click-comp SaveSelectedObjectsAsPrefab"});
    Add(&script, ClosePopup("refused_empty"));
    // The lamp and the crate (and its tag, which the filter lists too) selected in the list's
    // order.
    Add(&script, ShowTab("ObjectList"));
    Add(&script, SetFilter("lamp_b,crate", 0));
    Add(&script, {"click-comp StageObjectsList 0", "wait 2"});
    // CONTROL+A selects what the list shows while the pointer is on it.
    Add(&script, ShowTab("ObjectList"));
    Add(&script, {"move-comp StageObjectsList", "wait 2"});
    Add(&script, Keys("Left Ctrl+A"));
    Add(&script, {"log selected"});
    Add(&script, ShowTab("Inspect"));
    Add(&script, Click("SaveSelectedObjectsAsPrefab"));
    Add(&script, {"wait 4", "log saved"});
    RunOptions options;
    options.files = {{"stages/editor-run.xml", stage}, {"actors/props/marked-cube.xml", crate_type}};
    options.answers = {"res://data/stages/prefabs/run-prefab"};
    RunDirectory directory;
    LogOnFailure show_log;
    const ChildRun run = RunScriptIn(directory, script, options);
    show_log.log = run.log;

    EXPECT_EQ("|No objects selected to save", Item(run, "refused_empty", "popup"));
    // The crate's ground decal is on the stage (a child without an id).
    int decals = 0;
    for (const ObjectLine& object : ReadObjects(run, "selected")) decals += object.type == "DECAL" ? 1 : 0;
    EXPECT_EQ(1, decals);
    std::vector<std::string> selected = SelectedIds(ReadObjects(run, "selected"));
    std::sort(selected.begin(), selected.end());
    ASSERT_EQ((std::vector<std::string>{"crate", "crate_tag", "lamp_b"}), selected);
    // The first root in selection order: the list's first line of a root (the tag has a parent).
    std::string first_root;
    for (const std::string& text : ListTexts(run, "selected")) {
        for (const char* id : {"lamp_b", "crate"}) {
            if (first_root.empty() && (" " + text + " ").find(std::string(" ") + id + " ") != std::string::npos) {
                first_root = id;
            }
        }
    }
    ASSERT_FALSE(first_root.empty());

    EXPECT_EQ("StageEditor", Item(run, "saved", "top")) << Item(run, "saved", "popup");
    const std::string prefab = ReadFile(directory.Res() / "stages" / "prefabs" / "run-prefab.xml");
    ASSERT_FALSE(prefab.empty());
    EXPECT_EQ("5", InfoValue(prefab, "cells_width"));
    EXPECT_EQ("5", InfoValue(prefab, "cells_height"));
    const std::vector<FileObject> objects = FileObjects(prefab);
    const FileObject* lamp = FindObject(objects, "lamp_b");
    const FileObject* box = FindObject(objects, "crate");
    const FileObject* tag = FindObject(objects, "crate_tag");
    ASSERT_TRUE(lamp && box && tag);
    // 5 x 5 cells of 60 units: the middle is (150, 150).
    const FileObject* root = first_root == "lamp_b" ? lamp : box;
    EXPECT_NEAR(150.0f, root->x, 0.01f);
    EXPECT_NEAR(150.0f, root->y, 0.01f);
    // The stage's lamp at (600, 300), the crate at (200, 700): their offset is kept.
    EXPECT_NEAR(-400.0f, box->x - lamp->x, 0.01f);
    EXPECT_NEAR(400.0f, box->y - lamp->y, 0.01f);
    // The tag under the crate, where it was beside it; no decal, nothing else.
    EXPECT_EQ(box->puid, tag->parent);
    EXPECT_NEAR(20.0f, tag->x, 0.01f);
    EXPECT_NEAR(0.0f, tag->y, 0.01f);
    EXPECT_EQ(3u, objects.size()) << prefab;
    for (const FileObject& object : objects) EXPECT_NE("DECAL", object.type);
    // The editor's stage is the current one again, unchanged.
    EXPECT_EQ(ReadStage(run, "selected").objects, ReadStage(run, "saved").objects);
    EXPECT_EQ("stages/editor-run.xml", Item(run, "saved", "stage file"));
}

// Over a paused game saving and loading are refused, and nothing is written. The picker's reply
// loads the chosen stage as the one undo state; a type line of the amounts
// selects that type, "TOTAL" everything; a first click on an object's line selects it, a second
// flies the camera to it; its launch link (the stage path percent-encoded: its blanks, brackets
// and slashes are not the link's own characters) goes to the clipboard and the console.
TEST_F(StageEditorFilesRunTest, ThePickerLoadsAStageTheListsSelectAndTheLinkIsCopied) {
    const std::string stage_path = "stages/link test (2).xml";
    std::vector<std::string> script = GameUp();
    Add(&script, EnterPaused());
    Add(&script, ShowTab("Exit"));
    Add(&script, {"click-comp Save"});
    Add(&script, ClosePopup("refused_save"));
    Add(&script, {"keys Left Ctrl+S"});
    Add(&script, ClosePopup("refused_save_key"));
    Add(&script, {"click-comp Load"});
    Add(&script, ClosePopup("refused_load"));
    Add(&script, {"log paused_after"});
    // Leaving the paused game only pops the editor; ALT+E then edits the stage from its file.
    Add(&script, LeaveEditor());
    Add(&script, EnterEditor());
    Add(&script, ShowTab("Exit"));
    Add(&script, Click("Load"));
    Add(&script, {"log load_asked", "pick-file " + stage_path, "wait 4", "log loaded"});
    // The amounts: MARKER is the second type line, TOTAL the eighth line.
    Add(&script, ShowTab("ObjectList"));
    Add(&script, {"click-comp StageObjectsTypeAmounts 1", "wait 4", "log type_line"});
    Add(&script, {"click-comp StageObjectsTypeAmounts 7", "wait 4", "log total_line"});
    // Nothing selected (CONTROL+D), then the door's line clicked once, and again.
    Add(&script, Keys("Left Ctrl+D"));
    Add(&script, {"log deselected"});
    Add(&script, PickInList("door", 0));
    Add(&script, {"wait 30", "log first_click"});
    Add(&script, ShowTab("ObjectList"));
    Add(&script, {"click-comp StageObjectsList 0", "wait 40", "log second_click"});
    Add(&script, ShowTab("Inspect"));
    Add(&script, Click("StageObjectPropertiesCopyURL"));
    Add(&script, {"log copied"});
    RunOptions options;
    options.files = {{stage_path, kStage}};
    RunDirectory directory;
    LogOnFailure show_log;
    const ChildRun run = RunScriptIn(directory, script, options);
    show_log.log = run.log;

    // The refusals, by button and by key; the stage's file is as it was.
    EXPECT_EQ(std::string("Save stage|") + kPausedPopupText, Item(run, "refused_save", "popup"));
    EXPECT_EQ(std::string("Save stage|") + kPausedPopupText, Item(run, "refused_save_key", "popup"));
    EXPECT_EQ(std::string("Load stage|") + kPausedPopupText, Item(run, "refused_load", "popup"));
    EXPECT_EQ("closed|||", Item(run, "paused_after", "picker"));
    EXPECT_EQ(0, run.Count("Saved stage"));
    EXPECT_EQ(kStage, ReadFile(directory.Res() / "stages" / "editor-run.xml"));

    // Load asks the picker for a stage; its reply loads the stage as the first undo state.
    EXPECT_EQ("shown|stages|*.xml;*.stage;*.nut|FilePickerLoadStage", Item(run, "load_asked", "picker"));
    EXPECT_EQ(stage_path, Item(run, "loaded", "stage file"));
    EXPECT_EQ(kStageIds, StageIds(ReadObjects(run, "loaded")));
    EXPECT_EQ(1, ReadEditor(run, "loaded").undo_count);
    EXPECT_EQ(1, ReadEditor(run, "loaded").undo_index);

    // A type line, then TOTAL.
    std::vector<std::string> markers = SelectedIds(ReadObjects(run, "type_line"));
    std::sort(markers.begin(), markers.end());
    EXPECT_EQ((std::vector<std::string>{"door", "player_marker_0"}), markers);
    std::vector<std::string> everything = SelectedIds(ReadObjects(run, "total_line"));
    std::vector<std::string> all_ids = kStageIds;
    std::sort(everything.begin(), everything.end());
    std::sort(all_ids.begin(), all_ids.end());
    EXPECT_EQ(all_ids, everything);

    // The first click selects only; the second sends the camera over the door (700, 700): its
    // eye 200 units further down the stage's y.
    EXPECT_EQ(std::vector<std::string>{"door"}, SelectedIds(ReadObjects(run, "first_click")));
    EXPECT_EQ(0, ReadEditor(run, "deselected").selected);
    const CameraState before = ReadCamera(run, "deselected");
    const CameraState first = ReadCamera(run, "first_click");
    const CameraState second = ReadCamera(run, "second_click");
    ASSERT_TRUE(before.read && first.read && second.read);
    EXPECT_FLOAT_EQ(before.x, first.x);
    EXPECT_FLOAT_EQ(before.y, first.y);
    EXPECT_FLOAT_EQ(before.z, first.z);
    EXPECT_NEAR(700.0f, second.target_x, 0.5f);
    EXPECT_NEAR(900.0f, second.target_y, 0.5f);
    EXPECT_GT(std::hypot(second.x - first.x, second.y - first.y), 50.0f);
    EXPECT_LT(std::hypot(second.x - 700.0f, second.y - 900.0f), std::hypot(first.x - 700.0f, first.y - 900.0f));

    // The link of the door (PUID 5 at 700, 700).
    const std::string link =
        "gloomkin://cobaltfern/stage-editor?stage=stages%2Flink%20test%20%282%29.xml&pos_x=700&pos_y=700&so_puid=5";
    EXPECT_EQ(link, Item(run, "copied", "system clipboard"));
    EXPECT_EQ(1, run.Count("Copied URL '" + link + "' to clipboard."));
}

// The music picker's reply sets the stage's track and plays it; a blank script text runs
// nothing, a script runs (here it makes a new 12 x 12 stage, which has no file); the launch link
// of an object of a stage without a file is refused.
TEST_F(StageEditorFilesRunTest, MusicPlaysABlankScriptRunsNothingAndAStageWithoutAFileHasNoLink) {
    // The script: a new stage (it has no file) with one marker.
    const std::string make_stage =
        "function Run()\\n{\\n\\tStage_Create(12, 12);\\n\\tStage_CreateMarker(\"lone\", 120.0, 180.0, 0.0);\\n}";
    // The project's short WAV track, named as the music picker names it (without extension).
    std::string track;
    for (const auto& entry : fs::directory_iterator(BuildDirectory() / "res" / "music")) {
        if (entry.path().extension() == ".wav") track = "music/" + entry.path().stem().string();
    }
    ASSERT_FALSE(track.empty()) << "no WAV track under res/music";
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, ShowTab("Exit"));
    Add(&script, Click("SetStageMusic"));
    Add(&script, {"log music_asked", "pick-file " + track, "wait 10", "log music"});
    // Scripts: the code editor is asked for the text; blank texts and a script come back.
    Add(&script, ShowTab("Scripting"));
    Add(&script, Click("ToolRunScriptString"));
    Add(&script, {"log script_asked"});
    // Escape answers the code editor's empty text, which runs nothing, and closes it; the
    // answers below are sent as the editor's own.
    Add(&script, {"keys Escape", "wait-top StageEditor"});
    Add(&script, {"message StageEditor ToolRunScriptString \\s\\t\\n\\r\\s", "wait 4", "log blank"});
    Add(&script, {"message StageEditor ToolRunScriptString ", "wait 4", "log empty"});
    Add(&script, {"message StageEditor ToolRunScriptString " + make_stage, "wait 4", "log ran"});
    // The lone marker selected; its link refused.
    Add(&script, ShowTab("ObjectList"));
    Add(&script, PickInList("lone", 0));
    Add(&script, {"log picked"});
    Add(&script, ShowTab("Inspect"));
    Add(&script, {"click-comp StageObjectPropertiesCopyURL"});
    Add(&script, ClosePopup("no_url"));
    Add(&script, {"log after_no_url"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    // The music.
    EXPECT_EQ("shown|music|*.*|FilePickerMusicTrack", Item(run, "music_asked", "picker"));
    EXPECT_EQ(track, Item(run, "music", "stage music"));
    EXPECT_EQ(track, Item(run, "music", "playing music"));
    EXPECT_EQ(0, run.Count("is not played")) << "the track did not play";
    EXPECT_EQ(0, run.CountProblems("Music: error loading"));

    // The blank texts: nothing ran, nothing changed.
    EXPECT_EQ("shown|Stage Script|ToolRunScriptString", Item(run, "script_asked", "code editor"));
    const std::vector<std::string> before = DescribedEditorObjects(run, "script_asked");
    for (const char* label : {"blank", "empty"}) {
        EXPECT_EQ(before, DescribedEditorObjects(run, label)) << label;
        EXPECT_EQ("stages/editor-run.xml", Item(run, label, "stage file")) << label;
        EXPECT_EQ("16x16", Item(run, label, "stage size")) << label;
        EXPECT_EQ(ReadEditor(run, "script_asked").undo_count, ReadEditor(run, label).undo_count) << label;
    }
    // The script ran: a new stage without a file, holding the marker.
    EXPECT_EQ("12x12", Item(run, "ran", "stage size"));
    EXPECT_EQ("", Item(run, "ran", "stage file"));
    const std::vector<std::string> made = DescribedEditorObjects(run, "ran");
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(0u, made[0].find("MARKER lone #")) << made[0];
    EXPECT_NE(std::string::npos, made[0].find(" 120.0,180.0")) << made[0];

    // No file, no link: the popup, and nothing on the clipboard.
    EXPECT_EQ(std::vector<std::string>{"lone"}, SelectedIds(ReadObjects(run, "picked")));
    EXPECT_EQ("No URL|Save the stage first.", Item(run, "no_url", "popup"));
    EXPECT_EQ("(none)", Item(run, "after_no_url", "system clipboard"));
    EXPECT_EQ(0, run.Count("Copied URL"));
}

// The smoke run CI makes of the editor, within its time limit: open it, delete everything,
// undo, save a copy, and the copy holds the objects of the stage's own file.
TEST_F(StageEditorFilesRunTest, SmokeOpenDeleteUndoSaveACopyAndCompare) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"move 500,300", "wait 2"});
    Add(&script, Keys("Left Ctrl+A"));
    Add(&script, Keys("Delete"));
    Add(&script, {"log deleted"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"log undone"});
    Add(&script, Keys("Left Ctrl+Left Shift+S"));
    Add(&script, {"wait 4", "log copied"});
    RunOptions options;
    options.stage = "stages/editor/editor-kinds.xml";
    options.answers = {"res://data/stages/smoke-copy.xml"};
    options.timeout_seconds = 30;
    RunDirectory directory;
    LogOnFailure show_log;
    const ChildRun run = RunScriptIn(directory, script, options);
    show_log.log = run.log;

    const std::string original = ReadFile(BuildDirectory() / "res" / "stages" / "editor" / "editor-kinds.xml");
    ASSERT_FALSE(original.empty());
    EXPECT_TRUE(DescribedEditorObjects(run, "deleted").empty());
    EXPECT_EQ(Described(FileObjects(original)), DescribedEditorObjects(run, "undone"));
    const std::string copy = ReadFile(directory.Res() / "stages" / "smoke-copy.xml");
    ASSERT_FALSE(copy.empty()) << Item(run, "copied", "popup");
    EXPECT_EQ(Described(FileObjects(original)), Described(FileObjects(copy)));
    // The stage keeps its own file, which is unchanged.
    EXPECT_EQ("stages/editor/editor-kinds.xml", Item(run, "copied", "stage file"));
    EXPECT_EQ(original, ReadFile(directory.Res() / "stages" / "editor" / "editor-kinds.xml"));
}

}  // namespace
