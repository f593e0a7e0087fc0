// The minimap's core: the marker rules of the level-load scan (icons, labels, the exit icon, the
// player list), the target links and their limit, the purge, enemy markers from game start to
// death, the actors drawn into the map, the map and overlay switches excluding each other, and
// the frame, zoom and alpha figures of the per-frame update in each mode.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/tags.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_ninepatch.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/minimap_module.h"
#include "game/modules/quest_structure_module.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace minimap_module_test {

const float kWhite[4] = {1, 1, 1, 1};

dr_bitmap_t* GetFakeBitmap(const char* name) { return actor_test::FakeLoadBitmap(name, 4); }

class MinimapModuleTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        actor_test::Bitmaps().bitmaps["minimap/exit.png"] = dr_bitmap_t{};
        services_.graphics->DR_Graphics_GetBitmap = GetFakeBitmap;
        game_.resources.bitmap_minimap_enemy = &enemy_bitmap_;
    }
    void TearDown() override {
        for (SOActor* actor : kinded_) {
            delete actor->ai_state;
            actor->ai_state = nullptr;
        }
        ActorStageTest::TearDown();
    }
    GloomkinModuleMinimap& map() { return *game_.minimap; }
    dr_bitmap_t* ExitBitmap() { return &actor_test::Bitmaps().bitmaps["minimap/exit.png"]; }

    // An actor of a type of its own, of the game kind, at (x, y).
    SOActor* Actor(int32_t kind = ACTOR_KIND_NONE, float x = 30, float y = 30) {
        ActorType* type = Type("type_" + std::to_string(kinded_.size()) + ".xml");
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, x, y);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = kind;
        actor->ai_state = state;
        kinded_.push_back(actor);
        return actor;
    }
    // The markers of the list that follow the object.
    static std::vector<const MinimapMarker*> MarkersOf(const Array<MinimapMarker>& list, const StageObject* object) {
        std::vector<const MinimapMarker*> found;
        for (const MinimapMarker& marker : list) {
            if (RefersTo(marker.object, object)) found.push_back(&marker);
        }
        return found;
    }

    GloomkinGame game_;
    dr_bitmap_t enemy_bitmap_ = {};
    dr_bitmap_t type_bitmap_ = {};
    dr_bitmap_t own_bitmap_ = {};
    std::vector<SOActor*> kinded_;
};

TEST_F(MinimapModuleTest, TheLevelLoadScanGivesEachMarkedObjectOneMarkerByTheIconAndLabelRules) {
    enum Icon { kNone, kTypeIcon, kOwnIcon, kExitIcon };
    const struct {
        const char* name;
        const char* own_text;   // null: no key
        const char* type_text;  // null: no key
        bool own_icon, type_icon, own_animated;
        Icon icon;
        const char* label;
        bool animated;
    } kCases[] = {
        {"own text, type icon: both kept", "Shrine", nullptr, false, true, false, kTypeIcon, "Shrine", false},
        {"type icon and own text Exit: the exit icon", "Exit", nullptr, false, true, false, kExitIcon, "", true},
        {"own icon drops the label", "Chest", nullptr, true, false, false, kOwnIcon, "", false},
        {"type icon keeps the type's label", nullptr, "Fountain", false, true, false, kTypeIcon, "Fountain", false},
        {"text alone", "Gate", nullptr, false, false, false, kNone, "Gate", false},
        {"no icon and the text Exit", nullptr, "Exit", false, false, false, kExitIcon, "", true},
        {"an own icon before the text Exit", "Exit", nullptr, true, false, false, kOwnIcon, "", false},
        {"the own animated flag", nullptr, "Altar", false, true, true, kTypeIcon, "Altar", true},
    };
    std::vector<SOActor*> actors;
    for (const auto& c : kCases) {
        SOActor* actor = Actor();
        KeyValueStore& type_values = actor->actor_type->custom_key_values;
        if (c.own_text) actor->key_values.SetKeyValueString("minimap_text", c.own_text);
        if (c.type_text) type_values.SetKeyValueString("minimap_text", c.type_text);
        if (c.own_icon) actor->key_values.SetKeyValueBitmap("minimap_bm", &own_bitmap_);
        if (c.type_icon) type_values.SetKeyValueBitmap("minimap_bm", &type_bitmap_);
        if (c.own_animated) actor->key_values.SetKeyValueBoolean("minimap_animated", true);
        actors.push_back(actor);
    }
    // An object without any map key gets nothing.
    SOActor* plain = Actor();
    map().OnStageLoaded(&stage_);
    EXPECT_TRUE(MarkersOf(map().markers, plain).empty());
    EXPECT_EQ(map().markers.Count(), static_cast<int>(actors.size()));
    for (size_t i = 0; i < actors.size(); i++) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.name);
        const std::vector<const MinimapMarker*> found = MarkersOf(map().markers, actors[i]);
        ASSERT_EQ(found.size(), 1u);
        const dr_bitmap_t* icons[] = {nullptr, &type_bitmap_, &own_bitmap_, ExitBitmap()};
        EXPECT_EQ(found[0]->bitmap, icons[c.icon]);
        EXPECT_STREQ(found[0]->text.c_str(), c.label);
        EXPECT_EQ(found[0]->animated, c.animated);
        EXPECT_EQ(found[0]->colour[3], 1.0f);
    }
}

