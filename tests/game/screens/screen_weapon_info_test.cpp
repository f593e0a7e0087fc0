// The weapon timing view drawn through the recording graphics: a row per generated weapon type
// 32 units apart, the second function's line 12 below, bars as long as the animation at its
// playback speed, the action tick at the speed's share of its trigger time, the next bar one unit
// on; only "draw..." components are drawn into; back pops only a screen in the stack.
#include "game/screens/screen_weapon_info.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/items/items_fixture.h"
#include "tests/project_resources.h"
#include "tests/support/recording_graphics.h"

namespace weapon_info_test {
namespace {

std::string Number(float value) {
    char text[32];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

// The recorded texts and lines, each with the colour in force: "Sword 0,0 white",
// "50,0 100,0 white", "70,-3 70,3 red".
std::vector<std::string> Drawn() {
    std::vector<std::string> drawn;
    std::string colour = "none";
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        const std::string name = call->name;
        const float* v = call->values;
        if (name == "SetColor") {
            colour = v[0] == 1.0f && v[1] == 1.0f && v[2] == 1.0f   ? "white"
                     : v[0] == 1.0f && v[1] == 0.3f && v[2] == 0.3f ? "red"
                                                                     : "other";
        } else if (name == "DrawText") {
            drawn.push_back(std::string(call->text) + " " + Number(v[0]) + "," + Number(v[1]) + " " + colour);
        } else if (name == "DrawLine") {
            drawn.push_back(Number(v[0]) + "," + Number(v[1]) + " " + Number(v[2]) + "," + Number(v[3]) + " " + colour);
        }
    }
    return drawn;
}

struct Animation {
    const char* id;
    float length, speed;
    std::vector<std::pair<const char*, float>> events;  // id, trigger time
};

std::string Function(const char* node, const std::string& animations) {
    return std::string("<node id=\"") + node + "\" func=\"MELEE_COMBO\" animations=\"" + animations + "\"/>";
}

class WeaponInfoTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        if (HasFatalFailure()) return;
        ui_test::UIServices::Files()["ui/WeaponInfo.xml"] = ProjectResource("ui/WeaponInfo.xml");
        ASSERT_FALSE(ui_test::UIServices::Files()["ui/WeaponInfo.xml"].empty());
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        saved_player_ = GloomkinGame::Instance().resources.actor_type_player;
        ActorType* player = ActorType::GetActorType("actors/player.xml");
        ASSERT_NE(nullptr, player);
        GloomkinGame::Instance().resources.actor_type_player = player;
        ASSERT_TRUE(Screen::Preload(&screen_));
    }

    void TearDown() override {
        GloomkinGame::Instance().resources.actor_type_player = saved_player_;
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        Screen::UnloadAllScreens();
        ItemsTest::TearDown();
    }

    // Animations of the player's set (deleted with the type).
    static void PlayerAnimations(const std::vector<Animation>& animations) {
        ActorType* player = GloomkinGame::Instance().resources.actor_type_player;
        for (const Animation& a : animations) {
            ActorAnimation* animation = new ActorAnimation();
            animation->id = a.id;
            animation->length = a.length;
            animation->playback_speed = a.speed;
            for (const auto& e : a.events) {
                ActorAnimationEvent* event = new ActorAnimationEvent();
                event->id = e.first;
                event->trigger_time = e.second;
                animation->AddEvent(event);
            }
            player->animations.Add(animation);
        }
    }

    // Frames of the screen manager, so that deferred pops take effect.
    static void Frames() {
        for (int i = 0; i < 2; i++) ScreenManager::Instance().UpdateScreens(0.05f);
    }

    std::vector<std::string> DrawInto(UIComp* comp) {
        DRI_ResetRecordingGraphics();
        screen_.OnDrawComp(comp);
        return Drawn();
    }

    ScreenWeaponInfo screen_;
    ActorType* saved_player_ = nullptr;
};

