// Loot throws on a running stage: queued spawns released as their delays run out, the impulse a
// released throw gets, the throw direction and power, loot from a source below the ground plane,
// throws discarded with their stage, and actors dropped at once.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/actors/actor_ai_null.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/physics/bullet_collision_detection.h"
#include "game/items/loot_module.h"
#include "tests/game/ai/scene_fixture.h"

namespace {

using actor_test::SceneTest;

class LootThrowsTest : public SceneTest {
protected:
    void SetUpScene() override { coin_ = Type("actors/loot_test_coin.xml"); }

    // The living actors of the type on the stage, oldest first.
    std::vector<SOActor*> ActorsOf(const ActorType* type) {
        std::vector<SOActor*> found;
        for (StageObject* object : stage_.type_lists[SO_TYPE_ACTOR]) {
            auto* actor = static_cast<SOActor*>(object);
            if (actor->serial != 0 && actor->actor_type == type) found.push_back(actor);
        }
        return found;
    }
    // A plain actor (no actor kind) with the custom key values at (x, y).
    SOActor* Prop(const std::string& name, const std::string& values, float x, float y) {
        return Spawn(TypeWith("actors/" + name + ".xml", new ActorAINull(), Custom(values)), ACTOR_FLAG_ALIVE, x, y);
    }
    // The centre of cell (x, y), where actors stand in these tests.
    vec3_t Centre(int x, int y, float z = 0.0f) {
        const StageCell* cell = stage_.GetCell(x, y);
        return vec3_t{cell->centre[0], cell->centre[1], z};
    }
    // Cells x0..x1 by y0..y1 without ground tile.
    void ClearGround(int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; y++) {
            for (int x = x0; x <= x1; x++) stage_.GetCell(x, y)->tile_type = nullptr;
        }
    }
    void ClearAllGround() { ClearGround(0, 0, stage_.width - 1, stage_.height - 1); }
    static vec3_t Velocity(const SOActor* actor) {
        return vec3_t{actor->linear_velocity[0], actor->linear_velocity[1], actor->linear_velocity[2]};
    }
    // The unit direction lies within the spread (tangent) around the unit base direction.
    static void ExpectWithinSpread(const float* d, float bx, float by, float spread) {
        EXPECT_NEAR(std::hypot(d[0], d[1]), 1.0f, 1e-4f);
        const float along = d[0] * bx + d[1] * by;
        const float across = d[0] * by - d[1] * bx;
        EXPECT_GT(along, 0.0f);
        EXPECT_LE(std::fabs(across) / along, spread + 1e-4f);
    }

    GloomkinModuleLoot loot_;
    ActorType* coin_ = nullptr;
};

TEST_F(LootThrowsTest, QueuedThrowsAreReleasedAsTheirDelaysRunOut) {
    SOActor* source = Unit(330, 330);
    ActorType* later = Type("actors/loot_test_later.xml");
    ActorType* last = Type("actors/loot_test_last.xml");
    loot_.QueueThrow(source, nullptr, last, 0.25f);
    loot_.QueueThrow(source, nullptr, coin_, 0.0f);
    loot_.QueueThrow(source, nullptr, later, 0.1f);

    // A delay of 0 goes in the next update, however short.
    loot_.UpdatePendingThrows(0.01f);
    ASSERT_EQ(ActorsOf(coin_).size(), 1u);
    EXPECT_TRUE(ActorsOf(later).empty());
    ASSERT_EQ(loot_.pending_throws.Count(), 2);
    EXPECT_EQ(loot_.pending_throws[0].actor_type, last);
    EXPECT_EQ(loot_.pending_throws[1].actor_type, later);
    EXPECT_EQ(GloomkinModuleLoot::GetSpawner(ActorsOf(coin_)[0]), source);

    loot_.UpdatePendingThrows(0.09f);
    EXPECT_EQ(ActorsOf(later).size(), 1u);
    ASSERT_EQ(loot_.pending_throws.Count(), 1);
    EXPECT_EQ(loot_.pending_throws[0].actor_type, last);

    loot_.UpdatePendingThrows(0.2f);
    EXPECT_EQ(ActorsOf(last).size(), 1u);
    EXPECT_EQ(loot_.pending_throws.Count(), 0);
}

