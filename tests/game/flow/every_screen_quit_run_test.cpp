// Quitting with every screen open ends cleanly, in the real program: the window host, in developer
// mode with the development environment's editors, pushes every registered screen over the main menu (the actor-type sub-editors with the
// actor type their editor sends them, so their previews hold a stage), then quits with all of
// them on the stack. The program must end with exit code 0 and, in the sanitizer build, without
// a report: the screens leave and let their previews, stages and pictures go before the pools,
// models and bitmaps those hold are freed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};

TEST(EveryScreenQuitRunTest, QuittingWithEveryScreenOpenEndsCleanly) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);

    // The editors' own small window: the software renderer's time grows with the pixels the
    // hundred screens stacked draw, and no picture is read here.
    const ChildRun run = RunProgram(GLOOMKIN_WINDOW_HOST, directory,
                                    {"--features", "STAGE_EDITOR,COBALTFERN_DEVELOPMENT_ENVIRONMENT",
                                     "--open-every-screen", "--frames", "100000", "--dt", "0.02", "--timeout", "240",
                                     "--size", "640x360"},
                                    kChildEnvironment, nullptr, 360);
    ASSERT_NE(std::string::npos, run.log.find("Window host: opening ")) << run.output;
    // Every screen was pushed, the editors among them, and the quit came with them open.
    ASSERT_NE(std::string::npos, run.log.find("still open; quitting.")) << run.output;
    EXPECT_EQ(std::string::npos, run.log.find("which is disabled. Not allowed!")) << run.log;
    for (const char* name : {"ActorTypePropsEditor", "ActorTypeColliderProperties", "ActorTypeAnimationEvents",
                             "ActorTypeRendererProperties", "ActorTypeEditor", "ModelViewer", "ParticleEffectEditor",
                             "ApplyingMods", "Loadout"}) {
        EXPECT_NE(std::string::npos, run.log.find(std::string("PushScreen: '") + name + "'")) << name;
    }
    // The shutdown ran to its end: no crash, no sanitizer report, exit code 0.
    EXPECT_EQ(0, run.exit_code) << run.output.substr(run.output.size() > 20000 ? run.output.size() - 20000 : 0);
    EXPECT_EQ(std::string::npos, run.output.find("AddressSanitizer")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("LeakSanitizer")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("runtime error")) << run.output;
}

}  // namespace
