// The player-preview delegate draws its stage like the game's delegate, except that a preview
// stage never shows interaction tooltips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/tags.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/quad_batcher.h"
#include "framework/render/stage_renderer.h"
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

// On a preview stage every PLAYER-tagged actor stands on its coloured base; another stage gets
// the game's ground marks: a base under each of the two players, none in the hub.
TEST_F(PlayerPreviewDelegateTest, APreviewStageGivesEveryPlayerItsBaseAndOtherStagesTheGamesMarks) {
    GloomkinGame& game = GloomkinGame::Instance();
    dr_bitmap_t base = {};
    base.width = base.height = 64;
    dr_bitmap_t* saved_base = game.hud.coloured_base;
    const int32_t saved_tag = game.resources.tag_player;
    game.hud.coloured_base = &base;
    game.resources.tag_player = TagRegistry::GetTagById("PLAYER");
    ASSERT_GE(game.resources.tag_player, 0);
    SOActor* player = SpawnPlayer(100, 100);
    player->tags.SetTag(game.resources.tag_player);
    SOActor* other = SpawnPlayer(200, 100);  // no PLAYER tag
    (void)other;
    PlayerPreviewDelegate preview;
    StageRenderer renderer;
    RenderableCluster cluster(&renderer);
    QuadBatcher* ground = renderer.GetQuadBatcherForLayer(0.0f);
    const struct {
        const char* file;
        bool hub;
        int quads;
    } rows[] = {{"levels/menu/player-preview.xml", false, 1}, {"levels/cave.xml", false, 2}, {"levels/hub.xml", true, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        ground->Reset();
        stage_.filename = row.file;
        stage_.key_values.SetKeyValueBoolean("is_hub", row.hub);
        preview.OnRenderableClusterPrepare(&cluster, &stage_);
        EXPECT_EQ(ground->GetQuadCount(), row.quads);
    }
    ground->Reset();
    stage_.key_values.RemoveKeyValue("is_hub");
    game.hud.coloured_base = saved_base;
    game.resources.tag_player = saved_tag;
}

// An actor entering the preview stage reaches the game core as one entering a game stage: a
// "set_anim_end" animation shows at its end (a chest shown open, a door shown shut).
TEST_F(PlayerPreviewDelegateTest, AnActorSpawnedInThePreviewShowsItsSetAnimEndAnimationAtItsEnd) {
    stage_.filename = "levels/menu/player-preview.xml";
    SOActor* plain = SpawnPlayer(100, 100);
    SOActor* opened = SpawnPlayer(200, 100);
    opened->key_values.SetKeyValueString("set_anim_end", "attack");
    PlayerPreviewDelegate preview;
    preview.OnActorSpawned(plain);
    preview.OnActorSpawned(opened);
    EXPECT_EQ(plain->FindPlayingAnimation("attack"), nullptr);
    ActorAnimationTrack* track = opened->FindPlayingAnimation("attack");
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->GetPlaybackPosition(), track->GetLength());
}

}  // namespace actor_test
