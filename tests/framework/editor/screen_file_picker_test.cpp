// The file picker in process on its own UI file, with a scripted file search: the list rules
// (none first for image and sound kinds, each folder sorted in folder order, the root for a
// trailing ';', chunk files only for a whole "*.stage" item), the filter that lowers the name
// only, a single line selected and accepted by Enter, the answers (reply key to the screen
// below, callback, select-none's empty text, nothing on cancel or without a receiver), the
// filter remembered per folder text, the edited path, the preview pictures and the shared list
// helper.
#include "framework/editor/screen_file_picker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/root_services.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/editor/editor_list_filter.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/editor_project_files.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/memory_files.h"

namespace screen_file_picker_test {

using Lines = std::vector<std::string>;

using editor_test::Development;
using editor_test::ReadProjectFile;

Lines& Log() {
    static Lines log;
    return log;
}

// The scripted search: the paths each folder gives (in any order), and every call made.
std::map<std::string, Lines>& Folders() {
    static std::map<std::string, Lines> folders;
    return folders;
}

dr_string_list_t* FakeFindFiles(const char* path, const char* wildcards, bool recursive) {
    Log().push_back(std::string("find:") + path + "|" + wildcards + "|" + (recursive ? "1" : "0"));
    const Lines& found = Folders()[path];
    dr_string_list_t* list = new dr_string_list_t;
    list->count = static_cast<int>(found.size());
    list->items = new char*[found.size() + 1];
    for (size_t i = 0; i < found.size(); i++) list->items[i] = strdup(found[i].c_str());
    return list;
}

void FakeReleaseStringList(dr_string_list_t* list) {
    if (!list) return;
    for (int i = 0; i < list->count; i++) free(list->items[i]);
    delete[] list->items;
    delete list;
}

bool FakeIsPathValid(const char* path) { return path && strstr(path, "bad") == nullptr; }

const char* g_answer = nullptr;
const char* FakeCall(const char* command, const char* parameter) {
    Log().push_back(std::string("call:") + (command ? command : "") + "|" + (parameter ? parameter : ""));
    return g_answer;
}

// Receives the picker's reply from below it.
class Receiver : public Screen {
public:
    Receiver() { SetName("PickerCaller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        Log().push_back(std::string("reply:") + key + "=" + (value ? value : "(null)"));
    }
};

void RecordPick(const char* picked, void* data) {
    Log().push_back(std::string("callback:") + (picked ? picked : "(null)") + ":" + static_cast<const char*>(data));
}

char g_context[] = "ctx";

class ScreenFilePickerTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, Development);
        services_.engine->Set(&dr_api_t::DR_ReleaseStringList, FakeReleaseStringList);
        services_.engine->Set(&dr_api_t::DR_Call, FakeCall);
        dr_file_system_api_t* fs = services_.engine->Patch(&dr_api_t::fs);
        fs->DR_FileSystem_FindFiles = FakeFindFiles;
        fs->DR_FileSystem_IsPathValid = FakeIsPathValid;
        Log().clear();
        Folders().clear();
        g_answer = nullptr;
        ui_test::UIServices::Files()["editor/ui/FilePicker.xml"] = ReadProjectFile("res/editor/ui/FilePicker.xml");
        services_.StartScreenManager(ReadProjectFile("res/ui/templates.xml").c_str());
        picker_ = std::make_unique<ScreenFilePicker>();
        receiver_ = std::make_unique<Receiver>();
        ASSERT_TRUE(Screen::Preload(picker_.get()));
        ASSERT_FALSE(picker_->disabled);
        ASSERT_TRUE(Screen::Preload(receiver_.get()));
        for (const char* name : {"Filter", "FileList", "Select", "SelectNone", "Cancel", "Refresh", "EditPath",
                                 "EditInCodeEditor", "Preview", "PreviewPanel", "NumberOfFiles", "SearchFolder",
                                 "fader"}) {
            ASSERT_NE(picker_->GetComp(name), nullptr) << name;
        }
        manager().PushScreen(receiver_.get());
    }

    void TearDown() override {
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
        ScreenFilePicker::Close();
        picker_.reset();
        receiver_.reset();
        // A selected model's entry stays in the manager until it frees every entry.
        ModelManager::FreeAll();
        services_.Stop();
        Log().clear();
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }

    UICompListbox* List() const { return picker_->GetComp<UICompListbox>("FileList"); }
    UICompEditbox* Filter() const { return picker_->GetComp<UICompEditbox>("Filter"); }
    Lines ListIds() const {
        Lines ids;
        for (int i = 0; i < List()->GetLineCount(); i++) ids.push_back(List()->GetLine(i)->id.c_str());
        return ids;
    }
    std::string Text(const char* name) const { return manager().GetCompText(picker_->GetComp(name), "").c_str(); }
    Lines Replies() const {
        Lines replies;
        for (const std::string& line : Log()) {
            if (line.rfind("reply:", 0) == 0 || line.rfind("callback:", 0) == 0) replies.push_back(line);
        }
        return replies;
    }
    void Type(const char* text) {
        Filter()->SetText("%s", text);
        picker_->OnUpdate(0.0f);
    }
    void Key(int32_t key) {
        dr_event_t event = {};
        event.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        picker_->OnEvent(&event);
    }
    void Click(const char* name) { picker_->OnClick(picker_->GetComp(name)); }
    // The leave a deferred pop started, finished.
    void FinishLeaving() {
        ASSERT_TRUE(picker_->leaving);
        manager().PopScreen(picker_.get(), false);
        manager().screen_stack.Clear();
        manager().PushScreen(receiver_.get());
    }

    ui_test::UIServices services_;
    std::unique_ptr<ScreenFilePicker> picker_;
    std::unique_ptr<Receiver> receiver_;
};

