// The editors' host: the notices the editors format for the console, and the idle host that
// answers while no start-up registered one.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/editor/editor_host.h"

namespace editor_host_test {

// Records what the editors ask of it.
class RecordingHost : public EditorHost {
public:
    void AddConsoleText(int level, const char* text) override { texts.emplace_back(level, text); }
    void OpenStageEditor(int mode) override { modes.push_back(mode); }
    bool LoadAndSaveStage(const char*) override { return true; }
    void SendMessageUnlessDisabled(const char*, const char*, const char*) override {}
    String GetModsFolder() const override { return String("mods/"); }
    void ApplyDetailLevel(const char*) override {}
    std::vector<std::pair<int, std::string>> texts;
    std::vector<int> modes;
};

class EditorHostTest : public ::testing::Test {
protected:
    void SetUp() override { registered_ = &GetEditorHost(); }
    void TearDown() override { SetEditorHost(registered_); }
    EditorHost* registered_ = nullptr;
};

TEST_F(EditorHostTest, NoticesAreFormattedForTheConsoleAtTheirLevel) {
    RecordingHost host;
    SetEditorHost(&host);
    EXPECT_EQ(&GetEditorHost(), &host);
    EditorConsolePrintf(0, "Saved stage '%s'...", "caves/one.xml");
    EditorConsolePrintf(1, "Effect '%s' could not be saved.", "effects/a.xml");
    EditorConsolePrintf(3, "%d of %d", 2, 5);
    EditorConsolePrintf(0, "%s", std::string(3000, 'x').c_str());
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "Saved stage 'caves/one.xml'..."},
        {1, "Effect 'effects/a.xml' could not be saved."},
        {3, "2 of 5"},
        {0, std::string(2047, 'x')},  // cut to the 2048-byte buffer
    };
    EXPECT_EQ(host.texts, expected);
}

TEST_F(EditorHostTest, WithoutAHostNoticesAreDroppedAndRequestsDoNothing) {
    RecordingHost host;
    SetEditorHost(&host);
    SetEditorHost(nullptr);
    EditorHost& idle = GetEditorHost();
    EXPECT_NE(&idle, &host);
    EditorConsolePrintf(1, "dropped %d", 1);
    idle.AddConsoleText(0, "dropped");
    idle.OpenStageEditor(1);
    idle.SendMessageUnlessDisabled("StageEditor", "PushUndo", "");
    idle.ApplyDetailLevel("High");
    EXPECT_FALSE(idle.LoadAndSaveStage("stages/a.xml"));
    EXPECT_TRUE(idle.GetModsFolder().IsEmpty());
    EXPECT_TRUE(host.texts.empty());
    EXPECT_TRUE(host.modes.empty());
}

}  // namespace editor_host_test
