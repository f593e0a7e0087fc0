// The whole stage in a child process: the program's own start-up reaches the main menu, whose
// timeline event plays the test arena; the probe (the program with a layer around its frame
// callbacks, whole_stage_probe.cpp) walks the arena's runner with the arrow keys for a few
// hundred frames at a fixed delta, reads the stage, the framebuffer and the sound sources,
// then leaves the arena for another stage. Each meeting point of the parts is one row.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

// The project's menus, the arena, and the stage the probe leaves the arena for; no fades, so
// the run spends its frames in the arena.
const char kTimeline[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"timeline\">\n"
    "<node id=\"Loading\" type=\"MENU\" screens=\"Loading\" transition=\"NONE\" transition_duration=\"0\" />\n"
    "<node id=\"MainMenu\" type=\"MENU\" screens=\"MainMenu\" transition=\"NONE\" transition_duration=\"0\" />\n"
    "<node id=\"Play\" type=\"LEVEL\" screens=\"LoadingStage\" level=\"stages/test-arena.xml\" transition=\"NONE\""
    " transition_duration=\"0\" />\n"
    "<node id=\"Leave\" type=\"LEVEL\" screens=\"LoadingStage\" level=\"stages/start.xml\" transition=\"NONE\""
    " transition_duration=\"0\" />\n"
    "</array>\n</root>\n";

struct ProbeCheck {
    bool seen = false;
    bool pass = false;
    std::string details;
};

// The probe's "whole-stage: check <name> <pass|fail> <details>" lines by name.
std::map<std::string, ProbeCheck> ParseChecks(const std::string& output) {
    std::map<std::string, ProbeCheck> checks;
    std::istringstream lines(output);
    std::string line;
    const std::string prefix = "whole-stage: check ";
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::istringstream fields(line.substr(prefix.size()));
        std::string name, verdict;
        fields >> name >> verdict;
        ProbeCheck& check = checks[name];
        check.seen = true;
        check.pass = verdict == "pass";
        std::getline(fields, check.details);
    }
    return checks;
}

TEST(WholeStageRunTest, TheArenasPartsActTogether) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    WriteFile(directory.Res() / "timeline.xml", kTimeline);
    const fs::path menu_script = directory.Res() / "ui" / "MainMenu.nut";
    WriteFile(menu_script, ReadFile(menu_script) + "\nfunction OnEnter()\n{\n\tTimeline_StartEvent(\"Play\");\n}\n");

    const ChildRun run = RunProgram(GLOOMKIN_WHOLE_STAGE_PROBE, directory,
                                    {"--frames", "100000", "--dt", "0.02", "--timeout", "120", "--size", "320x240"},
                                    {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(0, run.exit_code) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("whole-stage: done")) << run.output;
    EXPECT_EQ("", run.MissingInOrder({"Loading stage 'stages/test-arena.xml'...", "PushScreen: 'Stage'",
                                      "Loading stage 'stages/start.xml'...", "Manager::Shutdown."}))
        << run.log;

    const std::map<std::string, ProbeCheck> checks = ParseChecks(run.output);
    // Each meeting point the arena shows, by the probe's name for it.
    const char* const kMeetingPoints[] = {
        "runner_follows_input",             // the gamepad's stick walks the player's actor
        "open_unit_sees_player",            // ActorAI::CanSee of a unit with the player in the open
        "walled_unit_does_not_see_player",  // ... and of one with the wall between them
        "open_unit_aggroes",                // the unit in the open and in view aggroes
        "walled_unit_does_not_aggro",       // the unit behind the wall does not
        "off_screen_unit_does_not_aggro",   // a unit outside the camera's view does not
        "trigger_fires_on_entry",           // the marker holds the player once it walks in
        "projectile_hits",                  // the archer's arrows hurt the player
        "emitter_particles_change_pixels",  // the stage's emitter draws
        "point_light_lights_actor",         // the lamp brightens the cube
        "directional_light_lights_actor",   // the sun brightens the cube
        "sound_pans_with_owner",            // the sound the player carries pans as it walks
        "no_sound_after_stage_freed",       // freeing the arena silences its sounds
    };
    for (const char* name : kMeetingPoints) {
        SCOPED_TRACE(name);
        const auto found = checks.find(name);
        ASSERT_NE(checks.end(), found) << "the probe did not report it\n" << run.output;
        EXPECT_TRUE(found->second.pass) << found->second.details;
    }
}

}  // namespace
