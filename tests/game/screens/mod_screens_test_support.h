// What the mod screen tests share: the engine's file system on res/ over a fresh temporary user
// directory whose docs root holds fixture mods (mod-info.xml, preview.jpg, an optional
// mod-autoexec.nut), a user-content service of the test's own, the search path list kept by the
// test, engine string commands recorded, and the framework's mod manager shut down before and
// after each test.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/mod_manager.h"
#include "game/screens/screen_mods.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "engine/data/path_rules.h"
#include "tests/support/project_files.h"

namespace game_screens_test {

inline const char* ModsFolder() { return "docs://Gloomkin Mods"; }
inline std::string ModFolder(const std::string& name) { return std::string(ModsFolder()) + "/" + name; }
// What a fixture mod's start script prints when it runs.
inline std::string AutoexecMark(const std::string& name) { return "<Squirrel> autoexec " + name; }

struct FixtureMod {
    std::string folder;  // below the mods folder
    std::string title;
    std::string tags;
    std::string version = "1.0.0";
    std::string launch_stage;  // none when empty
    bool autoexec = false;
};

inline FixtureMod Mod(const std::string& folder, const std::string& title, const std::string& tags = "",
                      const std::string& version = "1.0.0", const std::string& launch_stage = "",
                      bool autoexec = false) {
    FixtureMod mod;
    mod.folder = folder;
    mod.title = title;
    mod.tags = tags;
    mod.version = version;
    mod.launch_stage = launch_stage;
    mod.autoexec = autoexec;
    return mod;
}

// A user-content service: subscribed items with folders of their own, a list that is ready
// when the test says so, and what the screens asked of it.
struct FakeUgcService {
    bool enabled = true;
    bool ready = true;
    std::vector<dr_ugc_item_t> items;
    std::vector<std::string> item_texts[3];  // id, title, content folder of each item
    std::vector<std::string> unsubscribed;
    int refreshes = 0;
    int browses = 0;
};

inline FakeUgcService& Ugc() {
    static FakeUgcService service;
    return service;
}

inline std::vector<std::string>& SearchPaths() {
    static std::vector<std::string> paths;
    return paths;
}

inline std::vector<std::string>& EngineCommands() {
    static std::vector<std::string> commands;
    return commands;
}

namespace mod_fakes {

inline bool UgcEnabled() { return Ugc().enabled; }
inline void UgcRefresh() { Ugc().refreshes++; }
inline bool UgcReady() { return Ugc().ready; }
inline int UgcCount() { return static_cast<int>(Ugc().items.size()); }
inline dr_ugc_item_t* UgcItem(int index) {
    if (index < 0 || index >= UgcCount()) return nullptr;
    return &Ugc().items[static_cast<size_t>(index)];
}
// The records point into the texts, so they are made anew after every change of the list.
inline void RebuildItems() {
    FakeUgcService& ugc = Ugc();
    ugc.items.clear();
    for (size_t i = 0; i < ugc.item_texts[0].size(); i++) {
        dr_ugc_item_t item{};
        item.id = &ugc.item_texts[0][i][0];
        item.title = &ugc.item_texts[1][i][0];
        item.content_folder = &ugc.item_texts[2][i][0];
        item.visibility = 2;
        ugc.items.push_back(item);
    }
}
// The service forgets the item, as a real one does.
inline void UgcUnsubscribe(const char* id) {
    FakeUgcService& ugc = Ugc();
    ugc.unsubscribed.push_back(id ? id : "");
    for (size_t i = 0; id && i < ugc.item_texts[0].size(); i++) {
        if (ugc.item_texts[0][i] != id) continue;
        for (auto& texts : ugc.item_texts) texts.erase(texts.begin() + static_cast<long>(i));
        break;
    }
    RebuildItems();
}
inline void UgcBrowse() { Ugc().browses++; }

inline void AddSearchPath(const char* path, bool first) {
    if (!path) return;
    if (first) {
        SearchPaths().insert(SearchPaths().begin(), path);
    } else {
        SearchPaths().push_back(path);
    }
}
inline void RemoveSearchPath(const char* path) {
    std::vector<std::string>& paths = SearchPaths();
    if (path) paths.erase(std::remove(paths.begin(), paths.end(), std::string(path)), paths.end());
}
inline bool SearchPathExists(const char* path) {
    const std::vector<std::string>& paths = SearchPaths();
    return path && std::find(paths.begin(), paths.end(), std::string(path)) != paths.end();
}
inline bool OpenPath(const char* path) {
    EngineCommands().push_back(std::string("OpenPath ") + (path ? path : ""));
    return true;
}

// The commands of the screens under test; the UI's own keyboard commands are left out.
inline const char* RecordCall(const char* command, const char* parameter) {
    if (!command || TextEndsWith(command, "KeyboardInput")) return nullptr;
    EngineCommands().push_back(std::string(command) + " " + (parameter ? parameter : ""));
    return nullptr;
}

// Only the docs root is listed for real: the shader reload then finds no new effect files, so
// the shader registry is left as it was.
inline dr_string_list_t* (*&RealFindFiles())(const char*, const char*, bool) {
    static dr_string_list_t* (*real)(const char*, const char*, bool) = nullptr;
    return real;
}
inline dr_string_list_t* FindFiles(const char* path, const char* wildcards, bool recursive) {
    if (path && strncmp(path, "docs://", 7) == 0 && RealFindFiles()) return RealFindFiles()(path, wildcards, recursive);
    return new dr_string_list_t{nullptr, 0};
}

}  // namespace mod_fakes

class ModScreenTest : public GameScreenTest {
protected:
    // The screens' services with the mod screens' UI files, the fakes installed, a program
    // named "Gloomkin" and a fresh mod manager.
    void StartModScreens() {
        Features().clear();
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, FeatureListed);
        files_.OpenAsProgram(*services_.engine, "mod-screens", 800, 600);
        ASSERT_FALSE(HasFatalFailure());
        snprintf(DRI_Program->id, sizeof DRI_Program->id, "%s", "gloomkin");
        snprintf(DRI_Program->title, sizeof DRI_Program->title, "%s", "Gloomkin");
        // The templates and the screens' UI files come from res/ through the file system.
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        saved_index_modified_ = ProfileManager::Instance().index_modified;
        saved_crash_record_ = CrashInfo::Instance();
        Ugc() = FakeUgcService();
        SearchPaths().clear();
        EngineCommands().clear();
        dr_ugc_api_t* ugc = services_.engine->Fake(&dr_api_t::ugc);
        ugc->DR_UGC_IsEnabled = mod_fakes::UgcEnabled;
        ugc->DR_UGC_RefreshItems = mod_fakes::UgcRefresh;
        ugc->DR_UGC_IsItemListReady = mod_fakes::UgcReady;
        ugc->DR_UGC_GetItemCount = mod_fakes::UgcCount;
        ugc->DR_UGC_GetItem = mod_fakes::UgcItem;
        ugc->DR_UGC_UnsubscribeItem = mod_fakes::UgcUnsubscribe;
        ugc->DR_UGC_BrowseItems = mod_fakes::UgcBrowse;
        // The mods' search paths stay the test's, and nothing is opened with the system.
        dr_file_system_api_t* fs = services_.engine->Patch(&dr_api_t::fs);
        mod_fakes::RealFindFiles() = fs->DR_FileSystem_FindFiles;
        fs->DR_FileSystem_FindFiles = mod_fakes::FindFiles;
        fs->DR_FileSystem_AddSearchPath = mod_fakes::AddSearchPath;
        fs->DR_FileSystem_RemoveSearchPath = mod_fakes::RemoveSearchPath;
        fs->DR_FileSystem_SearchPathExists = mod_fakes::SearchPathExists;
        fs->DR_FileSystem_OpenPath = mod_fakes::OpenPath;
        services_.engine->Set(&dr_api_t::DR_Call, mod_fakes::RecordCall);
        Manager().Shutdown();
    }

