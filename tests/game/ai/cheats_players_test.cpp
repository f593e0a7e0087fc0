// The cheats screen's switches and actions on player actors of a running stage: god mode leaves
// a player's hit points as they are until it is switched off again, and "heal" fills the hit
// points and shields of every living player and of no dead one.
#include <gtest/gtest.h>

#include "framework/actors/damage_info.h"
#include "framework/services/game_settings.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/screens/screen_cheats.h"
#include "tests/game/ai/player_ai_fixture.h"

namespace actor_test {
namespace {

class CheatsPlayersTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        File("game_settings.xml", "<?xml version=\"1.0\"?>\n<root><array id=\"GAME_SETTINGS\"></array></root>");
        GameSettings::Instance().Load(new GloomkinSettingsCache);
    }
    void TearDown() override {
        GameSettings::Instance().DeleteCache();
        PlayerAITest::TearDown();
    }

    // A check box click as the user makes it: the box turns over, then the screen hears it.
    void ClickBox(const char* name, UICompCheckbox* box) {
        box->name = name;
        box->UpdateNameHash();
        box->toggle_value_on_click = true;
        box->OnClick(nullptr);
        screen_.OnClick(box);
    }
    void ClickButton(const char* name) {
        UIComp button;
        button.name = name;
        button.UpdateNameHash();
        screen_.OnClick(&button);
    }

    void Hit(SOActor* player, SOActor* dealer, float amount) {
        DamageInfo damage;
        damage.time = 0;
        damage.amount = amount;
        damage.target.Set(player);
        damage.dealer.Set(dealer);
        stage_.ApplyDamage(&damage);
    }

    ScreenCheats screen_;
};

TEST_F(CheatsPlayersTest, GodModeLeavesThePlayerUndamagedUntilSwitchedOff) {
    SOActor* dealer = Spawn(Type("actors/dealer.xml", new ActorAIBase("Base")));
    dealer->id = "dealer";
    UICompCheckbox box;
    const struct {
        bool god_mode;
        float hit_points_after;
    } rows[] = {{true, 100.0f}, {false, 70.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.god_mode);
        SOActor* player = SpawnPlayer();
        ClickBox("godmode", &box);
        ASSERT_EQ(row.god_mode, GetGloomkinSettingsCache()->god_mode);
        AI(player)->damage_trigger_time = 0.1f;
        Hit(player, dealer, 30.0f);
        EXPECT_FLOAT_EQ(row.hit_points_after, player->attributes.hit_points);
        RemovePlayer(player);
    }
}

TEST_F(CheatsPlayersTest, HealFillsHitPointsAndShieldsOfEveryLivingPlayer) {
    SOActor* first = SpawnPlayer(100, 100);
    SOActor* second = SpawnPlayer(200, 100);
    SOActor* dead = SpawnPlayer(300, 100);
    const struct {
        SOActor* player;
        float hit_points, shield;
    } rows[] = {{first, 20.0f, 0.0f}, {second, 55.0f, 15.0f}, {dead, 0.0f, 0.0f}};
    for (const auto& row : rows) {
        row.player->attributes.hit_points = row.hit_points;
        PState(row.player)->shield_points = row.shield;
        PState(row.player)->shield_points_max = 40.0f;
    }
    ClickButton("heal");
    for (SOActor* player : {first, second}) {
        EXPECT_FLOAT_EQ(player->attributes.max_hit_points, player->attributes.hit_points);
        EXPECT_FLOAT_EQ(40.0f, PState(player)->shield_points);
    }
    EXPECT_FLOAT_EQ(0.0f, dead->attributes.hit_points);
    EXPECT_FLOAT_EQ(0.0f, PState(dead)->shield_points);
}

}  // namespace
}  // namespace actor_test