TEST_F(WeaponInfoTest, RowsLinesBarsAndTicksFollowTheAnimations) {
    const std::string too_long(1023, 'q');
    PlayerAnimations({
        {"slash", 0.5f, 1.0f, {{"swing", 0.1f}, {"action", 0.2f}, {"action", 0.4f}}},
        {"stab", 0.5f, 2.0f, {{"action", 0.2f}}},
        {"spin", 0.3f, 1.0f, {}},
        {too_long.c_str(), 1.0f, 1.0f, {{"action", 0.5f}}},
    });
    ItemFile({{"SWORD", "slot=\"WEAPON\" name=\"Sword %s\"", Function("func_1", "slash,missing,stab,,") +
                                                                  Function("func_2", too_long)},
              {"HAT", "slot=\"HEAD\" name=\"Hat\"", Function("func_1", "slash")},
              {"HIDDEN", "slot=\"WEAPON\" name=\"Hidden\" never_generate=\"true\"", Function("func_1", "slash")},
              {"BOW", "slot=\"WEAPON\" name=\"Bow\"", Function("func_1", "stab") + Function("func_2", "spin,slash")}});
    UIComp* draw = screen_.GetComp("draw");
    ASSERT_NE(nullptr, draw);
    EXPECT_EQ((std::vector<std::string>{
                  // Speed 1: a 50-unit bar, the first action 20 on; an unknown id draws nothing;
                  // speed 2: the bar and the tick twice as far; an id too long draws nothing.
                  "Sword %s 0,0 white",
                  "50,0 100,0 white",
                  "70,-3 70,3 red",
                  "101,0 201,0 white",
                  "141,-3 141,3 red",
                  // The second row and its second function's line; an animation without an
                  // action has its bar only.
                  "Bow 0,32 white",
                  "50,32 150,32 white",
                  "90,29 90,35 red",
                  "50,44 80,44 white",
                  "81,44 131,44 white",
                  "101,41 101,47 red",
              }),
              DrawInto(draw));
    // Drawn in the component's own units: inside its transform.
    int pushes = 0, pops = 0;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        pushes += strcmp(DRI_GetRecordedGraphicsCall(i)->name, "PushWorldTransform") == 0;
        pops += strcmp(DRI_GetRecordedGraphicsCall(i)->name, "PopWorldTransform") == 0;
    }
    EXPECT_EQ(1, pushes);
    EXPECT_EQ(1, pops);
}

TEST_F(WeaponInfoTest, OnlyComponentsNamedDrawSomethingAreDrawnInto) {
    PlayerAnimations({{"slash", 0.5f, 1.0f, {{"action", 0.2f}}}});
    ItemFile({{"SWORD", "slot=\"WEAPON\" name=\"Sword\"", Function("func_1", "slash")}});
    const std::vector<std::string> row = {"Sword 0,0 white", "50,0 100,0 white", "70,-3 70,3 red"};
    struct Case {
        const char* name;
        bool drawn;
    } cases[] = {{"draw", true}, {"draw_second", true}, {"shade", false}, {"dra", false}, {"the_draw", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIComp comp;
        comp.name = c.name;
        comp.UpdateNameHash();
        EXPECT_EQ(c.drawn ? row : std::vector<std::string>(), DrawInto(&comp));
    }
}

TEST_F(WeaponInfoTest, BackPopsTheScreenOnlyFromTheStackAndEventsGoOn) {
    ScreenManager& screens = ScreenManager::Instance();
    screen_.OnBackAction();
    Frames();
    EXPECT_FALSE(screens.IsScreenInStack(&screen_));
    screens.PushScreen(&screen_, 0);
    EXPECT_TRUE(screens.IsScreenInStack(&screen_));
    screen_.OnBackAction();
    Frames();
    EXPECT_FALSE(screens.IsScreenInStack(&screen_));
    EXPECT_FALSE(screen_.OnEvent(nullptr));
}

}  // namespace
}  // namespace weapon_info_test
