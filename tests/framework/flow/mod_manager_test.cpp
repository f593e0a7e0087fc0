#include "framework/flow/mod_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "engine/startup/services_table.h"
#include "framework/script/squirrel_manager.h"
#include "tests/support/project_files.h"
#include "tests/support/test_engine.h"

namespace {

// The subscribed items the fake user-content service lists, in its order.
struct FakeItem {
    std::string id, title, folder;
    dr_ugc_item_t record{};
};
std::vector<FakeItem> g_items;
std::vector<std::string> g_unsubscribed;

int FakeItemCount() { return static_cast<int>(g_items.size()); }
dr_ugc_item_t* FakeGetItem(int index) {
    if (index < 0 || index >= FakeItemCount()) return nullptr;
    FakeItem& item = g_items[static_cast<size_t>(index)];
    item.record = dr_ugc_item_t{};
    item.record.id = &item.id[0];
    item.record.title = &item.title[0];
    item.record.content_folder = &item.folder[0];
    return &item.record;
}
void FakeUnsubscribe(const char* id) { g_unsubscribed.push_back(id ? id : "(null)"); }

std::string InfoXml(const std::vector<std::pair<std::string, std::string>>& info, const char* launch_stage = nullptr) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n\t<array id=\"INFO\">\n";
    for (const auto& entry : info) xml += "\t\t<node id=\"" + entry.first + "\" value=\"" + entry.second + "\" />\n";
    xml += "\t</array>\n";
    if (launch_stage)
        xml += std::string("\t<array id=\"PLAY\">\n\t\t<node id=\"launch_stage\" value=\"") + launch_stage +
               "\" />\n\t</array>\n";
    return xml + "</root>\n";
}

std::string ModXml(const std::string& title, const std::string& tags) {
    return InfoXml({{"title", title},
                    {"author", "Tester"},
                    {"description", "A mod for the tests."},
                    {"mod_version", "1.0.0"},
                    {"required_program_id", "test.game"},
                    {"required_mod_api_version", "1"},
                    {"tags", tags}});
}

class ModManagerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.Fill(DRI_FillServicesTable).RecordMessages();
        files_.OpenAsProgram(engine_, "mod-manager-test", 64, 64);
        ASSERT_FALSE(HasFatalFailure());
        snprintf(DRI_Program->id, sizeof DRI_Program->id, "test.game");
        snprintf(DRI_Program->title, sizeof DRI_Program->title, "Testgame");
        dr_ugc_api_t* ugc = engine_.Fake(&dr_api_t::ugc);
        ugc->DR_UGC_GetItemCount = FakeItemCount;
        ugc->DR_UGC_GetItem = FakeGetItem;
        ugc->DR_UGC_UnsubscribeItem = FakeUnsubscribe;
        g_items.clear();
        g_unsubscribed.clear();
    }
    void TearDown() override {
        manager_.Shutdown();
        if (scripts_) SquirrelManager::Instance().Shutdown();
        g_items.clear();
        files_.Close();
    }

    // Writes a file below the documents location ("docs://" path), making its folders.
    static void Write(const std::string& path, const std::string& text) {
        const std::string native = ConvertPathToNativePath(DRI_SCHEME_DOCS, path.c_str()).c_str();
        const std::string folder = native.substr(0, native.rfind('/'));
        ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
        std::ofstream(native) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(ConvertPathToNativePath(DRI_SCHEME_DOCS, path.c_str()).c_str());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Subscribe(const std::string& id, const std::string& title, const std::string& tags) {
        const std::string folder = "docs://subscribed/" + id;
        Write(folder + "/mod-info.xml", ModXml(title, tags));
        g_items.push_back(FakeItem{id, title, folder, {}});
    }

    // Local mods of every kind the rules tell apart.
    void MakeLocalMods() {
        const std::string mods = "docs://Testgame Mods/";
        Write(mods + "alpha/mod-info.xml", ModXml("Alpha", "GAMEPLAY"));
        Write(mods + "lang/mod-info.xml", ModXml("Finnish", "LOCALIZATION"));
        Write(mods + "lang/localizations/fi/language.xml", "<root/>");
        Write(mods + "lang/localizations/fi/info.xml", "<root/>");
        Write(mods + "lang-plus/mod-info.xml", ModXml("Finnish plus", "LOCALIZATION"));
        Write(mods + "lang-plus/localizations/fi/language.xml", "<root/>");
        Write(mods + "lang-plus/scripts/main.nut", "// shadows the game's script\n");
        Write(mods + "two-tags/mod-info.xml", ModXml("Two tags", "LOCALIZATION,UI"));
        Write(mods + "bare/mod-info.xml", "<root><array id=\"OTHER\"/></root>\n");
    }

    std::string Folder(const char* name) const { return std::string("docs://Testgame Mods/") + name; }

    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (int i = 0; i < manager_.GetModCount(); i++) titles.push_back(manager_.GetMod(i)->title.c_str());
        return titles;
    }
    std::vector<std::string> MountedIds() {
        std::vector<std::string> ids;
        for (int i = 0; i < manager_.GetModCount(); i++) {
            const ModInfo* mod = manager_.GetMod(i);
            if (mod->mounted && DR_FileSystem_SearchPathExists(mod->content_folder.c_str()))
                ids.push_back(mod->id.c_str());
        }
        return ids;
    }
    void Start() {
        manager_.Initialize();
        ASSERT_TRUE(manager_.IsInitialized());
        manager_.RefreshModList();
    }

    test_support::TestEngine engine_;
    test_support::ProjectFiles files_;
    ModManager manager_;
    bool scripts_ = false;
};

