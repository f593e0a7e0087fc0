// What the mod creation and publishing tests share: the screens' UI files from res/editor/ui, a
// program of known id and title, fixture mods in the in-memory files below its mods folder, and a
// user-content service of the test's own that lists given items and records the uploads, with the
// folders made, the paths opened and the engine commands sent. All of it goes with the test.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <list>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tools/common/jpeg_encode.h"

namespace game_screens_test {
// Apart from the mods screens' own fakes, which share the outer namespace.
namespace mod_publish_test {

// A subscribed item: its id and title.
struct FakeItem {
    std::string id;
    std::string title;
};

// One upload as the service was given it.
struct Upload {
    bool has_id = false;
    std::string id;
    std::string title;
    std::string source_folder;
    std::string content_folder;
    int visibility = -1;
    int subscribe_after_upload = -1;
    void* handle = nullptr;
};

// The service's side and the file system's and engine's calls the screens made.
struct FakeUgc {
    std::list<std::string> texts;   // the items' texts (stable addresses)
    std::vector<dr_ugc_item_t> items;
    std::vector<Upload> uploads;
    bool give_handles = true;
    std::vector<std::string> directories_made;
    std::vector<std::string> paths_opened;
    std::vector<std::string> calls;  // "command parameter"

    void SetItems(const std::vector<FakeItem>& list) {
        texts.clear();
        items.clear();
        for (const FakeItem& item : list) {
            dr_ugc_item_t record{};
            texts.push_back(item.id);
            record.id = &texts.back()[0];
            texts.push_back(item.title);
            record.title = &texts.back()[0];
            items.push_back(record);
        }
    }
    // A handle no upload of this test was given.
    static void* OtherHandle() { return reinterpret_cast<void*>(static_cast<uintptr_t>(0xdead0)); }
};

inline FakeUgc& Ugc() {
    static FakeUgc fake;
    return fake;
}

inline bool UgcEnabled() { return true; }
inline void UgcNothing() {}
inline bool UgcReady() { return true; }
inline int UgcCount() { return static_cast<int>(Ugc().items.size()); }
inline dr_ugc_item_t* UgcItem(int index) {
    if (index < 0 || index >= UgcCount()) return nullptr;
    return &Ugc().items[static_cast<size_t>(index)];
}
inline void UgcPass(void*) {}
inline void UgcUnsubscribe(const char*) {}
inline void* UgcPublish(const dr_ugc_item_t* description) {
    Upload upload;
    upload.has_id = description->id != nullptr;
    upload.id = description->id ? description->id : "";
    upload.title = description->title ? description->title : "";
    upload.source_folder = description->source_folder ? description->source_folder : "";
    upload.content_folder = description->content_folder ? description->content_folder : "";
    upload.visibility = description->visibility;
    upload.subscribe_after_upload = description->subscribe_after_upload;
    if (Ugc().give_handles) upload.handle = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + Ugc().uploads.size()));
    Ugc().uploads.push_back(upload);
    return upload.handle;
}

inline bool RecordDirectory(const char* path) {
    Ugc().directories_made.push_back(path ? path : "");
    return true;
}
inline bool RecordOpenPath(const char* path) {
    Ugc().paths_opened.push_back(path ? path : "");
    return true;
}
inline const char* RecordCall(const char* command, const char* parameter) {
    Ugc().calls.push_back(std::string(command ? command : "") + " " + (parameter ? parameter : ""));
    return nullptr;
}

class ModPublishTest : public GameScreenTest {
protected:
    static constexpr const char* kModsFolder = "docs://Gloomkin Mods";

