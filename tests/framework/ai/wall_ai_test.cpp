// The wall AI: destroyed tiles cap their neighbours and remove the caps that faced them; caps
// link back to their wall at game start.
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/ai/actor_ai_wall.h"
#include "tests/framework/ai/ai_test_fixture.h"

namespace actor_test {
namespace {

const float kPi = 3.14159265f;

// One "stone" tileset of 60-unit tiles: the wall type and its destroyed-wall cap.
class StoneTileset : public StageWallTileRegistry {
public:
    bool HasTileset(const char* id) override { return id && strcmp(id, "stone") == 0; }
    bool TilesetContainsActorType(const char* id, const ActorType* type) override {
        return HasTileset(id) && Holds(type);
    }
    bool ActorTypeBelongsToCategory(const ActorType* type, const char* category) override {
        return category && strcmp(category, "stone") == 0 && Holds(type);
    }
    bool IsDestroyedCapType(const ActorType* type) override { return type && type == cap; }
    bool FindActorTypeTileset(const ActorType* type, int32_t* tile_size, String* category) override {
        if (!Holds(type)) return false;
        *tile_size = 60;
        *category = "stone";
        return true;
    }
    ActorType* PickDestroyedCap(const ActorType* type) override { return Holds(type) ? cap : nullptr; }

    bool Holds(const ActorType* type) const { return type && (type == wall || type == cap); }
    ActorType* wall = nullptr;
    ActorType* cap = nullptr;
};

class WallAITest : public GameAITest {
protected:
    void SetUp() override {
        GameAITest::SetUp();
        wall_ = Type("actors/wall.xml", new ActorAIWall(), "<node id=\"max_hit_points\" value=\"50\"/>");
        cap_ = Type("actors/cap.xml", new ActorAIWall());
        other_ = Type("actors/other-wall.xml", new ActorAIWall());
        tilesets_.wall = wall_;
        tilesets_.cap = cap_;
        g_stage_wall_tile_registry = &tilesets_;
    }
    void TearDown() override {
        g_stage_wall_tile_registry = nullptr;
        GameAITest::TearDown();
    }

    SOActor* Tile(ActorType* type, int32_t x, int32_t y, float z = 0.0f, float angle = 0.0f) {
        SOActor* actor = stage_.CreateWallTileActor(60, x, y, z, type, 1.0f, angle);
        EXPECT_NE(actor, nullptr);
        return actor;
    }
    // A lifeless cap as a destroyed tile leaves it.
    SOActor* Cap(int32_t x, int32_t y, float angle, float z = 0.0f) {
        SOActor* cap = Tile(cap_, x, y, z, angle);
        cap->attributes.hit_points = 0.0f;
        return cap;
    }
    void Destroy(SOActor* tile) {
        tile->attributes.hit_points = 0.0f;
        tile->GetAI()->OnDeathStart(tile);
    }
    // The caps left on the cell.
    std::vector<SOActor*> CapsAt(int32_t x, int32_t y) {
        std::vector<SOActor*> caps;
        for (SOActor* actor : stage_.QueryDeadWallTileActors(60, x, y)) {
            if (actor->serial != 0 && actor->actor_type == cap_) caps.push_back(actor);
        }
        return caps;
    }

