// The stage's questions about real actors: what the default query hooks read of an actor with
// a collider, and the wall-tile queries by tileset and category.
#include <cstring>
#include <string>

#include "framework/actors/actor_type.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace actor_test {
namespace {

// One tileset "stone" of category "walls" holding the types it is given.
class FakeWallTiles : public StageWallTileRegistry {
public:
    bool HasTileset(const char* id) override { return id && strcmp(id, "stone") == 0; }
    bool TilesetContainsActorType(const char* id, const ActorType* type) override {
        return HasTileset(id) && type == member;
    }
    bool ActorTypeBelongsToCategory(const ActorType* type, const char* category) override {
        return category && strcmp(category, "walls") == 0 && type == member;
    }
    const ActorType* member = nullptr;
};

class StageActorQueriesTest : public ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        g_stage_wall_tile_registry = &tiles_;
    }
    void TearDown() override {
        g_stage_wall_tile_registry = nullptr;
        ActorStageTest::TearDown();
    }
    ActorType* SphereType(const std::string& name) {
        File(name, TypeFile("", "",
                            "<array id=\"COLLIDER\"><node id=\"type\" value=\"SPHERE\"/>"
                            "<node id=\"radius\" value=\"20\"/></array>"));
        return ActorType::LoadActorType(name.c_str());
    }
    FakeWallTiles tiles_;
};

TEST_F(StageActorQueriesTest, DefaultHooksReadTheColliderTagsAndHitPoints) {
    SOActor* actor = Spawn(SphereType("actors/ball.xml"), ACTOR_FLAG_ALIVE | ACTOR_FLAG_SOLID, 120, 30);
    ASSERT_NE(actor, nullptr);
    StageQueryHooks hooks;
    const StageQueryActorShape shape = hooks.GetShape(actor);
    EXPECT_FLOAT_EQ(shape.sphere_radius, 20.0f);
    EXPECT_FLOAT_EQ(shape.circle_radius, 20.0f);
    EXPECT_FLOAT_EQ(shape.sphere_centre.x, 120.0f);
    EXPECT_EQ(shape.collider_kind, ColliderModel::TYPE_SPHERE);
    actor->attributes.hit_points = 42.0f;
    EXPECT_FLOAT_EQ(hooks.GetHitPoints(actor), 42.0f);
    const int tag = actor->tags.AddTag("spawn_blocker");
    EXPECT_TRUE(hooks.HasTag(actor, tag));
    EXPECT_FALSE(hooks.HasTag(actor, tag + 1));
    // The circle is tested in the collider's own frame.
    EXPECT_FALSE(hooks.CircleTest(actor, vec3_t{145, 30, 0}, 4));
    EXPECT_TRUE(hooks.CircleTest(actor, vec3_t{145, 30, 0}, 6));

    // The ray cast goes to the physics collider of the actor.
    ASSERT_TRUE(hooks.HasCollider(actor));
    const StageRayHit hit = stage_.RayCastActors(vec3_t{0, 30, 0}, vec3_t{240, 30, 0}, 0, 0);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.object, actor);
    EXPECT_NEAR(hit.point.x, 100.0f, 0.5f);
    EXPECT_FALSE(stage_.IsSegmentClearOfActors(vec3_t{0, 30, 0}, vec3_t{240, 30, 0}, 0, 0));
    EXPECT_TRUE(stage_.IsSegmentClearOfActors(vec3_t{0, 60, 0}, vec3_t{240, 60, 0}, 0, 0));
}

TEST_F(StageActorQueriesTest, WallTilesAreMadeOnGridPointsAndFoundByTilesetAndCategory) {
    ActorType* stone = Type("actors/stone.xml");
    ActorType* other = Type("actors/other.xml");
    tiles_.member = stone;
    EXPECT_EQ(stage_.CreateWallTileActor(60, 1, 1, 10, nullptr, 1, 0), nullptr);
    SOActor* wall = stage_.CreateWallTileActor(60, 1, 1, 10, stone, 2.0f, 0.5f);
    SOActor* plain = stage_.CreateWallTileActor(60, 1, 1, 10, other, 1.0f, 0.0f);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(wall->transform.stage_position[0], 60.0f);
    EXPECT_FLOAT_EQ(wall->transform.stage_position[1], 60.0f);
    EXPECT_FLOAT_EQ(wall->transform.stage_position[2], 10.0f);
    EXPECT_FLOAT_EQ(wall->transform.GetAngle(), 0.5f);
    EXPECT_FLOAT_EQ(wall->transform.scale, 2.0f);
    EXPECT_TRUE(wall->HasActorFlag(ACTOR_FLAG_STATIC));
    EXPECT_TRUE(wall->HasActorFlag(ACTOR_FLAG_PERMANENT));

    EXPECT_EQ(stage_.GetWallTileActorInTileset(60, 1, 1, 10.5f, "stone"), wall);
    EXPECT_EQ(stage_.GetWallTileActorInTileset(60, 1, 1, 10.5f, "brick"), nullptr);
    EXPECT_EQ(stage_.GetWallTileActorInTileset(60, 1, 1, 11.0f, "stone"), nullptr);  // exactly 1 off
    EXPECT_EQ(FindWallTileActorAtCell(&stage_, 60, 1, 1, 10, "walls"), wall);
    EXPECT_EQ(FindWallTileActorAtCell(&stage_, 60, 1, 1, 10, "floors"), nullptr);
    EXPECT_EQ(FindWallTileActorAtCell(&stage_, 60, 2, 1, 10, "walls"), nullptr);

    // Deleting by category at a height exactly 1 away takes only the category's tile.
    stage_.DeleteWallTileActorsOfCategory(60, 1, 1, 11, "walls");
    EXPECT_EQ(wall->serial, 0u);
    EXPECT_NE(plain->serial, 0u);
    // Without a registry no tileset exists.
    g_stage_wall_tile_registry = nullptr;
    EXPECT_EQ(stage_.GetWallTileActorInTileset(60, 1, 1, 10, "stone"), nullptr);
}

}  // namespace
}  // namespace actor_test