TEST_F(LootThrowsTest, AReleasedThrowFliesFromTheTopOfItsSourceWithTheThrowImpulse) {
    for (bool source_dies : {false, true}) {
        SCOPED_TRACE(source_dies);
        SOActor* source = Unit(330, 330);
        source->height = 40.0f;
        SOActor* target = Unit(630, 330);
        loot_.QueueThrow(source, target, coin_, 0.5f);
        ASSERT_EQ(loot_.pending_throws.Count(), 1);
        const PendingLootThrow record = loot_.pending_throws[0];
        ExpectWithinSpread(record.direction, 1.0f, 0.0f, 0.3f);
        if (source_dies) stage_.DeleteStageObject(source);

        loot_.UpdatePendingThrows(0.5f);
        std::vector<SOActor*> coins = ActorsOf(coin_);
        ASSERT_EQ(coins.size(), 1u);
        SOActor* coin = coins[0];
        EXPECT_FLOAT_EQ(coin->transform.stage_position[0], 330.0f);
        EXPECT_FLOAT_EQ(coin->transform.stage_position[2], -40.0f);
        const float w = record.power;
        const vec3_t v = Velocity(coin);
        EXPECT_FLOAT_EQ(v.x, record.direction[0] * 200.0f * w);
        EXPECT_FLOAT_EQ(v.y, record.direction[1] * 200.0f * w);
        EXPECT_FLOAT_EQ(v.z, -540.0f * w);
        // A source gone in the meantime leaves the loot without a spawner.
        EXPECT_EQ(GloomkinModuleLoot::GetSpawner(coin), source_dies ? nullptr : source);
        stage_.DeleteStageObject(coin);
        stage_.DeleteStageObject(target);
        if (!source_dies) stage_.DeleteStageObject(source);
    }
}