    ActorType* wall_ = nullptr;
    ActorType* cap_ = nullptr;
    ActorType* other_ = nullptr;
    StoneTileset tilesets_;
};

TEST_F(WallAITest, ADestroyedTileCapsEachNeighbourAndRemovesTheCapThatFacedIt) {
    const struct {
        int32_t dx, dy;
        float cap_angle;  // of the new cap on the destroyed cell
    } cases[] = {{1, 0, -kPi / 2}, {0, 1, 0.0f}, {-1, 0, kPi / 2}, {0, -1, kPi}};
    int32_t column = 0;
    for (const auto& c : cases) {
        const int32_t x = 2 + column, y = 3;
        column += 4;
        SOActor* tile = Tile(wall_, x, y);
        SOActor* neighbour = Tile(wall_, x + c.dx, y + c.dy);
        // On the neighbour's cell: a cap facing the tile, and one facing elsewhere.
        const float facing = kPi - std::atan2(static_cast<float>(c.dx), static_cast<float>(c.dy));
        Cap(x + c.dx, y + c.dy, facing);
        SOActor* other_cap = Cap(x + c.dx, y + c.dy, facing + kPi / 2);
        EXPECT_TRUE(tile->HasActorFlag(ACTOR_FLAG_WALL) && tile->HasActorFlag(ACTOR_FLAG_STAYS_ON_GROUND));

        Destroy(tile);
        EXPECT_FALSE(tile->HasActorFlag(ACTOR_FLAG_SOLID));
        EXPECT_EQ(CapsAt(x + c.dx, y + c.dy), std::vector<SOActor*>{other_cap}) << c.dx << "," << c.dy;
        const std::vector<SOActor*> made = CapsAt(x, y);
        ASSERT_EQ(made.size(), 1u) << c.dx << "," << c.dy;
        SOActor* cap = made[0];
        EXPECT_TRUE(ActorAIWall::AnglesMatch(cap->transform.angles[2], c.cap_angle)) << cap->transform.angles[2];
        EXPECT_EQ(cap->wall_link.Get(), neighbour);
        EXPECT_TRUE(cap->HasActorFlag(ACTOR_FLAG_INDESTRUCTIBLE) && cap->HasActorFlag(ACTOR_FLAG_PERMANENT));
        EXPECT_FLOAT_EQ(cap->attributes.hit_points, 0.0f);
    }
}

TEST_F(WallAITest, AStraightWallRetilesAsItsTilesFall) {
    SOActor* west = Tile(wall_, 1, 1);
    SOActor* middle = Tile(wall_, 2, 1);
    SOActor* east = Tile(wall_, 3, 1);
    Destroy(middle);
    std::vector<SOActor*> caps = CapsAt(2, 1);
    ASSERT_EQ(caps.size(), 2u);
    SOActor* towards_east = ActorAIWall::AnglesMatch(caps[0]->transform.angles[2], -kPi / 2) ? caps[0] : caps[1];
    SOActor* towards_west = towards_east == caps[0] ? caps[1] : caps[0];
    EXPECT_EQ(towards_east->wall_link.Get(), east);
    EXPECT_TRUE(ActorAIWall::AnglesMatch(towards_west->transform.angles[2], kPi / 2));
    EXPECT_EQ(towards_west->wall_link.Get(), west);

    // The east tile takes the cap that faced it and caps nothing towards the lifeless middle.
    Destroy(east);
    EXPECT_EQ(CapsAt(2, 1), std::vector<SOActor*>{towards_west});
    EXPECT_TRUE(CapsAt(3, 1).empty());
    // A cap dying retiles nothing.
    towards_west->GetAI()->OnDeathStart(towards_west);
    EXPECT_EQ(CapsAt(2, 1).size(), 1u);
}

TEST_F(WallAITest, OtherHeightsOffsetActorsAndOtherTilesetsAreNotNeighbours) {
    const struct {
        const char* what;
        float z;
        float offset;
        bool other_tileset;
    } cases[] = {
        {"same height", 0.9f, 0.0f, false},
        {"one up", 1.0f, 0.0f, false},
        {"below", -1.5f, 0.0f, false},
        {"0.05 off the point", 0.0f, 0.05f, false},
        {"other tileset", 0.0f, 0.0f, true},
    };
    int32_t row = 1;
    for (const auto& c : cases) {
        const int32_t y = row;
        row += 2;
        SOActor* tile = Tile(wall_, 2, y);
        SOActor* neighbour = Tile(c.other_tileset ? other_ : wall_, 3, y, c.z);
        Cap(3, y, kPi / 2, c.z);  // faces the tile at (2, y)
        if (c.offset != 0.0f) {
            const float* p = neighbour->transform.stage_position;
            stage_.SetStageObjectTransform(neighbour, vec3_t{p[0] + c.offset, p[1], p[2]}, 0.0f, 1.0f);
        }
        Destroy(tile);
        const bool found = c.z == 0.9f;
        EXPECT_EQ(CapsAt(2, y).size(), found ? 1u : 0u) << c.what;
        EXPECT_EQ(CapsAt(3, y).empty(), c.z < 1.0f && c.z > -1.0f) << c.what;
    }
}

TEST_F(WallAITest, ATypeOfNoTilesetIsReportedAndRetilesNothing) {
    ActorType* loose = Type("actors/loose.xml", new ActorAIWall());
    loose->display_name = "Loose wall";
    SOActor* tile = Tile(loose, 2, 2);
    Tile(wall_, 3, 2);
    test_support::ClearMessages();
    Destroy(tile);
    EXPECT_EQ(LogCount("Actor type 'Loose wall' is not associated with any wall tile assembler."), 1);
    EXPECT_TRUE(CapsAt(2, 2).empty());
}

TEST_F(WallAITest, CapsLinkToTheWallTheyBackOntoAtGameStart) {
    SOActor* wall = Tile(wall_, 3, 2);
    Tile(wall_, 2, 3);
    SOActor* linked = Tile(cap_, 2, 2, 0.0f, -kPi / 2);  // backs onto (3, 2)
    SOActor* unlinked = Tile(cap_, 2, 2, 0.0f, kPi / 2);  // backs onto the empty (1, 2)
    for (SOActor* cap : {linked, unlinked}) cap->GetAI()->OnGameStart(cap);
    EXPECT_EQ(linked->wall_link.Get(), wall);
    EXPECT_EQ(unlinked->wall_link.Get(), nullptr);
    EXPECT_FLOAT_EQ(linked->attributes.hit_points, 0.0f);
    // A wall tile keeps its hit points and links nowhere.
    wall->GetAI()->OnGameStart(wall);
    EXPECT_FLOAT_EQ(wall->attributes.hit_points, 50.0f);
    EXPECT_EQ(wall->wall_link.Get(), nullptr);
}

TEST(WallCells, NearestThenIntegerDivisionAndAnglesOnTheSixteenBitCircle) {
    EXPECT_EQ(ActorAIWall::CellOf(119.5f, 60), 2);
    EXPECT_EQ(ActorAIWall::CellOf(119.4f, 60), 1);
    EXPECT_EQ(ActorAIWall::CellOf(-59.5f, 60), -1);
    EXPECT_EQ(ActorAIWall::CellOf(-59.4f, 60), 0);
    EXPECT_TRUE(ActorAIWall::AnglesMatch(3 * kPi / 2, -kPi / 2));
    EXPECT_TRUE(ActorAIWall::AnglesMatch(kPi, -kPi));
    EXPECT_FALSE(ActorAIWall::AnglesMatch(0.0f, 0.02f));
}

}  // namespace
}  // namespace actor_test
