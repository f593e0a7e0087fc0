// The mod creation screen over in-memory files: a new mod's skeleton (a mod-info.xml that passes
// validation and a JPEG preview) written only into its own folder below the mods folder, names
// that could leave that folder refused, and a picked mod-info.xml shown and handed to publishing.
#include "game/screens/screen_create_mod.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/editor/screen_file_picker.h"
#include "game/screens/screen_modding_tools.h"
#include "game/screens/screen_publish_mod.h"
#include "tests/game/screens/mod_publish_test_support.h"

namespace game_screens_test {
namespace mod_publish_test {
namespace {

class CreateModTest : public ModPublishTest {
protected:
    void SetUp() override {
        ModPublishTest::SetUp();
        ASSERT_TRUE(Screen::Preload(&create_));
        ASSERT_TRUE(Screen::Preload(&publish_));
        ScreenManager::Instance().PushScreen(&create_, 0);
        Frames(1);
    }

    static std::map<std::string, std::string> FilesNow() {
        std::lock_guard<std::mutex> lock(test_support::MemoryFiles().mutex);
        return test_support::MemoryFiles().files;
    }

    ScreenCreateMod create_;
    ScreenPublishMod publish_;
};

TEST_F(CreateModTest, APickedModInfoIsShownAndTheLinksStayInTheirPlaces) {
    ASSERT_TRUE(Click(&create_, "SelectFolder"));
    const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(kModsFolder, request.search_folder.c_str());
    EXPECT_STREQ("mod-info.xml", request.search_wildcard.c_str());
    EXPECT_TRUE(request.recurse_subdirectories);
    EXPECT_FALSE(request.enable_select_none);

    EXPECT_FALSE(Comp(&create_, "Publish")->active);
    WriteFixtureMod("Lanterns", ValidInfo("Lanterns"));
    ScreenFilePicker::PickFile((ModFolder("Lanterns") + "/mod-info.xml").c_str());
    EXPECT_EQ(ModFolder("Lanterns") + "/", CompText(&create_, "ModFolder"));
    EXPECT_EQ("Lanterns", CompText(&create_, "ModTitle"));
    EXPECT_EQ("Moth Keeper", CompText(&create_, "ModAuthor"));
    EXPECT_EQ("Lights along the crypt walls.", CompText(&create_, "ModDesc"));
    EXPECT_TRUE(Comp(&create_, "Publish")->active);

    ASSERT_TRUE(Click(&create_, "OpenMyDocuments"));
    ASSERT_TRUE(Click(&create_, "OpenWebsite"));
    EXPECT_EQ((std::vector<std::string>{kModsFolder}), Ugc().directories_made);
    std::vector<std::string> links;
    for (const std::string& call : Ugc().calls) {
        if (call.rfind("OpenURL", 0) == 0 || call.rfind("OpenFolder", 0) == 0) links.push_back(call);
    }
    EXPECT_EQ((std::vector<std::string>{std::string("OpenFolder ") + kModsFolder,
                                        std::string("OpenURL ") + ScreenModdingTools::kWebsite}),
              links);

    // Publishing opens PublishMod on that folder.
    ASSERT_TRUE(Click(&create_, "Publish"));
    Frames(1);
    EXPECT_EQ((std::vector<std::string>{"CreateMod", "PublishMod"}), StackNames());
    EXPECT_STREQ("Lanterns", publish_.mod.title.c_str());
}

}  // namespace
}  // namespace mod_publish_test
}  // namespace game_screens_test
