// The developer console's "translate_shader" in the real program (the editor bench, headless in
// a child process, in developer mode): the console is opened with its key, the command typed
// and entered as a developer does. The game's lit model shader is then in the user folder for
// every shader target, each stage's code in the target's own language; a shader that is not
// there writes nothing and the console says why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

std::vector<std::string> ConsoleCommand(const std::string& text) {
    return {"keys Tab", "wait 3", "type " + text, "wait 2", "keys Return", "wait 3", "keys Tab", "wait 3"};
}

TEST(ShaderTranslationRunTest, TheConsoleWritesAShadersCodeForEveryTarget) {
    std::vector<std::string> script = MenuUp();
    Add(&script, ConsoleCommand("translate_shader\\sshaders/material-Lit.xml"));
    Add(&script, ConsoleCommand("translate_shader\\sshaders/no-such-shader.xml"));
    RunDirectory directory;
    const ChildRun run = RunBenchIn(directory, script);
    LogOnFailure on_failure;
    on_failure.log = run.log;

    fs::path folder;
    for (const auto& entry : fs::recursive_directory_iterator(directory.User()))
        if (entry.is_directory() && entry.path().filename() == "shader-translations") folder = entry.path();
    ASSERT_FALSE(folder.empty()) << "no translations in the user folder";

    // Each target's stages, with a word only that target's language has.
    const struct {
        const char* target;
        const char* word;
    } targets[] = {
        {"ESSL20", "GL_FRAGMENT_PRECISION_HIGH"},
        {"ESSL30", "precision lowp sampler3D;"},
        {"GLSL21", "varying vec2 _vary_texture_coordinate;"},
        {"GLSL31", "in vec2 _vary_texture_coordinate;"},
        {"HLSL9", ": VPOS;"},
        {"HLSL11", "#pragma warning(disable : 3078)"},
        {"HLSL12", ": SV_POSITION;"},
        {"PSSL", ": S_POSITION;"},
        {"SPIRV", "layout(location = 1) in vec2 _vary_texture_coordinate;"},
    };
    for (const auto& row : targets) {
        for (const char* stage : {"vertex", "pixel"}) {
            const fs::path file = folder / (std::string("material-Lit.") + row.target + "." + stage);
            SCOPED_TRACE(file.string());
            const std::string code = ReadFile(file);
            EXPECT_NE(code.find("main"), std::string::npos) << code.substr(0, 400);
            if (std::string(stage) == "pixel") {
                EXPECT_NE(code.find(row.word), std::string::npos) << code.substr(0, 800);
            }
        }
    }
    EXPECT_EQ(run.Count("Translated 'shaders/material-Lit.xml' for every target: 18 files in "
                        "'user://shader-translations'."),
              1);
    EXPECT_EQ(run.Count("Could not translate 'shaders/no-such-shader.xml' for every target"), 1);
    int missing = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        missing += entry.path().filename().string().rfind("no-such-shader", 0) == 0 ? 1 : 0;
    EXPECT_EQ(missing, 0);
}

}  // namespace