TEST_F(LootThrowsTest, ADirectionSpreadsAroundItsBaseDirection) {
    struct Case {
        const char* name;
        std::function<void(SOActor** source, SOActor** target)> set_up;
        float base_x, base_y, spread;  // a spread of 0: no base direction to check
    };
    const Case cases[] = {
        {"toward the target",
         [&](SOActor** s, SOActor** t) {
             *s = Unit(330, 330);
             *t = Unit(330, 30);
         },
         0, -1, 0.3f},
        {"a thrower forward along its facing, whatever the target",
         [&](SOActor** s, SOActor** t) {
             *s = Prop("loot_test_forward", "<node id=\"throw_forward\" type=\"BOOLEAN\" value=\"true\"/>", 330, 330);
             stage_.SetStageObjectAngle(*s, 1.5707964f);
             *t = Unit(630, 330);
         },
         0, 1, 0.3f},
        {"off the ground: back toward the nearest ground cell",
         [&](SOActor** s, SOActor** t) {
             ClearGround(5, 5, 5, 5);  // the nearest ground cell is (5, 4)
             *s = Unit(330, 330);
             *t = Unit(630, 330);
         },
         0, -1, 0.1f},
        {"without a target", [&](SOActor** s, SOActor**) { *s = Unit(330, 330); }, 0, 0, 0},
        {"the target being the source",
         [&](SOActor** s, SOActor** t) {
             *s = Unit(330, 330);
             *t = *s;
         },
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlattenFloor();
        SOActor* source = nullptr;
        SOActor* target = nullptr;
        c.set_up(&source, &target);
        for (int i = 0; i < 20; i++) {
            float d[2];
            loot_.GetThrowDirection(source, target, d);
            if (c.spread > 0.0f) {
                ExpectWithinSpread(d, c.base_x, c.base_y, c.spread);
            } else {
                EXPECT_NEAR(std::hypot(d[0], d[1]), 1.0f, 1e-4f);
            }
        }
    }
}

TEST_F(LootThrowsTest, ThePowerOfAThrowByWhereItsSourceStands) {
    GroundTileType short_throw;
    short_throw.tags.AddTag(GloomkinModuleLoot::kShortThrowTag);
    struct Case {
        const char* name;
        std::function<SOActor*()> set_up;
        float low, high;
    };
    const Case cases[] = {
        {"a unit on ground", [&] { return Unit(330, 330); }, 0.9f, 1.1f},
        {"a unit on a short-throw tile",
         [&] {
             stage_.GetCell(5, 5)->tile_type = &short_throw;
             return Unit(330, 330);
         },
         0.05f, 0.05f},
        {"a unit off the ground, ground 60 away",
         [&] {
             ClearGround(5, 5, 5, 5);
             return Unit(330, 330);
         },
         0.66f, 0.66f},
        {"a unit off the ground, ground far away",
         [&] {
             ClearGround(3, 3, 7, 7);
             return Unit(330, 330);
         },
         1.5f, 1.5f},
        {"a unit with no ground anywhere",
         [&] {
             ClearAllGround();
             return Unit(330, 330);
         },
         0.9f, 1.1f},
        {"another actor: its type's throw power",
         [&] {
             ClearGround(5, 5, 5, 5);
             return Prop("loot_test_strong", "<node id=\"throw_power\" type=\"FLOAT\" value=\"2\"/>", 330, 330);
         },
         1.8f, 2.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlattenFloor();
        SOActor* source = c.set_up();
        for (int i = 0; i < 20; i++) {
            const float power = loot_.GetThrowPower(source, nullptr);
            EXPECT_GE(power, c.low - 1e-5f);
            EXPECT_LE(power, c.high + 1e-5f);
        }
    }
    FlattenFloor();  // no cell keeps the local tile type
}

TEST_F(LootThrowsTest, LootFromBelowTheGroundLandsOnTheNearestGroundWithoutImpulse) {
    struct Case {
        const char* name;
        int clear_x0, clear_y0, clear_x1, clear_y1;  // cells without ground (x1 < x0: none)
        bool landing;                                 // a ground cell is found: (5, 4) when (5, 5) is cleared
    };
    const Case cases[] = {
        {"on the cell above the source", 0, 0, -1, -1, true},
        {"on the nearest ground cell", 5, 5, 5, 5, true},
        {"no ground anywhere: at the source", 0, 0, 15, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlattenFloor();
        ClearGround(c.clear_x0, c.clear_y0, c.clear_x1, c.clear_y1);
        const int landing_y = c.clear_x1 < c.clear_x0 ? 5 : 4;
        stage_.GetCell(5, landing_y)->SetHeight(-20.0f);
        SOActor* source = Unit(330, 330);
        stage_.SetStageObjectPosition(source, vec3_t{330, 330, 50});
        loot_.QueueThrow(source, nullptr, coin_, 0.0f);
        loot_.UpdatePendingThrows(0.02f);

        std::vector<SOActor*> coins = ActorsOf(coin_);
        ASSERT_EQ(coins.size(), 1u);
        const float* p = coins[0]->transform.stage_position;
        if (c.landing) {
            const vec3_t centre = Centre(5, landing_y);
            EXPECT_LE(std::hypot(p[0] - centre.x, p[1] - centre.y), 18.0f + 1e-3f);
            EXPECT_FLOAT_EQ(p[2], -20.0f);
        } else {
            EXPECT_FLOAT_EQ(p[0], 330.0f);
            EXPECT_FLOAT_EQ(p[1], 330.0f);
            EXPECT_FLOAT_EQ(p[2], 50.0f);
        }
        const vec3_t v = Velocity(coins[0]);
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
        stage_.DeleteStageObject(coins[0]);
        stage_.DeleteStageObject(source);
    }
}

TEST_F(LootThrowsTest, ThrowsPendingForALeavingStageAreDiscarded) {
    SOActor* source = Unit(330, 330);
    loot_.QueueThrow(source, nullptr, coin_, 0.5f);
    loot_.QueueThrow(source, nullptr, coin_, 1.0f);
    Stage other;
    PendingLootThrow elsewhere;
    elsewhere.stage = &other;
    elsewhere.delay = 100.0f;
    loot_.pending_throws.Add(elsewhere);

    loot_.DiscardPendingThrows(&stage_);
    // Nothing of the left stage turns up later; the other stage's throw still waits.
    loot_.UpdatePendingThrows(5.0f);
    EXPECT_TRUE(ActorsOf(coin_).empty());
    ASSERT_EQ(loot_.pending_throws.Count(), 1);
    EXPECT_EQ(loot_.pending_throws[0].stage, &other);
    loot_.pending_throws.Clear();
}

TEST_F(LootThrowsTest, DroppedActorsAreCreatedAndThrownAtOnce) {
    SOActor* source = Unit(330, 330);
    loot_.DropActors(coin_, source, nullptr, 3);
    std::vector<SOActor*> coins = ActorsOf(coin_);
    ASSERT_EQ(coins.size(), 3u);
    EXPECT_EQ(loot_.pending_throws.Count(), 0);
    for (SOActor* coin : coins) {
        EXPECT_EQ(GloomkinModuleLoot::GetSpawner(coin), source);
        const vec3_t v = Velocity(coin);
        // A unit on ground throws with its type's power, 0.9 to 1.1.
        EXPECT_GE(-v.z, 540.0f * 0.9f - 1e-3f);
        EXPECT_LE(-v.z, 540.0f * 1.1f + 1e-3f);
        EXPECT_NEAR(std::hypot(v.x, v.y), -v.z * 200.0f / 540.0f, 1e-2f);
        stage_.DeleteStageObject(coin);
    }

    // Off the ground with a target: the actor flies onto the target.
    ClearGround(5, 5, 5, 5);
    SOActor* target = Unit(630, 330);
    loot_.DropActors(coin_, source, target, 1);
    coins = ActorsOf(coin_);
    ASSERT_EQ(coins.size(), 1u);
    const vec3_t v = Velocity(coins[0]);
    EXPECT_GT(v.x, 0.0f);
    EXPECT_NEAR(v.y, 0.0f, 1e-3f);
    EXPECT_LT(v.z, 0.0f);
    FlattenFloor();
}

}  // namespace