TEST_F(ModManagerTest, ListsSubscribedThenLocalModsWithTheirTitles) {
    Subscribe("4711", "Big Swords", "GAMEPLAY");
    MakeLocalMods();
    EXPECT_EQ("docs://Testgame Mods", std::string(manager_.GetModsFolder().c_str()));
    Start();
    EXPECT_EQ((std::vector<std::string>{"Big Swords", "[LOCAL] Alpha", "[LOCAL] ", "[LOCAL] Finnish",
                                        "[LOCAL] Finnish plus", "[LOCAL] Two tags"}),
              Titles());
    const ModInfo* subscribed = manager_.GetMod(0);
    EXPECT_EQ("4711", std::string(subscribed->id.c_str()));
    EXPECT_FALSE(subscribed->is_local);
    EXPECT_EQ(&g_items[0].record, subscribed->item);
    const ModInfo* alpha = manager_.GetMod(1);
    EXPECT_EQ(Folder("alpha"), alpha->id.c_str());
    EXPECT_EQ(Folder("alpha"), alpha->content_folder.c_str());
    EXPECT_EQ(Folder("alpha") + "/", alpha->source_folder.c_str());
    EXPECT_TRUE(alpha->is_local);
    EXPECT_EQ(nullptr, alpha->item);
    // A description without INFO leaves a fresh record behind its folder and prefix.
    const ModInfo* bare = manager_.GetMod(2);
    EXPECT_EQ(Folder("bare"), bare->id.c_str());
    EXPECT_TRUE(bare->author.IsEmpty() && bare->tags.IsEmpty() && bare->source_folder.IsEmpty());
    EXPECT_EQ("1", std::string(bare->required_mod_api_version.c_str()));
    EXPECT_EQ(nullptr, manager_.GetMod(-1));
    EXPECT_EQ(nullptr, manager_.GetMod(manager_.GetModCount()));
}