    void SetUp() override {
        Ugc() = FakeUgc();
        StartScreens({});
        for (const char* name : {"CreateMod", "PublishMod", "PublishingMod"}) {
            const std::string file = std::string("editor/ui/") + name + ".xml";
            ui_test::UIServices::Files()[file] = ProjectResource(file.c_str());
            ASSERT_FALSE(ui_test::UIServices::Files()[file].empty()) << file;
        }
        dr_ugc_api_t* ugc = services_.engine->Fake(&dr_api_t::ugc);
        ugc->DR_UGC_IsEnabled = UgcEnabled;
        ugc->DR_UGC_RefreshItems = UgcNothing;
        ugc->DR_UGC_IsItemListReady = UgcReady;
        ugc->DR_UGC_GetItemCount = UgcCount;
        ugc->DR_UGC_GetItem = UgcItem;
        ugc->DR_UGC_PassItemToImplementation = UgcPass;
        ugc->DR_UGC_UnsubscribeItem = UgcUnsubscribe;
        ugc->DR_UGC_PublishItem = UgcPublish;
        ugc->DR_UGC_BrowseItems = UgcNothing;
        dr->fs->DR_FileSystem_CreateDirectory = RecordDirectory;
        dr->fs->DR_FileSystem_OpenPath = RecordOpenPath;
        services_.engine->Set(&dr_api_t::DR_Call, RecordCall);
        saved_program_ = DRI_Program;
        program_ = dr_program_t{};
        snprintf(program_.id, sizeof program_.id, "%s", "gloomkin");
        snprintf(program_.title, sizeof program_.title, "%s", "Gloomkin");
        DRI_Program = &program_;
        // The screens of the test are all there is: events reach the top screen.
        saved_all_preloaded_ = ScreenManager::Instance().all_screens_preloaded;
        ScreenManager::Instance().all_screens_preloaded = true;
    }
    void TearDown() override {
        ScreenManager::Instance().all_screens_preloaded = saved_all_preloaded_;
        ScreenFilePicker::Close();
        GameScreenTest::TearDown();
        DRI_Program = saved_program_;
        Ugc() = FakeUgc();
    }

    static std::string ModFolder(const std::string& name) { return std::string(kModsFolder) + "/" + name; }

    // A mod-info.xml of the program, valid when its folder has a preview.
    static std::string ValidInfo(const std::string& title, const std::string& author = "Moth Keeper") {
        return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"INFO\">\n"
               "\t\t<node id=\"title\" value=\"" + title + "\" />\n"
               "\t\t<node id=\"author\" value=\"" + author + "\" />\n"
               "\t\t<node id=\"description\" value=\"Lights along the crypt walls.\" />\n"
               "\t\t<node id=\"mod_version\" value=\"1.2.0\" />\n"
               "\t\t<node id=\"required_program_id\" value=\"gloomkin\" />\n"
               "\t\t<node id=\"required_mod_api_version\" value=\"1\" />\n"
               "\t\t<node id=\"tags\" value=\"LIGHTS\" />\n"
               "\t</array>\n</root>\n";
    }

    // The mod's folder below the mods folder with its mod-info.xml and, when asked, a preview.
    static void WriteFixtureMod(const std::string& name, const std::string& info, bool with_preview = true) {
        ui_test::UIServices::Files()[ModFolder(name) + "/mod-info.xml"] = info;
        if (!with_preview) return;
        const uint8_t pixels[16] = {200, 40, 40, 255, 40, 200, 40, 255, 40, 40, 200, 255, 200, 200, 40, 255};
        ui_test::UIServices::Files()[ModFolder(name) + "/preview.jpg"] = tool_jpeg::EncodeRgba(2, 2, pixels, 90);
    }

    static std::string CompText(Screen* screen, const char* name) {
        UIComp* comp = screen->GetComp(name);
        if (!comp) return "(no component)";
        return ScreenManager::Instance().GetCompText(comp, "").c_str();
    }

    static void Seconds(float seconds) { Frames(static_cast<int>(seconds / 0.05f + 0.5f)); }

    // Events go through the screen manager's dispatch, as the engine's do.
    static void SendUploadEvent(int32_t result, void* handle) {
        dr_event_t event;
        memset(&event, 0, sizeof event);
        event.ugc_upload.type = DR_EVENT_UGC_UPLOADED;
        event.ugc_upload.result = result;
        event.ugc_upload.handle = handle;
        ScreenManager::Instance().HandleEvent(&event);
    }
    static void SendKeyDown(int32_t key) {
        dr_event_t event;
        memset(&event, 0, sizeof event);
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        ScreenManager::Instance().HandleEvent(&event);
    }

    dr_program_t program_{};
    dr_program_t* saved_program_ = nullptr;
    bool saved_all_preloaded_ = false;
};

}  // namespace mod_publish_test
}  // namespace game_screens_test
