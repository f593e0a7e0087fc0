// The publishing screens over in-memory fixture mods and a user-content service of the test's own:
// how an earlier publication turns the upload into an update, the visibility and subscription the
// upload carries, validation instead of an invalid upload, and the upload screen's wait, cancel,
// result texts, its own upload's event only, and the busy count held exactly while it is entered.
#include "game/screens/screen_publish_mod.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_image.h"
#include "game/screens/screen_publishing_mod.h"
#include "tests/game/screens/mod_publish_test_support.h"

namespace game_screens_test {
namespace mod_publish_test {
namespace {

class PublishModTest : public ModPublishTest {
protected:
    void SetUp() override {
        ModPublishTest::SetUp();
        ASSERT_TRUE(Screen::Preload(&publish_));
        ASSERT_TRUE(Screen::Preload(&publishing_));
        busy_before_ = ScreenManager::Instance().busy_count;
    }
    void TearDown() override {
        ScreenManager::Instance().PopAllScreens(false);
        ModPublishTest::TearDown();
    }

    // As the Mods screen opens it: the folder first, then the push.
    void OpenPublishMod(const std::string& folder) {
        ScreenManager& screens = ScreenManager::Instance();
        screens.SendScreenMessage(&publish_, "ModFolder", folder.c_str());
        screens.PushScreen(&publish_, 0);
        Frames(1);
    }
    // Publish on PublishMod, then the upload screen's wait and start.
    void PublishAndWaitForUpload() {
        ASSERT_TRUE(Click(&publish_, "Publish"));
        Seconds(2.5f);
    }
    // -1: no line selected.
    void SelectVisibility(int index) {
        UICompDropDownList* list = publish_.GetComp<UICompDropDownList>("Visibility");
        ASSERT_NE(list, nullptr);
        if (index >= 0) list->SetSelectedIndex(index);
        else list->selected_line_index = -1;
    }
    void SetSubscribe(bool on) {
        UICompCheckbox* box = publish_.GetComp<UICompCheckbox>("SubscribeAfterUpload");
        ASSERT_NE(box, nullptr);
        box->state = on ? 1 : 0;
    }
    bool PublishingShown() const { return ScreenManager::Instance().IsScreenInStack(&publishing_); }

