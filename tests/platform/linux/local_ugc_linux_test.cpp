#include "platform/linux/local_ugc_linux.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/audio_input_services/platform_services/extension_module.h"
#include "engine/audio_input_services/platform_services/platform_service_tables.h"
#include "engine/core/program.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "platform/linux/extension_module_linux.h"
#include "tests/support/project_files.h"
#include "tests/support/test_engine.h"

static_assert(offsetof(dr_ugc_upload_event_t, result) == 4, "the result is the event's second int");
static_assert(offsetof(dr_ugc_upload_event_t, handle) == 8, "the upload handle follows the result");

namespace {

std::vector<dr_event_t> g_events;
void RecordPost(const dr_event_t* event) { g_events.push_back(*event); }

std::map<std::string, std::string> g_parameters;
const char* FakeParameter(const char* name) {
    auto found = g_parameters.find(name ? name : "");
    return found == g_parameters.end() ? nullptr : found->second.c_str();
}
bool NoFeatures(const char*) { return false; }

const char* const kFolder = "docs://Subscribed";

class LocalUGCLinuxTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.RecordMessages()
            .Set(&dr_api_t::DR_PostEvent, RecordPost)
            .Set(&dr_api_t::DR_GetProgramParameter, FakeParameter)
            .Set(&dr_api_t::DR_ProductFeatureExists, NoFeatures);
        files_.OpenAsProgram(engine_, "local-ugc-test", 64, 64);
        ASSERT_FALSE(HasFatalFailure());
        snprintf(DRI_Program->title, sizeof DRI_Program->title, "Testgame");
        docs_ = ConvertPathToNativePath(DRI_SCHEME_DOCS, "docs://").c_str();
        while (!docs_.empty() && docs_.back() == '/') docs_.pop_back();
        g_events.clear();
        g_parameters.clear();
    }
    void TearDown() override {
        g_events.clear();
        g_parameters.clear();
        files_.Close();
    }

    // Native helpers below the documents location; paths are relative to it.
    std::string Native(const std::string& relative) const { return docs_ + "/" + relative; }
    void Write(const std::string& relative, const std::string& text) const {
        const std::string native = Native(relative);
        ASSERT_EQ(0, system(("mkdir -p '" + native.substr(0, native.rfind('/')) + "'").c_str()));
        std::ofstream(native) << text;
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(Native(relative));
        if (!in) return "<none>";
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const {
        struct stat info {};
        return lstat(Native(relative).c_str(), &info) == 0;
    }
    std::vector<std::string> Entries(const std::string& relative) const {
        std::vector<std::string> names;
        if (DIR* folder = opendir(Native(relative).c_str())) {
            while (const dirent* entry = readdir(folder)) {
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
            }
            closedir(folder);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string InfoXml(const std::string& title) {
        return "<root><array id=\"INFO\"><node id=\"title\" value=\"" + title + "\" /></array></root>\n";
    }

    static std::vector<std::string> Listed(LocalUGCLinux& ugc) {
        std::vector<std::string> lines;
        for (int i = 0; i < ugc.GetItemCount(); i++) {
            const dr_ugc_item_t* item = ugc.GetItem(i);
            lines.push_back(std::string(item->id) + " " + item->title + " " + item->content_folder);
        }
        return lines;
    }
    // Publishes and runs the upload; the result code of its event 42, or -1 without one.
    static int Publish(LocalUGCLinux& ugc, const char* id, const char* folder, bool subscribe = true) {
        dr_ugc_item_t description{};
        std::string title = "A mod";
        description.title = &title[0];
        description.id = const_cast<char*>(id);
        description.content_folder = const_cast<char*>(folder);
        description.subscribe_after_upload = subscribe ? 1 : 0;
        g_events.clear();
        void* handle = ugc.PublishItem(&description);
        EXPECT_NE(nullptr, handle);
        EXPECT_TRUE(g_events.empty());  // the result comes later, as an event
        ugc.Update();
        if (g_events.size() != 1 || g_events[0].type != DR_EVENT_UGC_UPLOADED) return -1;
        EXPECT_EQ(handle, g_events[0].ugc_upload.handle);
        return g_events[0].ugc_upload.result;
    }

    test_support::TestEngine engine_;
    test_support::ProjectFiles files_;
    std::string docs_;
};

TEST_F(LocalUGCLinuxTest, WithoutAConfiguredFolderThereIsNoService) {
    struct Case {
        const char* folder;  // null: not configured
        bool service;
    } cases[] = {
        {nullptr, false},
        {"docs://Testgame Mods/subscribed", false},  // would list the items twice
        {"user://subscribed", false},
        {"docs://../outside", false},
        {"docs://", false},
        {kFolder, true},
    };
    dr_ugc_api_t table{};
    DRI_FillUGCTable(&table);
    for (const Case& c : cases) {
        g_parameters.clear();
        if (c.folder) g_parameters["ugc_folder"] = c.folder;
        ExtensionModuleLinux* module = new ExtensionModuleLinux();
        DRI_RegisterExtensionModule(module);
        DRI_InitializeExtensionModulesInList(dr);
        DRI_ResolveExtensionImplementations();
        DRI_InitializeExtensionImplementations();
        EXPECT_EQ(c.service, table.DR_UGC_IsEnabled()) << (c.folder ? c.folder : "<none>");
        EXPECT_EQ(0, table.DR_UGC_GetItemCount());
        EXPECT_EQ(nullptr, table.DR_UGC_GetItem(0));
        EXPECT_TRUE(table.DR_UGC_IsItemListReady());
        DRI_ShutdownExtensionModules();
    }
    EXPECT_FALSE(Exists("Testgame Mods/subscribed"));
}

TEST_F(LocalUGCLinuxTest, TheSubscribedItemsAreTheItemFolders) {
    Write("Subscribed/12/mod-info.xml", InfoXml("Twelve"));
    Write("Subscribed/abc_d/readme.txt", "no description");
    Write("Subscribed/not.an.id/mod-info.xml", InfoXml("Dots"));
    Write("Subscribed/77", "a file, not a folder");
    Write("Elsewhere/mod-info.xml", InfoXml("Linked"));
    ASSERT_EQ(0, symlink(Native("Elsewhere").c_str(), Native("Subscribed/linked").c_str()));
    LocalUGCLinux ugc(kFolder);
    ASSERT_TRUE(ugc.Initialize());
    EXPECT_EQ((std::vector<std::string>{"12 Twelve docs://Subscribed/12", "abc_d abc_d docs://Subscribed/abc_d"}),
              Listed(ugc));
    // Records of items still there keep their address across a refresh.
    dr_ugc_item_t* twelve = ugc.GetItem(0);
    Write("Subscribed/10/mod-info.xml", InfoXml("Ten"));
    ugc.RefreshItems();
    ASSERT_EQ(3, ugc.GetItemCount());
    EXPECT_EQ(twelve, ugc.GetItem(1));
    EXPECT_EQ(nullptr, ugc.GetItem(3));
    EXPECT_EQ(nullptr, ugc.GetItem(-1));
}

TEST_F(LocalUGCLinuxTest, PublishingCopiesTheModAndPostsEvent42) {
    Write("Testgame Mods/alpha/mod-info.xml", InfoXml("Alpha"));
    Write("Testgame Mods/alpha/data/items.xml", "<root/>");
    Write("Testgame Mods/alpha/.git/config", "hidden");
    Write("secret.txt", "outside the mod");
    ASSERT_EQ(0, symlink(Native("secret.txt").c_str(), Native("Testgame Mods/alpha/data/secret.txt").c_str()));
    LocalUGCLinux ugc(kFolder);
    ASSERT_TRUE(ugc.Initialize());
    EXPECT_EQ(0, Publish(ugc, nullptr, "docs://Testgame Mods/alpha"));
    EXPECT_EQ((std::vector<std::string>{"1 Alpha docs://Subscribed/1"}), Listed(ugc));
    EXPECT_EQ("<root/>", Read("Subscribed/1/data/items.xml"));
    EXPECT_FALSE(Exists("Subscribed/1/data/secret.txt"));
    EXPECT_FALSE(Exists("Subscribed/1/.git"));
    EXPECT_EQ((std::vector<std::string>{".published", "1"}), Entries("Subscribed"));  // no staging left

    // An update replaces the subscribed copy whole.
    ASSERT_EQ(0, unlink(Native("Testgame Mods/alpha/data/items.xml").c_str()));
    Write("Testgame Mods/alpha/data/actors.xml", "<root/>");
    EXPECT_EQ(0, Publish(ugc, "1", "docs://Testgame Mods/alpha"));
    EXPECT_FALSE(Exists("Subscribed/1/data/items.xml"));
    EXPECT_TRUE(Exists("Subscribed/1/data/actors.xml"));
    // Without subscribing, nothing new is listed.
    EXPECT_EQ(0, Publish(ugc, nullptr, "docs://Testgame Mods/alpha", false));
    EXPECT_EQ(1, ugc.GetItemCount());

    // What this player published is remembered across a restart.
    LocalUGCLinux restarted(kFolder);
    ASSERT_TRUE(restarted.Initialize());
    EXPECT_EQ(0, Publish(restarted, "2", "docs://Testgame Mods/alpha"));
    EXPECT_EQ(2, restarted.GetItemCount());
}

TEST_F(LocalUGCLinuxTest, UploadsThatWouldChangeWhatThePlayerDoesNotOwnFail) {
    Write("Testgame Mods/alpha/mod-info.xml", InfoXml("Alpha"));
    Write("Subscribed/55/mod-info.xml", InfoXml("Someone else's"));
    std::string deep = "Testgame Mods/deep";
    for (int i = 0; i < LocalUGCLinux::kMaxFolderDepth + 2; i++) deep += "/d";
    Write(deep + "/file.txt", "x");
    // One file past the byte limit (sparse, so nothing is written) and one file past the count.
    Write("Testgame Mods/huge/mod-info.xml", InfoXml("Huge"));
    ASSERT_EQ(0, truncate(Native("Testgame Mods/huge/mod-info.xml").c_str(), LocalUGCLinux::kMaxBytesPerItem + 1));
    Write("Testgame Mods/many/0.txt", "");
    for (int i = 1; i <= LocalUGCLinux::kMaxFilesPerItem; i++) {
        std::ofstream(Native("Testgame Mods/many/" + std::to_string(i) + ".txt"));
    }
    LocalUGCLinux ugc(kFolder);
    ASSERT_TRUE(ugc.Initialize());
    struct Case {
        const char* id;
        const char* folder;
    } cases[] = {
        {"55", "docs://Testgame Mods/alpha"},  // subscribed, not published by this player
        {"../55", "docs://Testgame Mods/alpha"},
        {nullptr, "docs://Subscribed/55"},  // the service's own folder
        {nullptr, "docs://Testgame Mods/../Subscribed"},
        {nullptr, "res://"},
        {nullptr, "docs://Testgame Mods/missing"},
        {nullptr, "docs://Testgame Mods/deep"},  // nested deeper than an upload copies
        {nullptr, "docs://Testgame Mods/huge"},  // more bytes than an item may hold
        {nullptr, "docs://Testgame Mods/many"},  // more files than an item may hold
    };
    for (const Case& c : cases) {
        EXPECT_EQ(1, Publish(ugc, c.id, c.folder)) << (c.id ? c.id : "-") << " " << c.folder;
    }
    EXPECT_EQ(InfoXml("Someone else's"), Read("Subscribed/55/mod-info.xml"));
    EXPECT_EQ(1, ugc.GetItemCount());
    EXPECT_EQ(nullptr, ugc.PublishItem(nullptr));
}

TEST_F(LocalUGCLinuxTest, AtMostTheItemLimitOfUploadsWait) {
    Write("Testgame Mods/alpha/mod-info.xml", InfoXml("Alpha"));
    LocalUGCLinux ugc(kFolder);
    ASSERT_TRUE(ugc.Initialize());
    dr_ugc_item_t description{};
    std::string title = "A mod";
    description.title = &title[0];
    description.content_folder = const_cast<char*>("docs://Testgame Mods/missing");
    for (int i = 0; i < LocalUGCLinux::kMaxItems; i++) ASSERT_NE(nullptr, ugc.PublishItem(&description));
    description.content_folder = const_cast<char*>("docs://Testgame Mods/alpha");
    void* over = ugc.PublishItem(&description);
    g_events.clear();
    for (int i = 0; i <= LocalUGCLinux::kMaxItems; i++) ugc.Update();
    ASSERT_EQ(static_cast<size_t>(LocalUGCLinux::kMaxItems) + 1, g_events.size());
    EXPECT_EQ(over, g_events.back().ugc_upload.handle);
    EXPECT_EQ(1, g_events.back().ugc_upload.result) << "the upload past the limit is refused";
    EXPECT_EQ(0, ugc.GetItemCount());
}

TEST_F(LocalUGCLinuxTest, UnsubscribingRemovesOnlyTheItemFolder) {
    Write("Subscribed/7/mod-info.xml", InfoXml("Seven"));
    Write("Subscribed/8/mod-info.xml", InfoXml("Eight"));
    Write("Keep/file.txt", "kept");
    ASSERT_EQ(0, symlink(Native("Keep").c_str(), Native("Subscribed/7/link").c_str()));
    LocalUGCLinux ugc(kFolder);
    ASSERT_TRUE(ugc.Initialize());
    for (const char* id : {"../Keep", "8/..", "docs://Keep", "", "Keep"}) ugc.UnsubscribeItem(id);
    ugc.UnsubscribeItem(nullptr);
    EXPECT_EQ(2, ugc.GetItemCount());
    ugc.UnsubscribeItem("7");
    EXPECT_FALSE(Exists("Subscribed/7"));
    EXPECT_EQ("kept", Read("Keep/file.txt"));
    EXPECT_EQ((std::vector<std::string>{"8 Eight docs://Subscribed/8"}), Listed(ugc));
}

TEST_F(LocalUGCLinuxTest, IdsAndNamesStayInsideOneFolder) {
    struct Case {
        const char* text;
        bool id;
        bool name;
    } cases[] = {
        {"1234", true, true},    {"my-mod_2", true, true},    {"a.b", false, true},      {"..", false, false},
        {"a/b", false, false},   {"docs://x", false, false},  {".hidden", false, false}, {"", false, false},
        {nullptr, false, false}, {"with space", false, true}, {"quo\"te", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.id, LocalUGCLinux::IsValidId(c.text)) << (c.text ? c.text : "<null>");
        EXPECT_EQ(c.name, LocalUGCLinux::IsValidName(c.text)) << (c.text ? c.text : "<null>");
    }
    EXPECT_FALSE(LocalUGCLinux::IsValidId(std::string(65, 'a').c_str()));
    EXPECT_FALSE(LocalUGCLinux::IsValidName(std::string(201, 'a').c_str()));
}

}  // namespace