TEST(FilePickerRulesTest, NoneIsOfferedForImageAndSoundKinds) {
    const struct {
        const char* wildcard;
        bool none;
    } cases[] = {
        {"*.png;*.jpg", true}, {"*.bms", true},   {"*.tga", true},   {"*.wav", true},   {"*.mp3", true},
        {"*.ogg", true},       {"*.*", false},    {"*.model", false}, {"*.xml;*.nut", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FilePickerOffersNone(c.wildcard), c.none) << c.wildcard;
}

TEST(FilePickerRulesTest, ChunkFilesAreDroppedOnlyForAWholeStageItem) {
    const struct {
        const char* wildcard;
        bool whole;
    } cases[] = {
        {"*.stage", true},       {"*.xml;*.stage;*.nut", true}, {"*.xml;*.stage", true}, {"*.stage;*.xml", true},
        {"*.stages", false},     {"x*.stage", false},           {"*.xml;x*.stage", false}, {"*.stage2;*.xml", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FilePickerWildcardHasStageItem(c.wildcard), c.whole) << c.wildcard;
    const struct {
        const char* path;
        bool chunk;
    } paths[] = {
        {"stages/big/chunk-0-0.stage", true}, {"stages/big.stage", false}, {"stages/chunk-0-0.xml", false},
        {"chunk-0-0.stage", false},
    };
    for (const auto& p : paths) EXPECT_EQ(FilePickerIsChunkFile(p.path), p.chunk) << p.path;
}

TEST(FilePickerRulesTest, FolderTextsAreCutAtSemicolons) {
    const std::string long_piece(2048, 'a');
    const struct {
        std::string folders;
        Lines pieces;
    } cases[] = {
        {"", {""}},
        {"models", {"models"}},
        {"a;b", {"a", "b"}},
        {"a;", {"a", ""}},
        {"a;;b", {"a", "", "b"}},
        {long_piece + ";b", {"", "b"}},
        {std::string(2047, 'c'), {std::string(2047, 'c')}},
    };
    for (const auto& c : cases) {
        Lines pieces;
        for (const String& piece : FilePickerSplitFolders(c.folders.c_str())) pieces.push_back(piece.c_str());
        EXPECT_EQ(pieces, c.pieces) << c.folders.substr(0, 20);
    }
}

TEST(FilePickerRulesTest, SoundsAnswerWithoutTheirExtensionAndImagesAreKnownByTheirEnding) {
    const struct {
        const char* path;
        const char* result;
        bool image;
    } cases[] = {
        {"music/theme.ogg", "music/theme", false}, {"sfx/hit.wav", "sfx/hit", false},
        {"sfx/a.mp3", "sfx/a", false},             {"models/Tex.png", "models/Tex.png", true},
        {"x.jpg", "x.jpg", true},                  {"anim.bms", "anim.bms", true},
        {"t.tga", "t.tga", true},                  {"png", "png", false},
        {"stages/a.xml", "stages/a.xml", false},   {"!NONE", "!NONE", false},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FilePickerResultFromPath(c.path).c_str(), c.result) << c.path;
        EXPECT_EQ(FilePickerIsImageFile(c.path), c.image) << c.path;
    }
}

bool PictureExists(const char* path) {
    static const char* const kExisting[] = {"stages/a.jpg", "x/textures/index.jpg", "y/index.jpg",
                                            "y/textures/index.jpg", "m/t.png"};
    for (const char* existing : kExisting) {
        if (strcmp(existing, path) == 0) return true;
    }
    return false;
}

TEST(FilePickerRulesTest, PreviewPicturesFollowTheXmlAndIndexRules) {
    const struct {
        const char* path;
        const char* picture;
    } cases[] = {
        {"stages/a.xml", "stages/a.jpg"},   {"stages/b.xml", ""},
        {"x/index.jpg", "x/textures/index.jpg"}, {"y/index.jpg", "y/index.jpg"},
        {"z/index.jpg", ""},                {"m/t.png", "m/t.png"},
        {"m/missing.png", ""},              {"x/index.xml", "x/textures/index.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FilePickerPreviewPicture(c.path, PictureExists).c_str(), c.picture) << c.path;
    }
}

TEST(FilePickerRulesTest, AnEditedPathIsCutAtItsLastSlash) {
    const struct {
        const char* text;
        const char* folder;
        const char* wildcard;
    } cases[] = {
        {"models/textures/*.png", "models/textures", "*.png"},
        {"models//*.png", "models", "*.png"},
        {"*.xml", "", "*.xml"},
        {"stages/", "stages", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        String folder, wildcard;
        FilePickerSplitPathAndWildcard(c.text, &folder, &wildcard);
        EXPECT_STREQ(folder.c_str(), c.folder) << c.text;
        EXPECT_STREQ(wildcard.c_str(), c.wildcard) << c.text;
    }
}

TEST(FilePickerRulesTest, ASaveNameIsJoinedToTheFolderWithTheFirstWildcardsExtension) {
    const struct {
        const char* folder;
        const char* name;
        const char* wildcard;
        const char* target;
    } cases[] = {
        {"res://stages", "my-room", "*.xml;*.stage", "res://stages/my-room.xml"},
        {"res://stages/", "my-room.stage", "*.xml;*.stage", "res://stages/my-room.stage"},
        {"res://stages", "crypts/room", "*.xml,*.stage", "res://stages/crypts/room.xml"},
        {"stages", " spaced ", "*.xml", "stages/spaced.xml"},
        {"res://", "top", "*.jpg;*.png", "res://top.jpg"},
        {"res://stages", "user://elsewhere/room", "*.xml", "user://elsewhere/room.xml"},
        {"res://models", "box", "*.*", "res://models/box"},
        {"", "loose", "*.nut", "loose.nut"},
        {"res://stages", "", "*.xml", ""},
        {"res://stages", "folder/", "*.xml", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FilePickerSaveTarget(c.folder, c.name, c.wildcard).c_str(), c.target) << c.folder << "|" << c.name;
    }
    EXPECT_STREQ(FilePickerBaseName("res://stages/biomes/crypts.xml").c_str(), "crypts.xml");
    EXPECT_STREQ(FilePickerBaseName("plain").c_str(), "plain");
}

TEST(EditorListFilterTest, TheNameIsLoweredAndTheFilterIsTakenAsTyped) {
    const struct {
        const char* entry;
        const char* filter;
        EditorListMatch mode;
        bool passes;
    } cases[] = {
        {"Models/Tex.png", "tex", EditorListMatch::kLowerName, true},
        {"Models/Tex.png", "Tex", EditorListMatch::kLowerName, false},
        {"Models/Tex.png", "", EditorListMatch::kLowerName, true},
        {"!NONE", "none", EditorListMatch::kLowerName, true},
        {"\xc4pfel", "\xe4", EditorListMatch::kLowerName, false},
        {"GetPlayer", "GETP", EditorListMatch::kLowerBoth, true},
        {"GetPlayer", "getp", EditorListMatch::kExact, false},
        {"GetPlayer", "GetP", EditorListMatch::kExact, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditorListMatches(c.entry, c.filter, c.mode), c.passes) << c.entry << " / " << c.filter;
    }
    EXPECT_STREQ(EditorListWithoutSpaces(" a b  c ").c_str(), "abc");
}

TEST_F(ScreenFilePickerTest, FlagMessagesAreTrueOnlyForOneOrTrue) {
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"1", true}, {"true", true}, {"TRUE", true}, {"True", false}, {"0", false}, {"yes", false},
                 {"", false},  {nullptr, false}};
    for (const auto& c : cases) {
        for (const char* key : {"RecurseSubdirectories", "EnableSelectNone"}) {
            picker_->recurse = picker_->select_none_enabled = !c.on;
            picker_->OnScreenMessage(key, c.value);
            const bool recurse = strcmp(key, "RecurseSubdirectories") == 0;
            const bool value = recurse ? picker_->recurse : picker_->select_none_enabled;
            EXPECT_EQ(value, c.on) << key << " " << (c.value ? c.value : "null");
        }
    }
    picker_->OnScreenMessage("SearchFolder", "models//");
    EXPECT_STREQ(picker_->search_folder.c_str(), "models/");
    picker_->OnScreenMessage("Unknown", "x");
    EXPECT_STREQ(picker_->search_folder.c_str(), "models/");
}

TEST_F(ScreenFilePickerTest, FoldersAreScannedInOrderEachSortedWithNoneFirst) {
    Folders()["b"] = {"b/z.png", "b/a.png"};
    Folders()["a"] = {"a/m.png", "a/B.png", "a/b.png"};
    Folders()[""] = {"root.png"};
    ScreenFilePicker::Show("a;b;", "*.png;*.stage", true, "Picked", false);
    ASSERT_EQ(manager().GetScreenFromTop(0), picker_.get());
    EXPECT_EQ(ListIds(), (Lines{"!NONE", "a/B.png", "a/b.png", "a/m.png", "b/a.png", "b/z.png", "root.png"}));
    Lines searches;
    for (const std::string& line : Log()) {
        if (line.rfind("find:", 0) == 0) searches.push_back(line);
    }
    EXPECT_EQ(searches, (Lines{"find:a|*.png;*.stage|1", "find:b|*.png;*.stage|1", "find:|*.png;*.stage|1"}));
    EXPECT_EQ(Text("NumberOfFiles"), "7 files");
    EXPECT_EQ(Text("SearchFolder"), "a;b; / *.png;*.stage");
    EXPECT_TRUE(ScreenFilePicker::GetRequest().shown);
}

TEST_F(ScreenFilePickerTest, ChunkFilesOfMultichunkStagesAreLeftOutForStageLists) {
    Folders()["stages"] = {"stages/big/chunk-0-0.stage", "stages/big.stage", "stages/a.xml",
                           "stages/big/chunk-1-0.stage"};
    ScreenFilePicker::Show("stages/", "*.xml;*.stage;*.nut", false, "Picked", false);
    EXPECT_STREQ(picker_->search_folder.c_str(), "stages");
    EXPECT_EQ(ListIds(), (Lines{"stages/a.xml", "stages/big.stage"}));
    ScreenFilePicker::Show("stages", "*.stages", false, "Picked", false);
    EXPECT_EQ(ListIds().size(), 4u);
}

TEST_F(ScreenFilePickerTest, TheFilterLowersNamesOnlyAndASingleLineIsAcceptedByEnter) {
    Folders()["models"] = {"Models/Tex.png", "models/other.png", "models/a.model"};
    ScreenFilePicker::Show("models", "*.*", false, "Picked", false);
    Type(" te x");
    EXPECT_STREQ(Filter()->text.c_str(), "tex");
    EXPECT_EQ(ListIds(), (Lines{"Models/Tex.png"}));
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
    EXPECT_EQ(Text("NumberOfFiles"), "1 files");
    Type("Tex");
    EXPECT_TRUE(ListIds().empty());
    EXPECT_EQ(Text("NumberOfFiles"), "0 files");
    Type("tex");
    picker_->OnUpdate(0.0f);
    Key(13);
    ASSERT_NO_FATAL_FAILURE(FinishLeaving());
    EXPECT_EQ(Replies(), (Lines{"reply:Picked=Models/Tex.png"}));
    EXPECT_FALSE(ScreenFilePicker::GetRequest().shown);
}

TEST_F(ScreenFilePickerTest, TheSelectionIsKeptAcrossRebuilds) {
    Folders()["s"] = {"s/a.wav", "s/b.wav", "s/c.ogg"};
    ScreenFilePicker::Show("s", "*.wav;*.ogg", false, "Picked", false);
    List()->SelectLineById("s/b.wav");
    Type("b");
    Type("");
    EXPECT_STREQ(List()->GetSelectedLineId(), "s/b.wav");
    EXPECT_EQ(ListIds().front(), "!NONE");
}

TEST_F(ScreenFilePickerTest, AnswersGoBelowToTheCallbackOrNowhere) {
    Folders()["music"] = {"music/theme.ogg"};
    const struct {
        const char* name;
        bool callback;
        bool select_none;
        const char* action;
        Lines replies;
    } cases[] = {
        {"select", false, false, "Select", {"reply:Picked=music/theme"}},
        {"double click", false, false, "FileList", {"reply:Picked=music/theme"}},
        {"callback", true, false, "Select", {"callback:music/theme:ctx"}},
        {"select none", false, true, "SelectNone", {"reply:Picked="}},
        {"select none by callback", true, true, "SelectNone", {"callback:(null):ctx"}},
        {"cancel", false, true, "Cancel", {}},
        {"fader", true, false, "fader", {}},
        {"back", false, false, "back", {}},
    };
    for (const auto& c : cases) {
        Log().clear();
        if (c.callback) {
            ScreenFilePicker::ShowWithCallback("music", "*.ogg", false, c.select_none, RecordPick, g_context);
        } else {
            ScreenFilePicker::Show("music", "*.ogg", false, "Picked", c.select_none);
        }
        EXPECT_EQ(picker_->GetComp("SelectNone")->visible, c.select_none) << c.name;
        List()->SelectLineById("music/theme.ogg");
        picker_->OnUpdate(0.0f);
        if (strcmp(c.action, "back") == 0) {
            picker_->OnBackAction();
        } else if (strcmp(c.action, "FileList") == 0) {
            picker_->OnDoubleClick(List());
        } else {
            Click(c.action);
        }
        ASSERT_NO_FATAL_FAILURE(FinishLeaving()) << c.name;
        EXPECT_EQ(Replies(), c.replies) << c.name;
    }
}

TEST_F(ScreenFilePickerTest, SelectStaysOpenWithoutAnyoneToAnswerOrWithoutASelection) {
    Folders()["m"] = {"m/a.model", "m/b.model"};
    ScreenFilePicker::Show("m", "*.model", false, "", false);
    List()->SelectLineById("m/a.model");
    Click("Select");
    EXPECT_FALSE(picker_->leaving);
    ScreenFilePicker::Show("m", "*.model", false, "Picked", false);
    // The line selected on the previous opening stays selected; without one "Select" is off.
    EXPECT_STREQ(List()->GetSelectedLineId(), "m/a.model");
    List()->ClearSelection();
    picker_->OnUpdate(0.0f);
    EXPECT_FALSE(picker_->GetComp("Select")->active);
    Click("Select");
    Key(13);
    EXPECT_FALSE(picker_->leaving);
}

TEST_F(ScreenFilePickerTest, TheFilterIsRememberedPerFolderText) {
    Folders()["a"] = {"a/x.png"};
    ScreenFilePicker::Show("a", "*.png", false, "Picked", false);
    Type("x");
    Click("Cancel");
    ASSERT_NO_FATAL_FAILURE(FinishLeaving());
    ScreenFilePicker::Show("a;b", "*.png", false, "Picked", false);
    EXPECT_STREQ(Filter()->text.c_str(), "");
    ScreenFilePicker::Show("a", "*.png", false, "Picked", false);
    EXPECT_STREQ(Filter()->text.c_str(), "x");
    EXPECT_STREQ(picker_->filter.Get().c_str(), "x");
}

TEST_F(ScreenFilePickerTest, EditPathAsksAndKeepsOnlyValidFolders) {
    Folders()["models/textures"] = {"models/textures/w.png"};
    ScreenFilePicker::Show("models/", "*.png", false, "Picked", false);
    const struct {
        const char* answer;
        const char* folder;
        const char* wildcard;
    } cases[] = {
        {nullptr, "models", "*.png"},
        {"bad/*.jpg", "models", "*.png"},
        {"models/textures/", "models/textures", "*.png"},
        {"models/textures/*.jpg;*.png", "models/textures", "*.jpg;*.png"},
    };
    for (const auto& c : cases) {
        Log().clear();
        g_answer = c.answer;
        Click("EditPath");
        ASSERT_FALSE(Log().empty());
        EXPECT_EQ(Log()[0].rfind("call:EditValue: enter new path and wildcard|", 0), 0u) << Log()[0];
        EXPECT_STREQ(picker_->search_folder.c_str(), c.folder) << (c.answer ? c.answer : "null");
        EXPECT_STREQ(picker_->wildcard.c_str(), c.wildcard) << (c.answer ? c.answer : "null");
        // A non-null answer scans again.
        int searches = 0;
        for (const std::string& line : Log()) searches += line.rfind("find:", 0) == 0 ? 1 : 0;
        EXPECT_EQ(searches, c.answer ? 1 : 0);
    }
    Log().clear();
    g_answer = nullptr;
    Click("EditPath");
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log()[0], "call:EditValue: enter new path and wildcard|models/textures/*.jpg;*.png");
}