    ScreenPublishMod publish_;
    ScreenPublishingMod publishing_;
    int busy_before_ = 0;
};

TEST_F(PublishModTest, TheFirstSubscribedItemOfTheSameTitleMakesTheUploadAnUpdate) {
    const struct {
        const char* name;
        std::vector<FakeItem> items;
        const char* mod_id_text;
        const char* button_text;
        const char* uploaded_id;  // null: a new item
    } cases[] = {
        {"first of two with the title",
         {{"111", "Other"}, {"222", "Lanterns"}, {"333", "Lanterns"}},
         "222 (Update existing item)",
         "Update Item",
         "222"},
        {"no item of the title", {{"111", "Other"}}, "(No id yet, publish as new item)", "Publish", nullptr},
        {"the item of the title has no id", {{"", "Lanterns"}}, "(No id yet, publish as new item)", "Publish", nullptr},
        {"no items", {}, "(No id yet, publish as new item)", "Publish", nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Ugc().SetItems(row.items);
        WriteFixtureMod("Lanterns", ValidInfo("Lanterns"));
        OpenPublishMod(ModFolder("Lanterns"));
        EXPECT_EQ(row.mod_id_text, CompText(&publish_, "ModId"));
        EXPECT_EQ(row.button_text, CompText(&publish_, "Publish"));
        EXPECT_EQ(ModFolder("Lanterns") + "/", CompText(&publish_, "ModFolder"));
        EXPECT_EQ("Lanterns", CompText(&publish_, "ModTitle"));
        UICompImage* preview = publish_.GetComp<UICompImage>("ModPreview");
        ASSERT_NE(preview, nullptr);
        ASSERT_NE(preview->bitmap, nullptr);
        EXPECT_STREQ((ModFolder("Lanterns") + "/preview.jpg").c_str(), preview->bitmap->name);

        PublishAndWaitForUpload();
        ASSERT_EQ(1u, Ugc().uploads.size());
        const Upload& upload = Ugc().uploads[0];
        EXPECT_EQ(row.uploaded_id != nullptr, upload.has_id);
        if (row.uploaded_id) {
            EXPECT_EQ(row.uploaded_id, upload.id);
        }
        EXPECT_EQ("Lanterns", upload.title);
        EXPECT_EQ(ModFolder("Lanterns") + "/", upload.source_folder);
        EXPECT_EQ(ModFolder("Lanterns"), upload.content_folder) << "the folder the service copies";
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
        Ugc().uploads.clear();
    }
}

TEST_F(PublishModTest, TheChosenVisibilityAndSubscriptionReachTheUpload) {
    UICompDropDownList* list = publish_.GetComp<UICompDropDownList>("Visibility");
    ASSERT_NE(list, nullptr);
    const char* const ids[] = {"PUBLIC", "FRIENDS_ONLY", "PRIVATE"};
    const char* const texts[] = {"Public", "Friends Only", "Private"};
    ASSERT_EQ(3, list->GetLineCount());
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(ids[i], list->GetLine(i)->id.c_str());
        EXPECT_STREQ(texts[i], list->GetLine(i)->text.c_str());
    }
    // Until the player chooses, the list shows what a fresh record sends: private.
    EXPECT_EQ(2, list->GetSelectedIndex());
    const struct {
        int selected;  // -1: no line chosen
        bool subscribe;
        int visibility;
        int subscribe_after_upload;
    } cases[] = {{0, true, 0, 1}, {1, false, 1, 0}, {2, true, 2, 1}, {-1, false, 2, 0}};
    WriteFixtureMod("Lanterns", ValidInfo("Lanterns"));
    for (const auto& row : cases) {
        SCOPED_TRACE(row.selected);
        OpenPublishMod(ModFolder("Lanterns"));
        SelectVisibility(row.selected);
        SetSubscribe(row.subscribe);
        PublishAndWaitForUpload();
        ASSERT_EQ(1u, Ugc().uploads.size());
        EXPECT_EQ(row.visibility, Ugc().uploads[0].visibility);
        EXPECT_EQ(row.subscribe_after_upload, Ugc().uploads[0].subscribe_after_upload);
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
        Ugc().uploads.clear();
    }
}

TEST_F(PublishModTest, AnInvalidModShowsItsValidationInsteadOfUploading) {
    // No preview, and an author of one character.
    WriteFixtureMod("Broken", ValidInfo("Broken", "X"), false);
    OpenPublishMod(ModFolder("Broken"));
    ASSERT_TRUE(Click(&publish_, "Publish"));
    Seconds(3.0f);
    EXPECT_FALSE(PublishingShown());
    EXPECT_TRUE(Ugc().uploads.empty());
    ASSERT_EQ(1, publish_.popups_shown.Count());
    EXPECT_STREQ("Mod validation Result", publish_.popups_shown[0].title.c_str());
    EXPECT_STREQ(
        "-Missing /preview.jpg file.\n"
        "-Author string is too short. Need to have at least 2 characters.\n",
        publish_.popups_shown[0].text.c_str());

    WriteFixtureMod("Lanterns", ValidInfo("Lanterns"));
    ScreenManager::Instance().SendScreenMessage(&publish_, "ModFolder", ModFolder("Lanterns").c_str());
    ASSERT_TRUE(Click(&publish_, "Validate"));
    ASSERT_EQ(2, publish_.popups_shown.Count());
    EXPECT_STREQ("OK", publish_.popups_shown[1].text.c_str());
}

TEST_F(PublishModTest, UploadEndsOnlyWithItsOwnEventAndHoldsTheBusyCountWhileEntered) {
    const struct {
        const char* name;
        int32_t result;
        const char* text;
        const char* popup;  // null: no result yet
    } cases[] = {
        {"success", 0, "Item uploaded to the mod library successfully",
         "Item uploaded to the mod library successfully"},
        {"failure", 1, "Failed to upload to the mod library...", "Failed to upload to the mod library."},
        {"another code", 7, "Uploading...", nullptr},
    };
    WriteFixtureMod("Lanterns", ValidInfo("Lanterns"));
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        publishing_.popups_shown.Clear();
        OpenPublishMod(ModFolder("Lanterns"));
        ASSERT_TRUE(Click(&publish_, "Publish"));
        Frames(1);
        EXPECT_EQ("Publishing to the mod library...", CompText(&publishing_, "Text"));
        EXPECT_EQ(busy_before_ + 1, ScreenManager::Instance().busy_count);
        Seconds(1.5f);
        EXPECT_TRUE(Ugc().uploads.empty()) << "the upload waits 2 seconds";
        Seconds(1.0f);
        ASSERT_EQ(1u, Ugc().uploads.size());
        EXPECT_EQ("Uploading...", CompText(&publishing_, "Text"));

        // A late result of an earlier, abandoned upload is not this upload's.
        SendUploadEvent(0, Ugc().OtherHandle());
        EXPECT_EQ("Uploading...", CompText(&publishing_, "Text"));
        SendUploadEvent(row.result, Ugc().uploads[0].handle);
        EXPECT_EQ(row.text, CompText(&publishing_, "Text"));
        if (row.popup) {
            ASSERT_EQ(1, publishing_.popups_shown.Count());
            EXPECT_STREQ("Publish Result", publishing_.popups_shown[0].title.c_str());
            EXPECT_STREQ(row.popup, publishing_.popups_shown[0].text.c_str());
            // Nothing after the result changes it.
            SendUploadEvent(1, Ugc().uploads[0].handle);
            EXPECT_EQ(row.text, CompText(&publishing_, "Text"));
            Seconds(1.2f);
            EXPECT_TRUE(PublishingShown()) << "closes 1.5 s after the result";
            Seconds(1.0f);
            EXPECT_FALSE(PublishingShown());
            EXPECT_EQ(busy_before_, ScreenManager::Instance().busy_count);
        } else {
            EXPECT_EQ(0, publishing_.popups_shown.Count());
            Seconds(3.0f);
            EXPECT_TRUE(PublishingShown()) << "still waiting for the result";
            EXPECT_EQ(busy_before_ + 1, ScreenManager::Instance().busy_count);
        }
        ScreenManager::Instance().PopAllScreens(false);
        Frames(1);
        EXPECT_EQ(busy_before_, ScreenManager::Instance().busy_count);
        Ugc().uploads.clear();
    }
}

TEST_F(PublishModTest, EscapeCancelsOnlyBeforeTheUploadStarts) {
    WriteFixtureMod("Lanterns", ValidInfo("Lanterns"));
    OpenPublishMod(ModFolder("Lanterns"));
    ASSERT_TRUE(Click(&publish_, "Publish"));
    Seconds(1.0f);
    SendKeyDown(27);
    EXPECT_EQ("Cancelled before started!", CompText(&publishing_, "Text"));
    ASSERT_EQ(1, publishing_.popups_shown.Count());
    EXPECT_STREQ("User cancelled upload.", publishing_.popups_shown[0].text.c_str());
    Seconds(2.0f);
    EXPECT_FALSE(PublishingShown());
    EXPECT_TRUE(Ugc().uploads.empty());
    EXPECT_EQ(busy_before_, ScreenManager::Instance().busy_count);

    // Once started, Escape changes nothing: only the service's result ends the wait.
    publishing_.popups_shown.Clear();
    PublishAndWaitForUpload();
    ASSERT_EQ(1u, Ugc().uploads.size());
    SendKeyDown(27);
    EXPECT_EQ("Uploading...", CompText(&publishing_, "Text"));
    EXPECT_EQ(0, publishing_.popups_shown.Count());
    EXPECT_TRUE(PublishingShown());
}

TEST_F(PublishModTest, LeavingDuringTheWaitOrAServiceWithoutHandleStartsNothingThatHangs) {
    WriteFixtureMod("Lanterns", ValidInfo("Lanterns"));
    OpenPublishMod(ModFolder("Lanterns"));
    ASSERT_TRUE(Click(&publish_, "Publish"));
    Seconds(1.9f);
    ASSERT_TRUE(Click(&publishing_, "Back"));
    Seconds(2.0f);
    EXPECT_FALSE(PublishingShown());
    EXPECT_TRUE(Ugc().uploads.empty()) << "the player left before the upload began";
    EXPECT_EQ(busy_before_, ScreenManager::Instance().busy_count);

    // A service that gives no handle sends no result either: the failure is told at once.
    Ugc().give_handles = false;
    PublishAndWaitForUpload();
    ASSERT_EQ(1u, Ugc().uploads.size());
    EXPECT_EQ("Failed to upload to the mod library...", CompText(&publishing_, "Text"));
    Seconds(2.0f);
    EXPECT_FALSE(PublishingShown());
    EXPECT_EQ(busy_before_, ScreenManager::Instance().busy_count);
}

TEST_F(PublishModTest, ASourceFolderOfFourCharactersOrFewerDisablesPublish) {
    const struct {
        const char* folder;
        bool enabled;
    } cases[] = {{"", false}, {"a/b/", false}, {"a/b/c", true}, {"docs://M/x/", true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.folder);
        publish_.mod.source_folder = row.folder;
        publish_.Refresh();
        EXPECT_EQ(row.enabled, Comp(&publish_, "Publish")->active);
    }
}

TEST_F(PublishModTest, OnlyAFolderOfTheModsFolderIsOpened) {
    const struct {
        const char* folder;
        bool opened;
    } cases[] = {{"docs://Gloomkin Mods/Lanterns/", true},    {"docs://Gloomkin Mods", true},
                 {"docs://Gloomkin Mods Extra/Lanterns/", false}, {"docs://Gloomkin Mods/../save/", false},
                 {"res://scripts/", false},                     {"/home/", false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.folder);
        Ugc().calls.clear();
        publish_.mod.source_folder = row.folder;
        ASSERT_TRUE(Click(&publish_, "OpenModFolder"));
        const std::vector<std::string> opened = {std::string("OpenFolder ") + row.folder};
        EXPECT_EQ(row.opened ? opened : std::vector<std::string>{}, Ugc().calls);
    }
}

}  // namespace
}  // namespace mod_publish_test
}  // namespace game_screens_test