    void TearDown() override {
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
        Manager().Shutdown();
        // The databases the manager read or made go with the test.
        written_.push_back(std::string(ModsFolder()) + "/active-mods.xml");
        for (const std::string& name : written_) DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
        written_.clear();
        Ugc() = FakeUgcService();
        SearchPaths().clear();
        EngineCommands().clear();
        mod_fakes::RealFindFiles() = nullptr;
        // As GameScreenTest::TearDown, with the file system closed before the services whose
        // locks it holds.
        ScreenManager& screens = ScreenManager::Instance();
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        Screen::UnloadAllScreens();
        stubs_.clear();
        ProfileManager::Instance().saver.WaitForThread();
        ProfileManager::Instance().index = nullptr;
        ProfileManager::Instance().index_modified = saved_index_modified_;
        CrashInfo::Instance() = saved_crash_record_;
        Features().clear();
        files_.Close();
        services_.Stop();
    }

    static ModManager& Manager() { return CobaltfernFramework::Instance().mods; }

    static std::string InfoXml(const FixtureMod& mod) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"INFO\">\n";
        const std::pair<const char*, std::string> values[] = {
            {"title", mod.title},
            {"author", "Fixture Author"},
            {"description", "A fixture mod for the tests."},
            {"mod_version", mod.version},
            {"required_program_id", "gloomkin"},
            {"required_mod_api_version", "1"},
            {"tags", mod.tags},
        };
        for (const auto& value : values) {
            xml += "\t\t<node id=\"" + std::string(value.first) + "\" value=\"" + value.second + "\"/>\n";
        }
        xml += "\t</array>\n";
        if (!mod.launch_stage.empty()) {
            xml += "\t<array id=\"PLAY\">\n\t\t<node id=\"launch_stage\" value=\"" + mod.launch_stage + "\"/>\n\t</array>\n";
        }
        return xml + "</root>\n";
    }

    // A file below the docs root, its folders made.
    void WriteFile(const std::string& path, const std::string& text) {
        const std::string native = ConvertPathToNativePath(DRI_SCHEME_DOCS, path.c_str()).c_str();
        const std::string folder = native.substr(0, native.rfind('/'));
        ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
        std::ofstream(native) << text;
        written_.push_back(path);
    }

    // The mod's files in its folder; the folder is below the mods folder unless given whole.
    std::string WriteMod(const FixtureMod& mod, const std::string& whole_folder = "") {
        const std::string folder = whole_folder.empty() ? ModFolder(mod.folder) : whole_folder;
        WriteFile(folder + "/mod-info.xml", InfoXml(mod));
        WriteFile(folder + "/preview.jpg", "not a picture");
        if (mod.autoexec) WriteFile(folder + "/mod-autoexec.nut", "print(\"autoexec " + mod.title + "\");\n");
        return folder;
    }

    // A subscribed item whose files are in a folder outside the mods folder.
    void Subscribe(const std::string& id, const FixtureMod& mod) {
        const std::string folder = WriteMod(mod, "docs://subscriptions/" + id);
        FakeUgcService& ugc = Ugc();
        ugc.item_texts[0].push_back(id);
        ugc.item_texts[1].push_back(mod.title);
        ugc.item_texts[2].push_back(folder);
        mod_fakes::RebuildItems();
    }

    // Removes every fixture mod's files.
    void RemoveMods() {
        for (const char* root : {ModsFolder(), "docs://subscriptions"}) {
            const std::string native = ConvertPathToNativePath(DRI_SCHEME_DOCS, root).c_str();
            ASSERT_EQ(0, system(("rm -rf '" + native + "'").c_str()));
        }
    }

    static bool Printed(const std::string& text) { return Recorded(test_support::MessageKind::kPopup, text); }

    test_support::ProjectFiles files_;
    std::vector<std::string> written_;  // docs paths of the fixture files
};

}  // namespace game_screens_test