TEST_F(MinimapModuleTest, PlayerTypeActorsGoToThePlayerListAndAGivenIconWins) {
    SOActor* player = Actor(ACTOR_KIND_PLAYER);
    game_.resources.actor_type_player = player->actor_type;
    player->actor_type->custom_key_values.SetKeyValueBitmap("minimap_bm", &type_bitmap_);
    const float red[4] = {1, 0, 0, 1};
    MinimapMarker* marker = map().AddMarker(player, &own_bitmap_, red, true);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(map().markers.Count(), 0);
    ASSERT_EQ(map().player_markers.Count(), 1);
    EXPECT_EQ(marker, &map().player_markers[0]);
    EXPECT_EQ(marker->bitmap, &own_bitmap_);
    EXPECT_TRUE(marker->animated);
    EXPECT_EQ(marker->colour[1], 0.0f);
    EXPECT_EQ(map().AddMarker(nullptr, &own_bitmap_, red, true), nullptr);
    game_.resources.actor_type_player = nullptr;
}

TEST_F(MinimapModuleTest, TargetKeysMakeLinksOfAtMostNinetySevenTargetsInKeyOrder) {
    const struct {
        const char* name;
        std::vector<int> keys;  // target numbers the source has
        int targets;            // -1: no link
    } kCases[] = {
        {"1 to 120 without a gap", {}, GloomkinModuleMinimap::kMaxLinkTargets},
        {"a gap ends the list", {1, 2, 3, 5}, 3},
        {"no target_1, no link", {2, 3}, -1},
    };
    SOActor* first = Actor(ACTOR_KIND_NONE, 100, 100);
    SOActor* second = Actor(ACTOR_KIND_NONE, 200, 100);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SOActor* source = Actor();
        std::vector<int> keys = c.keys;
        if (keys.empty()) {
            for (int n = 1; n <= 120; n++) keys.push_back(n);
        }
        for (int n : keys) {
            SOActor* target = n % 2 ? first : second;
            source->key_values.SetKeyValueStageObjectReference(("target_" + std::to_string(n)).c_str(), target);
        }
        // A pending developer label joins the main list at the load; a marker of the last
        // level does not stay.
        map().AddTextMarker("old", vec3_t{1, 2, 0}, kWhite);
        map().AddDeveloperMarker("prefab.xml", vec3_t{3, 4, 0}, kWhite);
        map().OnStageLoaded(&stage_);
        ASSERT_EQ(map().markers.Count(), 1);
        EXPECT_STREQ(map().markers[0].text.c_str(), "prefab.xml");
        EXPECT_TRUE(map().markers[0].developer_only);
        EXPECT_EQ(map().pending_markers.Count(), 0);
        const MinimapTargetLink* link = nullptr;
        for (const MinimapTargetLink& made : map().links) {
            if (GetActor(made.source) == source) link = &made;
        }
        if (c.targets < 0) {
            EXPECT_EQ(link, nullptr);
        } else {
            ASSERT_NE(link, nullptr);
            ASSERT_EQ(link->targets.Count(), c.targets);
            for (int i = 0; i < link->targets.Count(); i++) {
                EXPECT_EQ(GetActor(link->targets[i]), i % 2 ? second : first);
            }
        }
    }
}