TEST_F(ModManagerTest, OnlyTheStoredChoiceOrAPureTranslationEnablesAMod) {
    MakeLocalMods();
    Write("docs://Testgame Mods/active-mods.xml",
          "<root><array id=\"MODS\">"
          "<node id=\"docs://Testgame Mods/bare\" enabled=\"yes\" />"
          "</array></root>\n");
    Start();
    struct Case {
        const char* folder;
        const char* stored;  // null: nothing stored
        bool enabled;
    } cases[] = {
        {"alpha", nullptr, false},      // the player never agreed
        {"lang", nullptr, true},        // translation files only
        {"lang-plus", nullptr, false},  // a translation that also brings a script
        {"two-tags", nullptr, false},   // tags not exactly LOCALIZATION
        {"bare", "yes", false},        {"alpha", "1", true},     {"alpha", "true", true},     {"alpha", "TRUE", true},
        {"alpha", "True", false},      {"lang", "false", false}, {"lang-plus", "true", true},
    };
    for (const Case& c : cases) {
        if (c.stored && strcmp(c.stored, "yes") != 0) {
            manager_.active_mods->SetNodeValue("MODS", Folder(c.folder).c_str(), "enabled", c.stored);
        }
        EXPECT_EQ(c.enabled, manager_.IsModEnabled(Folder(c.folder).c_str()))
            << c.folder << " " << (c.stored ? c.stored : "-");
    }
    EXPECT_FALSE(manager_.IsModEnabled("no such mod"));
    ModManager uninitialised;
    EXPECT_FALSE(uninitialised.IsModEnabled(Folder("lang").c_str()));
}

TEST_F(ModManagerTest, ApplyingMountsOnlyEnabledModsAndTellsWhetherGameDataChanged) {
    MakeLocalMods();
    Start();
    // No stored states: only the pure translation goes up, and it needs no reload.
    EXPECT_FALSE(manager_.ApplyMods());
    EXPECT_EQ((std::vector<std::string>{Folder("lang")}), MountedIds());
    const std::string saved = Read("docs://Testgame Mods/active-mods.xml");
    EXPECT_NE(std::string::npos, saved.find("MODS"));
    EXPECT_EQ(std::string::npos, saved.find("lang"));

    struct Step {
        const char* folder;
        bool enabled;
        bool reload;
        std::vector<std::string> mounted;
    } steps[] = {
        {"alpha", true, true, {Folder("alpha"), Folder("lang")}},
        {"alpha", false, true, {Folder("lang")}},  // taking game data away changes it too
        {"lang", false, false, {}},
        // Tagged as a translation, but its script changes game data.
        {"lang-plus", true, true, {Folder("lang-plus")}},
    };
    for (const Step& step : steps) {
        manager_.SetModEnabled(Folder(step.folder).c_str(), step.enabled);
        EXPECT_EQ(step.reload, manager_.ApplyMods()) << step.folder;
        EXPECT_EQ(step.mounted, MountedIds()) << step.folder;
    }
    // A translation that gains another file is no longer on by default.
    manager_.SetModEnabled(Folder("lang-plus").c_str(), false);
    manager_.active_mods->FindArray("MODS")->RemoveNode(Folder("lang").c_str());
    Write(Folder("lang") + "/ui/MainMenu.xml", "<root/>");
    manager_.ApplyMods();
    EXPECT_TRUE(MountedIds().empty());

    manager_.SetModEnabled(Folder("alpha").c_str(), true);
    manager_.ApplyMods();
    manager_.UnmountAll();
    EXPECT_FALSE(DR_FileSystem_SearchPathExists(Folder("alpha").c_str()));
    EXPECT_FALSE(manager_.GetMod(1)->mounted);
}

TEST_F(ModManagerTest, TheChangeTestFollowsTheOrderOfTheEnabledMods) {
    Subscribe("100", "First", "GAMEPLAY");
    Subscribe("200", "Second", "GAMEPLAY");
    Write("docs://Testgame Mods/active-mods.xml",
          "<root><array id=\"MODS\"><node id=\"100\" enabled=\"true\" /><node id=\"200\" enabled=\"true\" "
          "/></array></root>\n");
    Start();
    manager_.ApplyMods();
    // Started with enabled mods, their scripts have not run yet.
    EXPECT_TRUE(manager_.HaveEnabledModsChanged());
    manager_.RunModScripts();
    EXPECT_FALSE(manager_.HaveEnabledModsChanged());
    std::swap(g_items[0], g_items[1]);
    manager_.RefreshModList();
    EXPECT_TRUE(manager_.HaveEnabledModsChanged());
    manager_.RunModScripts();
    manager_.SetModEnabled("200", false);
    EXPECT_TRUE(manager_.HaveEnabledModsChanged());
}