TEST_F(ScreenFilePickerTest, PreviewsFollowTheSelection) {
    test_support::MemoryFiles().files["stages/a.jpg"] = "jpg";
    Folders()["stages"] = {"stages/a.xml", "stages/b.xml", "stages/s.nut"};
    ScreenFilePicker::Show("stages", "*.xml;*.nut", false, "Picked", false);
    const struct {
        const char* id;
        const char* preview_path;
        bool can_preview;
    } cases[] = {
        {"stages/a.xml", "stages/a.jpg", true},
        {"stages/b.xml", "", false},
        {"stages/s.nut", "", false},
    };
    for (const auto& c : cases) {
        List()->SelectLineById(c.id);
        picker_->OnUpdate(0.0f);
        EXPECT_STREQ(picker_->preview_path.c_str(), c.preview_path) << c.id;
        EXPECT_EQ(picker_->CanPreview(), c.can_preview) << c.id;
    }
}

TEST_F(ScreenFilePickerTest, APickedFileAnswersAtOnceAndAnotherShowingReplacesTheFirst) {
    Folders()["a"] = {"a/x.png"};
    ScreenFilePicker::Show("a", "*.png", false, "First", false);
    ScreenFilePicker::Show("a", "*.png", false, "Second", false);
    EXPECT_EQ(manager().GetScreenFromTop(0), picker_.get());
    EXPECT_EQ(manager().GetScreenFromTop(1), receiver_.get());
    ScreenFilePicker::PickFile("a/x.png");
    EXPECT_EQ(Replies(), (Lines{"reply:Second=a/x.png"}));
    EXPECT_FALSE(ScreenFilePicker::GetRequest().shown);
    EXPECT_FALSE(manager().IsScreenInStack(picker_.get()));
    Log().clear();
    ScreenFilePicker::ShowWithCallback("a", "*.png", false, false, RecordPick, g_context);
    ScreenFilePicker::PickFile(nullptr);
    EXPECT_EQ(Replies(), (Lines{"callback:(null):ctx"}));
}

