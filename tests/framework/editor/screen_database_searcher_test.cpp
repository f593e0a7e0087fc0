// The database searcher in-process on a real screen manager over the project's UI file and three
// small databases the test writes: case-sensitive matches in file names, array attributes and
// node values but never in comments, the count, the snapshot taken on entry and renewed by
// "LoadAllDatabases", the help text, opening a database's file, and a database unloaded while
// the searcher is open.
#include "framework/editor/screen_database_searcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recorded_events.h"

namespace screen_database_searcher_test {

using Names = std::vector<std::string>;

const char kItems[] = "searcher-test/items12.xml";
const char kWeapons[] = "searcher-test/weapons.xml";
const char kArmour[] = "searcher-test/armour.xml";
const char kLate[] = "searcher-test/late.xml";
const char kExtra[] = "searcher-test/extra.xml";

// A name only in the file name; an attribute with 12, a lower-case sword and a comment holding
// Sword, Secret and 12; a value holding 12 and a key holding Sword.
const char kItemsText[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"misc\">\n\t\t<node id=\"cup\" "
    "volume=\"3\"/>\n\t</array>\n</root>\n";
const char kWeaponsText[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<!-- Sword Secret 12 -->\n\t<array id=\"weapons\" "
    "tier=\"12\">\n\t\t<node id=\"blade\" name=\"sword\" damage=\"7\"/>\n\t</array>\n</root>\n";
const char kArmourText[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"armour\">\n\t\t<node id=\"plate\" "
    "weight=\"112\" Sword_slot=\"none\"/>\n\t</array>\n</root>\n";
const char kPlainText[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"plain\">\n\t\t<node id=\"n\" "
    "v=\"12\"/>\n\t</array>\n</root>\n";

std::vector<std::string> g_reports;
void RecordReport(int, const char* text) { g_reports.push_back(text ? text : ""); }

// The resources' XML files as the searcher's "LoadAllDatabases" finds them.
dr_string_list_t* FindFiles(const char*, const char* wildcards, bool recursive) {
    EXPECT_STREQ(wildcards, "*.xml");
    EXPECT_TRUE(recursive);
    Array<String> found;
    for (const char* name : {kItems, kWeapons, kArmour, kExtra}) found.Add(String(name));
    return DRI_MakeStringList(found);
}

class ScreenDatabaseSearcherTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(1280, 720));
        services_.engine->table()->fs->DR_FileSystem_FindFiles = FindFiles;
        searcher_ = std::make_unique<ScreenDatabaseSearcher>();
        ASSERT_TRUE(Screen::Preload(searcher_.get()));
        ASSERT_FALSE(searcher_->disabled);
        ASSERT_NE(List(), nullptr) << "the UI file loads";
        DataManager& data = DataManager::GetProgramInstance();
        for (const char* name : {kItems, kWeapons, kArmour}) ASSERT_NE(data.GetDatabase(name), nullptr);
        g_reports.clear();
        DRI_FileSystemReportHook = RecordReport;
    }
    void TearDown() override {
        DRI_FileSystemReportHook = nullptr;
        PopScreens();
        searcher_.reset();
        for (const char* name : {kItems, kWeapons, kArmour, kLate, kExtra})
            DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        CloseEditor();
    }
    void AddFiles() override {
        auto& files = ui_test::UIServices::Files();
        files["editor/ui/DatabaseSearcher.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/DatabaseSearcher.xml");
        files[kItems] = kItemsText;
        files[kWeapons] = kWeaponsText;
        files[kArmour] = kArmourText;
        files[kLate] = kPlainText;
        files[kExtra] = kPlainText;
    }
    UICompListbox* List() const { return searcher_->GetComp<UICompListbox>("DatabaseList"); }
    void Open() {
        manager().PushScreen(searcher_.get());
        ASSERT_EQ(manager().GetScreenFromTop(0), searcher_.get());
    }
    // The test's databases the list shows, in order (the program's own databases left out).
    Names Lines() const {
        Names lines;
        for (int i = 0; i < List()->GetLineCount(); i++) {
            const std::string id = List()->GetLine(i)->id.c_str();
            EXPECT_STREQ(List()->GetLine(i)->text.c_str(), id.c_str());
            if (id.rfind("searcher-test/", 0) == 0) lines.push_back(id);
        }
        return lines;
    }
    void TypeFilter(const char* text) {
        searcher_->GetComp<UICompEditbox>("Filter")->SetText("%s", text);
        searcher_->OnUpdate(0.016f);
    }
    std::string Count() const { return manager().GetCompText(searcher_->GetComp("NumberOfFiles"), "").c_str(); }
    void Click(const char* name) { searcher_->OnClick(searcher_->GetComp(name)); }

    std::unique_ptr<ScreenDatabaseSearcher> searcher_;
};

TEST_F(ScreenDatabaseSearcherTest, MatchesNamesAttributesAndValuesAsTypedButNeverComments) {
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        const char* filter;
        Names lines;
    };
    const Case cases[] = {
        {"12", {kItems, kWeapons, kArmour}},  // file name, attribute value, node value
        {"Sword", {kArmour}},                 // a node key; not the comment, not "sword"
        {"sword", {kWeapons}},
        {"tier", {kWeapons}},                 // an attribute key
        {"Secret", {}},                       // only in a comment
        {"blade", {kWeapons}},                // a node's id is one of its values
        {"weapons.x", {kWeapons}},
        {"", {kItems, kWeapons, kArmour}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        TypeFilter(c.filter);
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(Count(), std::to_string(List()->GetLineCount()) + " files");
    }
    TypeFilter("1 12");
    EXPECT_STREQ(searcher_->GetComp<UICompEditbox>("Filter")->text.c_str(), "112") << "spaces go as they are typed";
    EXPECT_EQ(Lines(), (Names{kArmour}));
    EXPECT_EQ(Count(), "1 files");
    EXPECT_EQ(List()->GetSelectedIndex(), 0) << "a single line is selected";
}

TEST_F(ScreenDatabaseSearcherTest, TheListIsTheDatabasesAtEntryUntilLoadAllDatabases) {
    ASSERT_NO_FATAL_FAILURE(Open());
    TypeFilter("12");
    List()->SelectLineById(kWeapons);
    DataManager& data = DataManager::GetProgramInstance();
    ASSERT_NE(data.GetDatabase(kLate), nullptr);
    TypeFilter("1");
    EXPECT_EQ(Lines(), (Names{kItems, kWeapons, kArmour})) << "loaded after entry: not listed yet";
    EXPECT_STREQ(List()->GetSelectedLineId(), kWeapons) << "the selection is kept across rebuilds";

    Click("LoadAllDatabases");
    EXPECT_EQ(Lines(), (Names{kItems, kWeapons, kArmour, kLate, kExtra}));
    EXPECT_STREQ(List()->GetSelectedLineId(), kWeapons);

    // Entering again takes a new snapshot and clears the filter.
    data.UnloadDatabaseByName(kExtra);
    PopScreens();
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_STREQ(searcher_->GetComp<UICompEditbox>("Filter")->text.c_str(), "");
    EXPECT_EQ(Lines(), (Names{kItems, kWeapons, kArmour, kLate}));
}

TEST_F(ScreenDatabaseSearcherTest, ADatabaseUnloadedWhileOpenLeavesTheList) {
    ASSERT_NO_FATAL_FAILURE(Open());
    DataManager::GetProgramInstance().UnloadDatabaseByName(kArmour);
    TypeFilter("12");
    EXPECT_EQ(Lines(), (Names{kItems, kWeapons}));
}

TEST_F(ScreenDatabaseSearcherTest, HelpOpeningAFileAndTheKeys) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Click("Help");
    ASSERT_EQ(manager().GetScreenFromTop(0), popup_.get());
    EXPECT_STREQ(manager().GetCompText(popup_->GetComp("Title"), "").c_str(), "About Database Searcher");
    EXPECT_STREQ(manager().GetCompText(popup_->GetComp("Text"), "").c_str(),
                 "A tool which can be used to find references to strings in databases. Matches the database names "
                 "and all keys and values inside. Does not match any comments.");
    EXPECT_STREQ(popup_->buttons.c_str(), "OK");
    PopScreens();
    ASSERT_NO_FATAL_FAILURE(Open());

    // Without a selected line nothing opens; with one the platform is asked for the database's file
    // (which it does not know here: the database lives in memory).
    List()->ClearSelection();
    Click("OpenInTextEditor");
    EXPECT_TRUE(g_reports.empty());
    TypeFilter("tier");
    ASSERT_EQ(List()->GetSelectedIndex(), 0);
    Click("OpenInTextEditor");
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("OpenPath"), std::string::npos) << g_reports[0];
    EXPECT_NE(g_reports[0].find(kWeapons), std::string::npos) << g_reports[0];

    // Enter and Space do nothing more; other keys move the list's cursor, the keyboard on the filter.
    TypeFilter("1");
    List()->SetSelectedIndex(0);
    for (int key : {13, 32}) {
        const dr_event_t event = test_support::KeyEvent(DR_EVENT_KEY_DOWN, key);
        EXPECT_TRUE(searcher_->OnEvent(&event));
        EXPECT_EQ(List()->GetSelectedIndex(), 0);
    }
    const dr_event_t down = test_support::KeyEvent(DR_EVENT_KEY_DOWN, 40);
    searcher_->OnEvent(&down);
    EXPECT_EQ(List()->GetSelectedIndex(), 1);
    EXPECT_EQ(manager().pointers[0].focus, searcher_->GetComp("Filter"));
    Click("Back");
    EXPECT_TRUE(searcher_->leaving);
}

}  // namespace screen_database_searcher_test