TEST_F(ModManagerTest, AnIdWithAQuoteRoundTripsThroughTheActiveModList) {
    Start();
    const char* const kId = "item\"7 <a&b>";
    manager_.SetModEnabled(kId, true);
    manager_.SetModEnabled("off", false);
    manager_.SaveActiveMods();
    manager_.Shutdown();
    Start();
    EXPECT_TRUE(manager_.IsModEnabled(kId));
    EXPECT_EQ("false", std::string(manager_.active_mods->GetNodeValue("MODS", "off", "enabled")));
}

TEST_F(ModManagerTest, UnsubscribingUnmountsDisablesAndDropsTheMod) {
    Subscribe("300", "Third", "GAMEPLAY");
    Subscribe("301", "Fourth", "GAMEPLAY");
    Start();
    manager_.SetModEnabled("300", true);
    manager_.ApplyMods();
    ASSERT_TRUE(DR_FileSystem_SearchPathExists("docs://subscribed/300"));
    manager_.UnsubscribeMod("300");
    manager_.UnsubscribeMod("never listed");
    EXPECT_FALSE(DR_FileSystem_SearchPathExists("docs://subscribed/300"));
    EXPECT_EQ((std::vector<std::string>{"Fourth"}), Titles());
    EXPECT_EQ((std::vector<std::string>{"300", "never listed"}), g_unsubscribed);
    EXPECT_EQ("false", std::string(manager_.active_mods->GetNodeValue("MODS", "never listed", "enabled")));
    EXPECT_FALSE(manager_.IsModEnabled("300"));
}

TEST_F(ModManagerTest, AModNeverTakesOverASearchPathItDidNotAdd) {
    g_items.push_back(FakeItem{"500", "Everything", "res://", {}});
    Subscribe("501", "Fine", "GAMEPLAY");
    Start();
    manager_.SetModEnabled("500", true);
    manager_.SetModEnabled("501", true);
    EXPECT_TRUE(manager_.ApplyMods());
    EXPECT_EQ((std::vector<std::string>{"501"}), MountedIds());
    manager_.UnmountAll();
    manager_.UnsubscribeMod("500");
    EXPECT_TRUE(DR_FileSystem_SearchPathExists("res://"));
    EXPECT_FALSE(DR_FileSystem_SearchPathExists("docs://subscribed/501"));
}

TEST_F(ModManagerTest, ModScriptsRunOnlyForModsThePlayerEnabledAndStayModScripts) {
    scripts_ = true;
    ASSERT_TRUE(SquirrelManager::Instance().Initialize());
    MakeLocalMods();
    Write(Folder("alpha") + "/mod-autoexec.nut", "function AlphaRan() {}\nDR_SignalShutdown();\n");
    Write(Folder("two-tags") + "/mod-autoexec.nut", "function TwoTagsRan() {}\n");
    Write(Folder("lang") + "/mod-autoexec.nut", "function LangRan() {}\n");
    Start();
    manager_.SetModEnabled(Folder("alpha").c_str(), true);
    manager_.ApplyMods();
    manager_.RunModScripts();
    HSQUIRRELVM vm = SquirrelManager::Instance().GetMainVM();
    EXPECT_TRUE(SquirrelManager::Instance().HasFunction(vm, "AlphaRan"));
    EXPECT_FALSE(SquirrelManager::Instance().HasFunction(vm, "TwoTagsRan"));
    // The translation brought a script, so it is no longer on by default, and nothing runs.
    EXPECT_FALSE(SquirrelManager::Instance().HasFunction(vm, "LangRan"));
    const std::string script = Folder("alpha") + "/mod-autoexec.nut";
    EXPECT_EQ(1,
              test_support::CountTexts("Running mod script '" + script + "' of the mod in '" + Folder("alpha") + "'."));
    EXPECT_EQ(1, test_support::CountTexts("Script function 'DR_SignalShutdown' refused: outside developer mode only "
                                          "menu scripts may quit the program or change its screen mode.\n"));
    EXPECT_FALSE(DRI_Program->parameters.quit);
}

