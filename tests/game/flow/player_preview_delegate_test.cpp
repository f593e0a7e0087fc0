// The player-preview delegate draws its stage like the game's delegate, except that a preview
// stage never shows interaction tooltips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/stage.h"
#include "game/flow/player_preview_delegate.h"
#include "tests/game/ai/player_ai_fixture.h"

namespace actor_test {

// Stands for the game's delegate: records what the preview hands it.
class RecordingGameDelegate : public CobaltfernDelegate {
public:
    explicit RecordingGameDelegate(std::vector<std::string>* log) : log_(log) {}
    const char* GetName() override { return "Gloomkin"; }
    void OnTerrainChunkModelCreated(ModelMaterial*) override { log_->push_back("terrain"); }
    void DrawInteractionTooltip(Stage* stage, InteractionTooltip*, float*) override {
        log_->push_back("tooltip " + std::string(stage->filename.c_str()));
    }

private:
    std::vector<std::string>* log_;
};

class PlayerPreviewDelegateTest : public PlayerAITest {
protected:
    void TearDown() override {
        CobaltfernFramework::Instance().DeleteDelegates();
        stage_.filename = "";
        PlayerAITest::TearDown();
    }
};

TEST_F(PlayerPreviewDelegateTest, APreviewStageShowsNoTooltipsAndOtherStagesTheGames) {
    std::vector<std::string> log;
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.AddDelegate(new RecordingGameDelegate(&log));
    PlayerPreviewDelegate* preview = new PlayerPreviewDelegate;
    framework.AddDelegate(preview);
    const struct {
        const char* file;
        bool tooltip;
    } rows[] = {
        {"levels/menu/player-preview.xml", false},
        {"player-preview", false},
        {"levels/hub.xml", true},
        {"levels/player_preview.xml", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        log.clear();
        stage_.filename = row.file;
        float fade = 1.0f;
        preview->DrawInteractionTooltip(&stage_, nullptr, &fade);
        preview->OnTerrainChunkModelCreated(nullptr);
        std::vector<std::string> expected;
        if (row.tooltip) expected.push_back(std::string("tooltip ") + row.file);
        expected.push_back("terrain");
        EXPECT_EQ(log, expected);
    }
}

}  // namespace actor_test
