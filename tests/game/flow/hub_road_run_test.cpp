// A returning player's road in the real gloomkin, once with the keyboard alone and once with a
// controller alone (SDL's virtual controller, plugged in by the UI automator): the main menu's
// Play, the skeleton chosen, the hub and (keyboard) a round of its objects: the gear vendor
// answering USE while the lantern keeper waits to be heard, the keeper's welcome heard line by
// line, then the stash, the vendor's shop, the upgrade shrine, the bestiary lectern, the perk
// book and the blood altar each opening its screen on USE and closing it on Escape; the walk to
// the world-map table steered by where it is drawn, USE, a quest chosen on the world map and
// started from its details, its generated level
// walked to the exit (keyboard), the death screen's way back to the hub, the pause menu closed
// by its back key and left by "Save & Exit", and the program closed. What is checked is what a
// player sees and keeps: the player drawn in the hub and the level, each hub screen drawn over
// the hub's floor, the world map's parchment, and the profile on disk holding the quest as
// started and the welcome as heard.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"
#include "tests/support/png_frame.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};
// Small: the software renderer's time grows with the pixels drawn.
const char kWindow[] = "640x360";

// A profile that has seen the story, done the tutorial and met the tips, with one quest of one
// level before its boss room on the world map: the road's level is the first of a short quest.
const char kProfile[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
    "<array id=\"!INFO\">\n<node id=\"time_active\" value=\"600\" />\n</array>\n"
    "<array id=\"story_seen\">\n<node id=\"StoryBegin\" ack=\"1\" />\n</array>\n"
    "<array id=\"tutorial\">\n<node id=\"done\" ack=\"1\" />\n</array>\n"
    "<array id=\"TUTOS\">\n"
    "<node id=\"CONTROLS_KEYBOARD\" ack=\"1\" />\n<node id=\"CONTROLS_GAMEPAD\" ack=\"1\" />\n"
    "<node id=\"TUTORIAL_ATTACK\" ack=\"1\" />\n<node id=\"TUTORIAL_DASH\" ack=\"1\" />\n"
    "<node id=\"TUTORIAL_INTERACT\" ack=\"1\" />\n<node id=\"TUTORIAL_PICK_UP\" ack=\"1\" />\n"
    "<node id=\"TUTORIAL_EXIT\" ack=\"1\" />\n<node id=\"ARMORED_ENEMIES\" ack=\"1\" />\n"
    "<node id=\"CHEST\" ack=\"1\" />\n<node id=\"POISONED\" ack=\"1\" />\n"
    "<node id=\"SKULL_CAUGHT\" ack=\"1\" />\n<node id=\"FIRST_ITEM\" ack=\"1\" />\n"
    "</array>\n"
    "<array id=\"current_quests\" init=\"1\">\n"
    "<node id=\"item_0\" key.INTEGER.QLENGTH=\"1\" key.INTEGER.QDIFF=\"0\" key.INTEGER.QSEED=\"4242\"\n"
    " key.STRING.QBIOME=\"dungeon\" key.STRING.QUEST_ID=\"\" key.INTEGER.WORLD_INDEX=\"0\"\n"
    " key.INTEGER.QSTARTING_LEVEL=\"0\" key.INTEGER.QCURRENT_LEVEL=\"0\" key.BOOLEAN.HAS_BOSS=\"false\"\n"
    " key.STRING.COMPLETE_SCR=\"Success\" key.STRING.STORIES_SOURCE=\"quest_stories.xml\"\n"
    " key.INTEGER.MACRO_DIFF=\"1\" />\n"
    "</array>\n</root>\n";
const char kProfileIndex[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
    "<array id=\"!STATE\">\n<node id=\"ACTIVE_PROFILE\" index=\"0\" />\n</array>\n</root>\n";

// The inputs of one control scheme for what the road does.
struct Controls {
    const char* name;
    const char* action;  // the automator's action for a press: a key or a controller button
    const char* confirm, *use, *right, *down, *pause, *back;
    const char* walk_with;  // "keys" or "stick"
    bool walks_to_the_exit;
    bool tours_the_hub;
    // Updates of play per drawn frame (--steps-per-frame): the play's steps stay the same, and
    // drawing, most of a run's time, comes once in so many. The virtual controller's first press
    // on the main menu was not taken with four steps to a frame, so its road runs two to a frame.
    const char* steps_per_frame;
};

const Controls kSchemes[] = {
    {"keyboard", "action_key_press", "RETURN", "E", "RIGHT", "DOWN", "ESCAPE", "ESCAPE", "keys", true, true, "4"},
    // The controller's USE is the right shoulder, its pause Start (the game's default bindings).
    {"controller", "action_pad_press", "a", "rightshoulder", "dpright", "dpdown", "start", "b", "stick", false, false,
     "2"},
};

std::string Step(const char* screen, const std::string& rest) {
    return std::string("<node top_screen=\"") + screen + "\" " + rest + " />\n";
}

std::string Press(const Controls& controls, const char* input) {
    return std::string(controls.action) + "=\"" + input + "\"";
}

std::string Walk(const Controls& controls, const char* target, int reach) {
    return std::string("action_walk_to=\"") + target + "\" walk_with=\"" + controls.walk_with +
           "\" walk_reach=\"" + std::to_string(reach) + "\"";
}

// The hub's objects that open a screen on USE, in the order the tour visits them.
struct HubObject {
    const char* id;
    const char* screen;
};
const HubObject kHubObjects[] = {{"stash_chest", "Stash"},           {"gear_vendor", "GearVendor"},
                                 {"upgrade_shrine", "Upgrades"},      {"bestiary_lectern", "Bestiary"},
                                 {"perk_book", "PerkInfo"},           {"blood_altar", "CharacterPerkChanger"}};
// The lantern keeper's welcome: the lines USE moves through.
const int kWelcomeLines = 4;

// The road's script; its screenshots are named in the order they are taken.
std::string Road(const Controls& c, std::vector<std::string>* shots) {
    std::string steps;
    auto shoot = [&](const char* screen, const std::string& name, const std::string& rest) {
        shots->push_back(name);
        steps += Step(screen, rest + (rest.empty() ? "" : " ") + "action_screenshot=\"" + name + "\"");
    };
    steps += Step("MainMenu", Press(c, c.confirm));
    steps += Step("SkeletonSelect", Press(c, c.confirm));
    shoot("Stage", "hub", "stage_object=\"world_map_table\"");
    if (c.tours_the_hub) {
        // The keeper has its welcome to tell: the vendor's USE says so and opens nothing.
        steps += Step("Stage", Walk(c, "gear_vendor", 45));
        steps += Step("Stage", Press(c, c.use));
        steps += Step("Stage", "action_run_script=\"print(&quot;road: the vendor answered&quot;);\"");
        steps += Step("Stage", Walk(c, "hub_friend", 45));
        for (int press = 0; press <= kWelcomeLines; press++) steps += Step("Stage", Press(c, c.use));
        steps += Step("Stage", "action_run_script=\"print(&quot;road: the keeper heard&quot;);\"");
        for (const HubObject& object : kHubObjects) {
            steps += Step("Stage", Walk(c, object.id, 45));
            steps += Step("Stage", Press(c, c.use));
            shoot(object.screen, object.screen, "");
            steps += Step(object.screen, Press(c, c.back));
        }
    }
    steps += Step("Stage", Walk(c, "world_map_table", 45));
    steps += Step("Stage", Press(c, c.use));
    steps += Step("WorldMap", Press(c, c.right));
    shoot("WorldMap", "map", "");
    steps += Step("WorldMap", Press(c, c.confirm));
    steps += Step("QuestDetails", Press(c, c.confirm));
    shoot("Stage", "level", "stage_object=\"EXIT\"");
    // The exit leads on to the quest's boss room, a level of its own.
    if (c.walks_to_the_exit) {
        steps += Step("Stage", Walk(c, "EXIT", 20));
        steps += Step("Stage", "action_run_script=\"print(&quot;road: the next level&quot;);\"");
    }
    // The death screen as the game shows it when the player's hit points run out; a fight to
    // the death takes longer than the road may.
    steps += Step("Stage", "action_run_script=\"UI_PushScreen(&quot;Fail&quot;);\"");
    steps += Step("Fail", Press(c, c.confirm));
    // A death starts the world anew: the skeleton is chosen again.
    steps += Step("SkeletonSelect", Press(c, c.confirm));
    shoot("Stage", "hub again", "stage_object=\"world_map_table\"");
    steps += Step("Stage", Press(c, c.pause));
    steps += Step("PauseMenu", Press(c, c.back));
    steps += Step("Stage", "action_run_script=\"print(&quot;road: back in play&quot;);\"");
    steps += Step("Stage", Press(c, c.pause));
    // From "Resume" one step down to "Save & Exit".
    steps += Step("PauseMenu", Press(c, c.down));
    steps += Step("PauseMenu", Press(c, c.confirm));
    // The main menu, then the program stops as on the window's close button.
    steps += Step("MainMenu", "action_run_script=\"DR_SignalShutdown();\"");
    return steps;
}

void WriteScript(const RunDirectory& directory, const std::string& steps) {
    WriteFile(directory.Res() / "ui-automator.xml",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n" + steps +
                  "</array>\n</root>\n");
}

fs::path ProfileFolder(const RunDirectory& directory) { return directory.User() / "Gloomkin" / "gloomkin" / "save"; }

// A copy of the content in developer mode (for the screens' log lines) and the profile.
void Prepare(const RunDirectory& directory) {
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    fs::create_directories(ProfileFolder(directory) / "0");
    WriteFile(ProfileFolder(directory) / "index.xml", kProfileIndex);
    WriteFile(ProfileFolder(directory) / "0" / "profile.xml", kProfile);
}

fs::path ShotPath(const RunDirectory& directory, int number) {
    char name[64];
    snprintf(name, sizeof(name), "screenshot-%03d-%s.png", number, kWindow);
    return directory.User() / "Gloomkin" / "gloomkin" / name;
}

using Picture = png_frame::Frame;

bool ReadPicture(const fs::path& path, Picture* picture) { return png_frame::ReadPng(path, picture); }

// The player's red figure, whom the camera follows; its size and centre in fractions of the
// frame.
using Figure = png_frame::RedFigure;

Figure FindFigureNearTheMiddle(const Picture& picture) { return png_frame::RedFigureNearestTheMiddle(picture); }

// The share of the frame's middle third drawn in the warm tones of the torch-lit hub floor.
double WarmFloorShare(const Picture& picture) {
    int warm = 0, all = 0;
    for (int y = picture.height / 3; y < 2 * picture.height / 3; y++) {
        for (int x = picture.width / 3; x < 2 * picture.width / 3; x++) {
            const uint8_t* p = picture.At(x, y);
            all++;
            warm += p[0] > 120 && p[0] > p[2] + 50 && p[1] > p[2] + 20;
        }
    }
    return all ? static_cast<double>(warm) / all : 0.0;
}

// The share of the frame's middle third drawn in the world map's parchment tan.
double ParchmentShare(const Picture& picture) {
    int tan = 0, all = 0;
    for (int y = picture.height / 3; y < 2 * picture.height / 3; y++) {
        for (int x = picture.width / 3; x < 2 * picture.width / 3; x++) {
            const uint8_t* p = picture.At(x, y);
            all++;
            tan += p[0] > 170 && p[1] > 140 && p[2] > 90 && p[0] > p[2] + 40 && p[1] > p[2] + 20;
        }
    }
    return all ? static_cast<double>(tan) / all : 0.0;
}

void PrintTo(const Controls& controls, std::ostream* out) { *out << controls.name; }

class HubRoadRunTest : public ::testing::TestWithParam<Controls> {};

TEST_P(HubRoadRunTest, FromTheHubThroughTheWorldMapToAQuestAndBack) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    const Controls& controls = GetParam();
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    Prepare(directory);
    std::vector<std::string> shots;
    WriteScript(directory, Road(controls, &shots));
    auto shot_number = [&shots](const std::string& name) {
        return static_cast<int>(std::find(shots.begin(), shots.end(), name) - shots.begin()) + 1;
    };

    // The program ends at the main menu; the time-out ends a road that stops on the way.
    const ChildRun run = RunGloomkin(directory,
                                     {"--features", "UI_AUTOMATOR,GRAB_SPLASH", "--frames", "200000", "--dt",
                                      "0.02", "--steps-per-frame", controls.steps_per_frame, "--timeout", "400",
                                      "--size", kWindow},
                                     kChildEnvironment, nullptr, 460);
    ASSERT_EQ(0, run.exit_code) << run.output << run.log;
    std::vector<std::string> road;
    if (controls.tours_the_hub) {
        // The vendor's USE opens nothing while the keeper waits; once heard, every object opens
        // its screen and Escape closes it.
        road.insert(road.end(), {"UIAutomator: walked to 'gear_vendor'", "road: the vendor answered",
                                 "UIAutomator: walked to 'hub_friend'", "road: the keeper heard"});
        for (const HubObject& object : kHubObjects) {
            road.push_back(std::string("UIAutomator: walked to '") + object.id + "'");
            road.push_back(std::string("PushScreen: '") + object.screen + "'");
            road.push_back(std::string("Removing '") + object.screen + "'");
        }
    }
    road.insert(road.end(), {"UIAutomator: walked to 'world_map_table'", "PushScreen: 'WorldMap'",
                             "PushScreen: 'QuestDetails'", "Removing 'QuestDetails'"});
    if (controls.walks_to_the_exit) {
        road.insert(road.end(), {"OnLevelCompleteSignaled", "road: the next level"});
    }
    road.insert(road.end(), {"PushScreen: 'Fail'", "Loading stage 'stages/handmade/hub.xml'",
                             "PushScreen: 'PauseMenu'", "Removing 'PauseMenu'", "road: back in play",
                             "PushScreen: 'PauseMenu'", "PushScreen: 'MainMenu'", "Signalling shutdown"});
    EXPECT_EQ("", run.MissingInOrder(road)) << run.log;
    EXPECT_EQ(0, run.Count("Setting dynamic text")) << run.log;

    // The player drawn near the middle in the hub, in the quest's level and in the hub again.
    for (int shot : {shot_number("hub"), shot_number("level"), shot_number("hub again")}) {
        Picture picture;
        ASSERT_TRUE(ReadPicture(ShotPath(directory, shot), &picture)) << "screenshot " << shot;
        const Figure figure = FindFigureNearTheMiddle(picture);
        EXPECT_GT(figure.pixels, 40) << "screenshot " << shot;
        EXPECT_NEAR(0.5, figure.x, 0.1) << "screenshot " << shot;
        EXPECT_NEAR(0.5, figure.y, 0.15) << "screenshot " << shot;
    }
    // Each hub screen is drawn over the hub: its torch-lit floor no longer fills the middle.
    Picture hub;
    ASSERT_TRUE(ReadPicture(ShotPath(directory, shot_number("hub")), &hub));
    EXPECT_GT(WarmFloorShare(hub), 0.5);
    for (const HubObject& object : kHubObjects) {
        if (!controls.tours_the_hub) break;
        Picture screen;
        ASSERT_TRUE(ReadPicture(ShotPath(directory, shot_number(object.screen)), &screen)) << object.screen;
        EXPECT_LT(WarmFloorShare(screen), 0.25) << object.screen;
    }
    // The world map's parchment fills the middle of the screen.
    Picture map;
    ASSERT_TRUE(ReadPicture(ShotPath(directory, shot_number("map")), &map));
    EXPECT_GT(ParchmentShare(map), 0.6);
    EXPECT_FALSE(fs::exists(ShotPath(directory, static_cast<int>(shots.size()) + 1)));

    // The profile on disk: the quest was started, and the keeper's welcome kept as heard.
    const std::string profile = ReadFile(ProfileFolder(directory) / "0" / "profile.xml");
    EXPECT_NE(std::string::npos, profile.find("key.BOOLEAN.QSTARTED=\"true\"")) << profile;
    if (controls.tours_the_hub) {
        EXPECT_NE(std::string::npos, profile.find("HUB_WELCOME")) << profile;
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, HubRoadRunTest, ::testing::ValuesIn(kSchemes),
                         [](const ::testing::TestParamInfo<Controls>& info) { return std::string(info.param.name); });

}  // namespace