TEST_F(ModManagerTest, ReadingADescriptionForgetsThePreviousMod) {
    Write("docs://work/mod-info.xml-kit/mod-info.xml", ModXml("Kit", "GAMEPLAY"));
    Write("docs://work/stage-mod/mod-info.xml",
          InfoXml({{"title", "Stages"}, {"mod_version", "2.0.1"}}, "stages/first.xml"));
    Write("docs://work/broken/mod-info.xml",
          "<root><array id=\"PLAY\"><node id=\"launch_stage\" value=\"x\"/></array></root>");
    ModInfo mod;
    ASSERT_TRUE(mod.LoadFromFolder("docs://work/mod-info.xml-kit/"));
    EXPECT_EQ("docs://work/mod-info.xml-kit/", std::string(mod.source_folder.c_str()));
    EXPECT_TRUE(mod.launch_stage.IsEmpty());
    mod.id = "1234";
    mod.visibility = 0;
    ASSERT_TRUE(mod.LoadFromFile("docs://work/stage-mod/mod-info.xml"));
    EXPECT_EQ("stages/first.xml", std::string(mod.launch_stage.c_str()));
    EXPECT_TRUE(mod.author.IsEmpty());
    EXPECT_TRUE(mod.id.IsEmpty());
    EXPECT_FALSE(mod.LoadFromFile("docs://work/broken/mod-info.xml"));
    EXPECT_TRUE(mod.title.IsEmpty() && mod.source_folder.IsEmpty() && mod.launch_stage.IsEmpty());
    EXPECT_EQ(2, mod.visibility);
    EXPECT_FALSE(mod.LoadFromFolder(nullptr));
    EXPECT_FALSE(mod.LoadFromFile("docs://work/none/mod-info.xml"));
}

TEST_F(ModManagerTest, ValidationListsEveryProblemInOrder) {
    Write("docs://work/good/mod-info.xml", ModXml("Good mod", "GAMEPLAY"));
    Write("docs://work/good/preview.jpg", "jpeg");
    ModInfo good;
    ASSERT_TRUE(good.LoadFromFolder("docs://work/good"));
    EXPECT_TRUE(good.IsValid()) << good.Validate().c_str();

    ModInfo fresh;
    EXPECT_EQ(
        std::string("-Required_program_id value should be set to 'test.game'.\n"
                    "-mod_version value should be set to three part version string (MAJOR.MINOR.PATCH) like 1.0.0.\n"
                    "-Missing /mod-info.xml file.\n"
                    "-Missing /preview.jpg file.\n"
                    "-Title needs to be at least 2 charactes.\n"
                    "-Description is too short. At least 8 characters required.\n"
                    "-Author string is too short. Need to have at least 2 characters.\n"
                    "-Source path is not valid.\n"),
        fresh.Validate().c_str());

    Write("docs://work/no-preview/mod-info.xml", ModXml("No preview", "GAMEPLAY"));
    ModInfo other = good;
    other.required_mod_api_version = "2";
    other.required_program_id = "other.game";
    other.source_folder = "docs://work/no-preview/";
    EXPECT_EQ(std::string("-Required_mod_api_version should be set to '1'.\n"
                          "-Required_program_id value should be set to 'test.game'.\n"
                          "-Missing /preview.jpg file.\n"),
              other.Validate().c_str());
}