// The save form: the name box and its label shown, "Save" enabled only with a name, a click on a
// listed file putting its name in the box, and the typed name joined to the folder as the answer.
TEST_F(ScreenFilePickerTest, TheSaveFormAnswersTheTypedNameInTheFolder) {
    Folders()["res://stages"] = {"res://stages/arena.xml", "res://stages/start.xml"};
    ScreenFilePicker::ShowForSave("res://stages/", "*.xml;*.stage", "", RecordPick, g_context);
    ASSERT_EQ(manager().GetScreenFromTop(0), picker_.get());
    UICompEditbox* name = picker_->GetComp<UICompEditbox>("Name");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->IsVisible());
    EXPECT_TRUE(picker_->GetComp("NameLabel")->IsVisible());
    EXPECT_EQ(Text("Select"), "Save");
    EXPECT_EQ(ListIds(), (Lines{"res://stages/arena.xml", "res://stages/start.xml"}));
    picker_->OnUpdate(0.0f);
    EXPECT_FALSE(picker_->GetComp("Select")->active);
    // A file chosen in the list offers its name, to write over it.
    List()->SelectLineById("res://stages/start.xml");
    picker_->OnUpdate(0.0f);
    EXPECT_STREQ(name->text.c_str(), "start.xml");
    name->SetText("%s", "new-room");
    picker_->OnUpdate(0.0f);
    EXPECT_TRUE(picker_->GetComp("Select")->active);
    Click("Select");
    FinishLeaving();
    EXPECT_EQ(Replies(), (Lines{"callback:res://stages/new-room.xml:ctx"}));
    // The open form afterwards has no name box and selects as before.
    Log().clear();
    ScreenFilePicker::ShowWithCallback("res://stages", "*.xml", false, false, RecordPick, g_context);
    EXPECT_FALSE(name->IsVisible());
    EXPECT_EQ(Text("Select"), "Select");
}

}  // namespace screen_file_picker_test
