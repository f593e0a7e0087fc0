// The news feed's start at the program's start-up, run as the real gloomkin executable in a
// child process on a copy of the project's res/ whose settings point the feed at a news service
// on 127.0.0.1: with NEWS the feed asks it for news at start-up and on each minute of the
// screens' frame updates; without NEWS, or with NO_EXTERNAL_LINKS, nothing asks.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"
#include "tests/support/loopback_server.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"};

// The project's res/ in developer mode (the feed then checks on every minute, not once in ten),
// with the news host setting added to the framework's settings.
void CopyProjectResourcesWithNewsHost(const RunDirectory& directory, const std::string& host) {
    const fs::path project = fs::canonical(BuildDirectory() / "res");
    fs::copy(project, directory.Res(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    const fs::path settings = directory.Res() / "cobaltfern.xml";
    std::string text = ReadFile(settings);
    const std::string anchor = "<array id=\"KEY_VALUES\">";
    const size_t at = text.find(anchor);
    ASSERT_NE(std::string::npos, at) << text;
    text.insert(at + anchor.size(), "\n<node id=\"news_host\" type=\"STRING\" value=\"" + host + "\"/>");
    fs::remove(settings);
    WriteFile(settings, text);
}

// The target of a request's first line ("GET /?a=b HTTP/1.0" gives "/?a=b").
std::string RequestTarget(const std::string& request) {
    const size_t start = request.find(' ');
    const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    if (end == std::string::npos) return "(no request line)";
    return request.substr(start + 1, end - start - 1);
}

class NewsStartUpRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

TEST_F(NewsStartUpRunTest, NewsFeatureStartsTheFeedAndItsMinuteTimer) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int minimum_requests;  // 0: none at all
    } cases[] = {
        // The start-up's request (none when the settings are not read yet by then) and one on
        // each minute of the frame updates: two within a few game minutes.
        {"NEWS", {"--features", "NEWS"}, 2},
        {"without NEWS", {}, 0},
        {"NEWS with NO_EXTERNAL_LINKS", {"--features", "NEWS,NO_EXTERNAL_LINKS"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::LoopbackServer server([](int) {
            test_support::LoopbackServer::Reply reply;
            reply.bytes = "HTTP/1.0 404 X\r\nContent-Length: 0\r\n\r\n";
            return reply;
        });
        ASSERT_GT(server.Port(), 0);
        RunDirectory directory;
        ASSERT_TRUE(directory.Valid());
        CopyProjectResourcesWithNewsHost(directory, "127.0.0.1:" + std::to_string(server.Port()));
        // The longest frame step the engine takes without treating it as a stall (longer ones
        // are cut to a thirtieth of a second): a minute passes in 300 frames, also in a slow build.
        // The minute timer starts once every screen is preloaded, which took some 300 frames in the
        // sanitizer build, so the first minute's request came after more than 600 frames there.
        // When no request is expected, the run ends itself after 1500 frames, in which the feed's
        // start-up request and its first minute's (as the run with NEWS makes them) would come.
        // The window is small, as the software renderer's time grows with the pixels drawn, and
        // no picture is read.
        const bool expected = c.minimum_requests > 0;
        std::vector<std::string> arguments = {"--frames", expected ? "1000000" : "1500", "--dt", "0.2",
                                              "--timeout", "400", "--size", "160x90"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        bool reached_menu = false;
        const ChildRun run = RunGloomkin(directory, arguments, kChildEnvironment, [&](pid_t child) {
            reached_menu = WaitForLogText(directory, "PushScreen: 'MainMenu'");
            if (!expected) return;
            // Requests count once the server has read them, so none is cut off by the end of the run.
            const size_t wanted = static_cast<size_t>(c.minimum_requests);
            for (int i = 0; i < 36000 && server.Requests().size() < wanted; i++) usleep(10000);
            kill(child, SIGTERM);
        });
        ASSERT_TRUE(reached_menu) << run.log;
        ASSERT_EQ(0, run.exit_code) << run.output;
        const std::vector<std::string> requests = server.Requests();
        if (c.minimum_requests == 0) {
            EXPECT_EQ(0, server.Connections()) << run.log;
            continue;
        }
        ASSERT_LE(static_cast<size_t>(c.minimum_requests), requests.size()) << run.log;
        for (const std::string& request : requests) {
            const std::string target = RequestTarget(request);
            EXPECT_EQ(0u, target.rfind("/?version=", 0)) << target;
            EXPECT_NE(std::string::npos, target.find("platform=")) << target;
        }
    }
}

}  // namespace