TEST_F(ModManagerTest, AVersionHasThreeNumericParts) {
    const std::string kVersionMessage =
        "-mod_version value should be set to three part version string (MAJOR.MINOR.PATCH) like 1.0.0.\n";
    struct Case {
        const char* version;
        bool valid;
    } cases[] = {
        {"1.0.0", true}, {"10.2.33", true},  {"1..0", true},   {"1.0.", true},    {"..", true},      {"", false},
        {"1.0", false},  {"1.0.0.0", false}, {"1.a.0", false}, {"1.0.-1", false}, {" 1.0.0", false},
    };
    for (const Case& c : cases) {
        ModInfo mod;
        mod.mod_version = c.version;
        const bool flagged = std::string(mod.Validate().c_str()).find(kVersionMessage) != std::string::npos;
        EXPECT_EQ(c.valid, !flagged) << "'" << c.version << "'";
    }
}

TEST_F(ModManagerTest, APublishDescriptionCopiesOnlyTheTextsThatAreSet) {
    ModInfo mod;
    mod.title = "Title";
    mod.content_folder = "docs://Testgame Mods/alpha";
    mod.visibility = 0;
    dr_ugc_item_t* description = mod.CreatePublishDescription();
    ASSERT_NE(nullptr, description);
    EXPECT_STREQ("Title", description->title);
    EXPECT_STREQ("", description->description);
    EXPECT_STREQ("docs://Testgame Mods/alpha", description->content_folder);
    EXPECT_EQ(nullptr, description->id);
    EXPECT_EQ(nullptr, description->tags);
    EXPECT_EQ(nullptr, description->source_folder);
    EXPECT_EQ(2, description->visibility);
    EXPECT_EQ(0, description->subscribe_after_upload);
    EXPECT_EQ(0, description->reserved);
    ModInfo::FreePublishDescription(description);
}

}  // namespace

namespace {

// Links under the mods folder, in an enabled mod or a switched-off one, neither hang the scan nor
// bring in anything outside: the mods are listed once each, and a mounted mod's names resolve only
// to files inside its own folder.
TEST_F(ModManagerTest, LinksUnderTheModsFolderNeitherLoopNorReachOutside) {
    MakeLocalMods();
    Write("docs://outside/secret.xml", "<root/>");
    Write("docs://Testgame Mods/alpha/data/own.xml", "<root/>");
    Write("docs://Testgame Mods/active-mods.xml",
          "<root><array id=\"MODS\"><node id=\"docs://Testgame Mods/alpha\" enabled=\"true\" /></array></root>\n");
    const auto native = [](const std::string& path) {
        return std::string(ConvertPathToNativePath(DRI_SCHEME_DOCS, path.c_str()).c_str());
    };
    struct Link {
        const char* at;
        std::string target;
    } links[] = {
        {"docs://Testgame Mods/alpha/here", "."},
        {"docs://Testgame Mods/alpha/data/again", ".."},
        {"docs://Testgame Mods/bare/root", "/"},
        {"docs://Testgame Mods/bare/loop", "."},
        {"docs://Testgame Mods/alpha/data/secret.xml", native("docs://outside/secret.xml")},
        {"docs://Testgame Mods/alpha/outside", native("docs://outside")},
        {"docs://Testgame Mods/linked", native("docs://Testgame Mods/alpha")},
    };
    for (const Link& link : links) ASSERT_EQ(0, symlink(link.target.c_str(), native(link.at).c_str())) << link.at;

    Start();
    EXPECT_EQ((std::vector<std::string>{"[LOCAL] Alpha", "[LOCAL] ", "[LOCAL] Finnish", "[LOCAL] Finnish plus",
                                        "[LOCAL] Two tags"}),
              Titles());
    manager_.ApplyMods();
    // The enabled mod and the default-on translation.
    EXPECT_EQ((std::vector<std::string>{Folder("alpha"), Folder("lang")}), MountedIds());
    EXPECT_TRUE(DR_FileSystem_FileExists("data/own.xml"));
    for (const char* name : {"data/secret.xml", "outside/secret.xml", "here/data/own.xml",
                             "data/again/data/own.xml"}) {
        EXPECT_FALSE(DR_FileSystem_FileExists(name)) << name;
        EXPECT_EQ(nullptr, DR_FileSystem_OpenFile(name, "rb")) << name;
    }
}

}  // namespace