TEST_F(MinimapModuleTest, ThePurgeDropsMarkersOfGoneObjectsWithoutText) {
    SOActor* kept = Actor();
    SOActor* gone = Actor();
    map().AddMarker(kept, &own_bitmap_, kWhite, false);
    map().AddMarker(gone, &own_bitmap_, kWhite, false);
    map().AddMarker(gone, nullptr, kWhite, false)->text = "Ruin";
    map().AddTextMarker("Here", vec3_t{5, 5, 0}, kWhite);
    map().AddTextMarker("", vec3_t{5, 5, 0}, kWhite);
    // The gone object's handles no longer resolve.
    for (MinimapMarker& marker : map().markers) {
        if (marker.object.object == gone) marker.object.serial++;
    }
    map().OnStageScreenUpdate(&stage_, nullptr, 0.0f);
    ASSERT_EQ(map().markers.Count(), 3);
    EXPECT_EQ(GetActor(map().markers[0].object), kept);
    EXPECT_STREQ(map().markers[1].text.c_str(), "Ruin");
    EXPECT_STREQ(map().markers[2].text.c_str(), "Here");
    // Leaving the stage empties the main list.
    map().OnStageLeave(nullptr, &stage_);
    EXPECT_EQ(map().markers.Count(), 0);
}

TEST_F(MinimapModuleTest, EnemiesGetAPulsingMarkerAtGameStartUnlessBossOrTargetAndLoseItAtDeath) {
    const struct {
        const char* name;
        int32_t kind;
        const char* tag;
        bool marked;
    } kCases[] = {
        {"a unit", ACTOR_KIND_UNIT, nullptr, true},
        {"a boss", ACTOR_KIND_UNIT, "BOSS", false},
        {"a revenge target", ACTOR_KIND_UNIT, "REVENGE_TARGET", false},
        {"a chest", ACTOR_KIND_NONE, nullptr, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SOActor* actor = Actor(c.kind);
        if (c.tag) actor->actor_type->tags.SetTag(TagRegistry::GetTagById(c.tag));
        map().markers.Clear();
        map().OnActorGameStart(actor);
        const std::vector<const MinimapMarker*> found = MarkersOf(map().markers, actor);
        ASSERT_EQ(found.size(), c.marked ? 1u : 0u);
        if (c.marked) {
            EXPECT_EQ(found[0]->bitmap, &enemy_bitmap_);
            EXPECT_TRUE(found[0]->animated);
        }
        map().OnActorDeathFinished(actor);
        EXPECT_TRUE(MarkersOf(map().markers, actor).empty());
    }
    // Only a unit's death takes its marker away.
    SOActor* chest = Actor(ACTOR_KIND_NONE);
    map().AddMarker(chest, &own_bitmap_, kWhite, false);
    map().OnActorDeathFinished(chest);
    EXPECT_EQ(MarkersOf(map().markers, chest).size(), 1u);
    map().RemoveMarker(&map().markers[0]);
    EXPECT_EQ(map().markers.Count(), 0);
}

TEST_F(MinimapModuleTest, OnlyStillActorsWhoseTypeDoesNotHideThemAreDrawnIntoTheMap) {
    const struct {
        int32_t kind;
        bool hidden_type, drawn;
    } kCases[] = {
        {ACTOR_KIND_NONE, false, true},         {ACTOR_KIND_TRAP, false, true},
        {ACTOR_KIND_OBSTACLE, false, true},     {ACTOR_KIND_NONE, true, false},
        {ACTOR_KIND_UNIT, false, false},        {ACTOR_KIND_PLAYER, false, false},
        {ACTOR_KIND_COLLECTIBLE, false, false}, {ACTOR_KIND_BREAKABLE, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        SOActor* actor = Actor(c.kind);
        if (c.hidden_type) actor->actor_type->custom_key_values.SetKeyValueBoolean("hide_in_minimap", true);
        EXPECT_EQ(map().IsActorDrawnInMap(actor), c.drawn);
    }
    EXPECT_FALSE(map().IsActorDrawnInMap(nullptr));
}

TEST_F(MinimapModuleTest, TheMapAndTheOverlayExcludeEachOtherWhileEitherIsOnOrFading) {
    dr_bitmap_t target = {};
    target.width = 240;
    target.height = 180;
    map().colour_target = &target;
    auto frame = [this](float dt) { map().OnStageScreenUpdate(&stage_, nullptr, dt); };

    map().ToggleMap();
    ASSERT_TRUE(map().IsMapOpen());
    map().ToggleOverlayMap();  // the same frame: the map's fade has not grown yet
    EXPECT_FALSE(map().IsOverlayOn());
    frame(0.1f);
    EXPECT_FLOAT_EQ(map().GetMapFade(), 0.2f);
    map().ToggleOverlayMap();
    EXPECT_FALSE(map().IsOverlayOn());

    // Closing: the map cannot open again, nor the overlay come, until the fade is gone.
    map().ToggleMap();
    EXPECT_FALSE(map().IsMapOpen());
    frame(0.05f);
    EXPECT_GT(map().GetMapFade(), 0.0f);
    map().ToggleMap();
    map().ToggleOverlayMap();
    EXPECT_FALSE(map().IsMapOpen());
    EXPECT_FALSE(map().IsOverlayOn());
    frame(1.0f);
    EXPECT_EQ(map().GetMapFade(), 0.0f);

    map().ToggleOverlayMap();
    ASSERT_TRUE(map().IsOverlayOn());
    map().ToggleMap();
    EXPECT_FALSE(map().IsMapOpen());
    frame(0.1f);
    map().ToggleOverlayMap();  // off, fading out
    EXPECT_FALSE(map().IsOverlayOn());
    frame(0.02f);
    EXPECT_GT(map().GetOverlayFade(), 0.0f);
    map().ToggleMap();
    EXPECT_FALSE(map().IsMapOpen());
    frame(1.0f);

    // The camera's taunt focus holds both switches.
    game_.camera.camera.focus_time = 0.5f;
    map().ToggleMap();
    map().ToggleOverlayMap();
    EXPECT_FALSE(map().IsMapOpen());
    EXPECT_FALSE(map().IsOverlayOn());
    game_.camera.camera.focus_time = 0.0f;
    map().ToggleMap();
    EXPECT_TRUE(map().IsMapOpen());
    map().colour_target = nullptr;
}

TEST_F(MinimapModuleTest, ClosingTheMapDropsThePlayersQueuedCommands) {
    SOActor* player = Actor(ACTOR_KIND_PLAYER);
    SOActor* unit = Actor(ACTOR_KIND_UNIT);
    game_.players.players[0].Set(player);
    StageCommandQueueEntry entry;
    entry.target = player;
    stage_.command_queue.Add(entry);
    entry.target = unit;
    stage_.command_queue.Add(entry);

    map().ToggleMap();
    EXPECT_EQ(stage_.command_queue[0].target, player);  // opening keeps them
    // A touch closes the open map only while the overlay has no fade.
    map().overlay_fade = 0.3f;
    map().CloseMapOnTouch();
    EXPECT_TRUE(map().IsMapOpen());
    map().overlay_fade = 0.0f;
    map().CloseMapOnTouch();
    EXPECT_FALSE(map().IsMapOpen());
    EXPECT_EQ(stage_.command_queue[0].target, nullptr);
    EXPECT_EQ(stage_.command_queue[1].target, unit);
    game_.players.players[0].Set(nullptr);
    stage_.command_queue.Clear();
}

TEST_F(MinimapModuleTest, TheDeveloperViewAndHideHudReachTheirParts) {
    UIComp ring;
    UICompNinePatch frame;
    ring.alpha = frame.alpha = 1.0f;
    map().comp_map_ring = &ring;
    map().comp_frame = &frame;
    map().HideHud();
    EXPECT_EQ(ring.alpha, 0.0f);
    EXPECT_EQ(frame.alpha, 0.0f);
    map().comp_map_ring = nullptr;
    map().comp_frame = nullptr;

    map().ToggleDeveloperView();
    EXPECT_TRUE(map().IsDeveloperView());
    EXPECT_TRUE(game_.quest_structure->show_level_info);
    map().ToggleDeveloperView();
    EXPECT_FALSE(game_.quest_structure->show_level_info);
}

TEST_F(MinimapModuleTest, TheFrameZoomAndAlphaFollowTheMode) {
    ScreenManager& sm = ScreenManager::Instance();
    const int saved_width = sm.virtual_width, saved_height = sm.virtual_height;
    const float saved_offset[2] = {sm.offset_x, sm.offset_y}, saved_scale = sm.minimum_scale;
    sm.virtual_width = 800;
    sm.virtual_height = 600;
    sm.offset_x = 10.0f;
    sm.offset_y = 5.0f;
    dr_bitmap_t target = {};
    target.width = 240;
    target.height = 180;
    UIComp minimap;
    minimap.width = 130.0f;
    minimap.height = 120.0f;
    minimap.position_x = 0.9f;
    minimap.position_y = 0.85f;
    UICompNinePatch frame;
    map().colour_target = &target;
    map().comp_minimap = &minimap;
    map().comp_frame = &frame;

    enum Mode { kMinimap, kMap, kOverlay };
    const struct {
        const char* name;
        Mode mode;
        float u, exit_time;
        float fit;  // the share of the screen the big map keeps
        float alpha;
    } kCases[] = {
        {"minimap", kMinimap, 1.0f, 0.0f, 1.0f, 0.6f},
        {"minimap leaving the level", kMinimap, 2.0f, 0.5f, 1.0f, 0.3f},
        {"big map", kMap, 1.0f, 0.0f, 1.0f, 1.0f},
        {"big map larger than the screen share", kMap, 3.0f, 0.0f, 0.78f / 0.9f, 1.0f},
        {"overlay", kOverlay, 3.0f, 0.0f, 0.78f / 0.9f, 0.5f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        sm.minimum_scale = c.u;
        game_.exit_time = c.exit_time;
        map().map_open = c.mode == kMap;
        map().overlay_on = c.mode == kOverlay;
        map().map_fade = map().overlay_fade = 0.0f;
        map().OnStageScreenUpdate(&stage_, nullptr, 0.1f);
        const GloomkinModuleMinimap& m = map();
        if (c.mode == kMinimap) {
            EXPECT_FLOAT_EQ(m.frame_size[0], 130.0f / c.u);
            EXPECT_FLOAT_EQ(m.frame_size[1], 120.0f / c.u);
            EXPECT_FLOAT_EQ(m.frame_corner[0], 720.0f);
            EXPECT_FLOAT_EQ(m.frame_corner[1], 510.0f);
            EXPECT_FLOAT_EQ(m.zoom, 0.8f * c.u);
        } else {
            const float centre_y = c.mode == kMap ? 0.42f : 0.5f;
            EXPECT_NEAR(m.frame_size[0], 240.0f * c.fit, 1e-3f);
            EXPECT_NEAR(m.frame_size[1], 180.0f * c.fit, 1e-3f);
            EXPECT_NEAR(m.frame_corner[0], 400.0f + 120.0f * c.u * c.fit, 1e-3f);
            EXPECT_NEAR(m.frame_corner[1], centre_y * 600.0f + 90.0f * c.u * c.fit, 1e-3f);
            EXPECT_NEAR(m.zoom, c.fit * c.u, 1e-5f);
            EXPECT_EQ(frame.rectangle_width, static_cast<int32_t>(m.frame_size[0]));
        }
        EXPECT_FLOAT_EQ(m.map_alpha, c.alpha);
        EXPECT_EQ(frame.alpha, c.mode == kMap ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(m.overlay_alpha, 0.13f);
        EXPECT_FLOAT_EQ(m.minimap_comp_size[0], 130.0f);
    }
    game_.exit_time = 0.0f;
    map().colour_target = nullptr;
    map().comp_minimap = nullptr;
    map().comp_frame = nullptr;
    sm.virtual_width = saved_width;
    sm.virtual_height = saved_height;
    sm.offset_x = saved_offset[0];
    sm.offset_y = saved_offset[1];
    sm.minimum_scale = saved_scale;
}

}  // namespace minimap_module_test
