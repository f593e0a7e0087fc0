// The checks before a layout or prefab stage is saved, on a headless stage with ground, markers
// and box actors with colliders: which paths are checked, each failure's message on both sides
// of its limit, and the popup, camera and selection of a failure about one object.
#include "framework/editor/stage_validation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/data/command_words.h"
#include "framework/actors/actor_interaction.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/ui/ui_comp_textbox.h"
#include "tests/framework/editor/editor_project_files.h"
#include "tests/framework/physics/physics_stage_fixture.h"

namespace stage_validation_test {

using editor_test::ReadProjectFile;

bool g_revenge_target = true;
bool FindRevengeTarget(Stage*) { return g_revenge_target; }

// The stage is 16 x 10 cells (960 x 600 units) with flat ground at height 0 and the project's
// editor popup over an empty screen stack.
class StageValidationTest : public physics_test::PhysicsStageTest {
protected:
    void SetUp() override {
        PhysicsStageTest::SetUp();
        ui_test::UIServices::Files()["editor/ui/EditorPopup.xml"] = ReadProjectFile("res/editor/ui/EditorPopup.xml");
        services_.StartScreenManager(ReadProjectFile("res/ui/templates.xml").c_str());
        popup_ = std::make_unique<ScreenEditorPopup>();
        ASSERT_TRUE(Screen::Preload(popup_.get()));
        Ground(0.0f);
        g_revenge_target = true;
        obstacle_ = BoxType("obstacle.xml", 20);
    }
    void TearDown() override {
        ScreenManager::Instance().PopAllScreens(false);
        ScreenManager::Instance().screen_stack.Clear();
        popup_.reset();
        PhysicsStageTest::TearDown();
    }

    SOMarker* Marker(const char* id, float x, float y, float radius = 10.0f) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        info.position[0] = x;
        info.position[1] = y;
        SOMarker* marker = static_cast<SOMarker*>(stage_.CreateStageObject(info));
        EXPECT_NE(marker, nullptr);
        if (!marker) return nullptr;
        marker->SetId(id);
        stage_.FinishStageObjectCreation(marker, false);
        marker->SetColliderRadius(radius);
        return marker;
    }
    SOMarker* PrefabLocation(float x, float y, int size) {
        SOMarker* marker = Marker("prefab_location", x, y);
        if (marker) marker->key_values.SetKeyValueInteger("size", size);
        return marker;
    }
    // A static, solid box of edge 20 standing at (x, y).
    SOActor* Obstacle(float x, float y) { return At(obstacle_, physics_test::kWall, x, y); }

    // What a layout needs besides its markers under test: the four player markers, an actor
    // with three exit interactions and a detailing marker, all out of each other's way.
    void CompleteLayout() {
        for (int i = 0; i < 4; i++) Marker(String::Format("player_marker_%d", i).c_str(), 100.0f + 40.0f * i, 550.0f);
        exits_ = At(BoxType("exit.xml", 10), ACTOR_FLAG_ALIVE, 900.0f, 550.0f);
        AddExits(exits_, 3);
        Marker("detailing", 900.0f, 60.0f);
    }
    static void AddExits(SOActor* actor, int count) {
        // The program registers the word at start-up.
        if (GetCommandWordId("exit_marker_reached") == 0) RegisterCommandWord("exit_marker_reached", "");
        for (int i = 0; i < count; i++) {
            ActorInteraction* interaction = new ActorInteraction();
            interaction->command_to_send_to_activator_actor.command_word = GetCommandWordId("exit_marker_reached");
            actor->interactions.Add(interaction);
        }
    }
    void RemoveGroundFromColumn(int column) {
        for (int y = 0; y < stage_.height; y++) {
            if (StageCell* cell = stage_.GetCell(column, y)) cell->tile_type = nullptr;
        }
    }

    // The popup's text, empty when no popup was shown; the popup is taken off for the next case.
    std::string TakePopupText() {
        ScreenManager& screens = ScreenManager::Instance();
        if (!screens.IsNamedScreenInStack("EditorPopup")) return "";
        UICompTextbox* text = popup_->GetComp<UICompTextbox>("Text");
        UICompTextbox* title = popup_->GetComp<UICompTextbox>("Title");
        EXPECT_STREQ(title ? title->GetShownText() : "", "Stage Validation Fail");
        const std::string shown = text ? text->GetShownText() : "";
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        return shown;
    }

    static std::string Puids(const char* format, const StageObject* a, const StageObject* b = nullptr) {
        return b ? String::Format(format, static_cast<unsigned long>(a->puid), static_cast<unsigned long>(b->puid))
                       .c_str()
                 : String::Format(format, static_cast<unsigned long>(a->puid)).c_str();
    }

    std::unique_ptr<ScreenEditorPopup> popup_;
    ActorType* obstacle_ = nullptr;
    SOActor* exits_ = nullptr;
};

TEST_F(StageValidationTest, TheSavePathChoosesTheCheck) {
    struct Case {
        const char* path;
        StageValidation::Kind kind;
    };
    const Case cases[] = {
        {nullptr, StageValidation::kNotValidated},
        {"res://layouts/forest/a.xml", StageValidation::kLayout},
        {"res://prefabs/layouts/a.xml", StageValidation::kLayout},
        {"res://stages/prefabs/layouts/a.xml", StageValidation::kLayout},
        {"res://prefabs/room.xml", StageValidation::kPrefab},
        {"res://stages/prefabs/room.xml", StageValidation::kNotValidated},
        {"res://stages/start.xml", StageValidation::kNotValidated},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StageValidation::GetKindForPath(c.path), c.kind) << (c.path ? c.path : "null");
    // A refused check refuses the save; paths that are not checked always save.
    EXPECT_FALSE(StageValidation::ValidateForSave(&stage_, "res://prefabs/room.xml", FindRevengeTarget));
    EXPECT_EQ(TakePopupText(), "must have at least one detailing marker");
    EXPECT_TRUE(StageValidation::ValidateForSave(&stage_, "res://stages/prefabs/room.xml", FindRevengeTarget));
    EXPECT_TRUE(StageValidation::ValidateForSave(&stage_, nullptr, FindRevengeTarget));
    EXPECT_TRUE(StageValidation::ValidateForSave(nullptr, "res://layouts/a.xml", FindRevengeTarget));
    EXPECT_EQ(TakePopupText(), "");
}

TEST_F(StageValidationTest, ALayoutNeedsItsMarkersExitsAndRevengeTargetUnlessItIsABossLayout) {
    Stage uninitialised;
    EXPECT_FALSE(StageValidation::ValidateLayout(&uninitialised, FindRevengeTarget));
    EXPECT_EQ(TakePopupText(), "Can't validate stage which is not initialized.");

    const std::string no_revenge =
        "No enemy placement for revenge target found (enemy loc with kv string location_hint = REVENGE_TARGET)";
    const std::string no_players =
        "Some player markers are missing, have four stair entry markers and four grave markers named "
        "player_marker_<0-3> and crypt = true boolean kv for crypt versions";
    // An empty stage: a plain layout stops at the revenge target; a boss layout skips it and the
    // exits but still needs the player markers.
    g_revenge_target = false;
    EXPECT_FALSE(StageValidation::ValidateLayout(&stage_, FindRevengeTarget));
    EXPECT_EQ(TakePopupText(), no_revenge);
    stage_.key_values.SetKeyValueString("layout_class", "BOSS");
    EXPECT_FALSE(StageValidation::ValidateLayout(&stage_, FindRevengeTarget));
    EXPECT_EQ(TakePopupText(), no_players);

    g_revenge_target = true;
    stage_.key_values.SetKeyValueString("layout_class", "");
    for (int i = 0; i < 3; i++) Marker(String::Format("player_marker_%d", i).c_str(), 100.0f + 40.0f * i, 550.0f);
    EXPECT_FALSE(StageValidation::ValidateLayout(&stage_, FindRevengeTarget));
    EXPECT_EQ(TakePopupText(), no_players);
    // The fourth may be any kind of object.
    At(BoxType("player_marker.xml", 10), ACTOR_FLAG_ALIVE, 300.0f, 550.0f)->SetId("player_marker_3");
    EXPECT_FALSE(StageValidation::ValidateLayout(&stage_, FindRevengeTarget));
    EXPECT_EQ(TakePopupText(), "Need at least 3 exit actors");

    // Interactions count, not actors: two exits on one actor are too few, three are enough.
    SOActor* exit = At(BoxType("exit.xml", 10), ACTOR_FLAG_ALIVE, 900.0f, 550.0f);
    AddExits(exit, 2);
    EXPECT_FALSE(StageValidation::ValidateLayout(&stage_, FindRevengeTarget));
    EXPECT_EQ(TakePopupText(), "Need at least 3 exit actors");
    AddExits(exit, 1);
    Marker("detailing", 900.0f, 60.0f);
    EXPECT_TRUE(StageValidation::ValidateLayout(&stage_, FindRevengeTarget));
    EXPECT_EQ(TakePopupText(), "");

    // A boss layout without revenge target and exits passes with the rest in place.
    for (ActorInteraction* interaction : exit->interactions) delete interaction;
    exit->interactions.Clear();
    g_revenge_target = false;
    stage_.key_values.SetKeyValueString("layout_class", "BOSS");
    EXPECT_TRUE(StageValidation::ValidateLayout(&stage_, FindRevengeTarget));
    EXPECT_EQ(TakePopupText(), "");
}

TEST_F(StageValidationTest, ATreasureMarkerMustFaceGroundInLayoutsAndNoStaticObstacleInBoth) {
    CompleteLayout();
    // Facing +x from the cell before a column without ground (cell 10 starts at x 570).
    RemoveGroundFromColumn(11);
    SOMarker* treasure = Marker("treasure", 600.0f, 300.0f);
    EXPECT_FALSE(StageValidation::ValidateLayout(&stage_, FindRevengeTarget));
    EXPECT_EQ(TakePopupText(), Puids("treasure marker is pointing at empty tile, puid: %lu", treasure));
    EXPECT_TRUE(StageValidation::ValidatePrefab(&stage_));
    EXPECT_EQ(TakePopupText(), "");
    // Turned round, it faces ground.
    stage_.SetStageObjectAngle(treasure, 3.14159265f);
    EXPECT_TRUE(StageValidation::ValidateLayout(&stage_, FindRevengeTarget));

    // A static, solid box ahead: refused in both modes; a solid box that is not static is no
    // obstacle for treasure, nor is a static box beyond the reach.
    struct Case {
        float distance;  // from the marker to the box's centre, along the facing
        uint32_t flags;
        bool refused;
    };
    const Case cases[] = {
        {40.0f, physics_test::kWall, true},
        {40.0f, physics_test::kMover, false},
        {95.0f, physics_test::kWall, false},
    };
    for (const Case& c : cases) {
        SOActor* box = At(obstacle_, c.flags, 600.0f - c.distance, 300.0f);
        const std::string expected =
            c.refused ? Puids("treasure marker is pointing at obstacle, puids: %lu, %lu", treasure, box) : "";
        for (bool prefab : {false, true}) {
            EXPECT_EQ(StageValidation::ValidateTreasureMarkers(&stage_, prefab), !c.refused) << c.distance;
            EXPECT_EQ(TakePopupText(), expected) << c.distance;
        }
        stage_.DeleteStageObject(box);
    }
}

TEST_F(StageValidationTest, DetailingMarkersAndPrefabLocationsKeepClearOfObstaclesAndEachOther) {
    // A detailing sphere of radius 30 against a box of half side 10: contact below 40.
    struct Distance {
        float x;
        bool refused;
    };
    for (const Distance& d : {Distance{38.0f, true}, Distance{42.0f, false}}) {
        SOMarker* detailing = Marker("detailing", 300.0f, 300.0f, 30.0f);
        SOActor* box = Obstacle(300.0f + d.x, 300.0f);
        EXPECT_EQ(StageValidation::ValidateMarkerPlacement(&stage_), !d.refused) << d.x;
        EXPECT_EQ(
            TakePopupText(),
            d.refused ? Puids("detailing marker overlaps obstacle too much, puids: %lu & %lu", detailing, box) : "");
        stage_.DeleteStageObject(box);
        stage_.DeleteStageObject(detailing);
    }
    Marker("detailing", 900.0f, 60.0f);

    // Neighbouring prefab locations of sizes 1 and 1 overlap below 59 units on both axes.
    for (const Distance& d : {Distance{58.0f, true}, Distance{59.0f, false}}) {
        SOMarker* first = PrefabLocation(300.0f, 300.0f, 1);
        SOMarker* second = PrefabLocation(300.0f + d.x, 300.0f + d.x, 1);
        EXPECT_EQ(StageValidation::ValidateMarkerPlacement(&stage_), !d.refused) << d.x;
        EXPECT_EQ(TakePopupText(),
                  d.refused ? Puids("two prefab_locations are overlapping, puids: %lu, %lu", second, first) : "");
        stage_.DeleteStageObject(second);
        stage_.DeleteStageObject(first);
    }
    // Only neighbours in the list are compared, and sizes adding up to 0 never overlap.
    {
        SOMarker* a = PrefabLocation(300.0f, 300.0f, 1);
        SOMarker* b = PrefabLocation(600.0f, 300.0f, 1);
        SOMarker* c = PrefabLocation(310.0f, 300.0f, 1);
        SOMarker* d = PrefabLocation(700.0f, 300.0f, 0);
        SOMarker* e = PrefabLocation(700.0f, 300.0f, 0);
        EXPECT_TRUE(StageValidation::ValidateMarkerPlacement(&stage_));
        EXPECT_EQ(TakePopupText(), "");
        for (SOMarker* m : {a, b, c, d, e}) stage_.DeleteStageObject(m);
    }
    // A size-1 location's 40 x 40 box against a box of half side 10: contact below 30.
    for (const Distance& d : {Distance{28.0f, true}, Distance{32.0f, false}}) {
        SOMarker* location = PrefabLocation(300.0f, 300.0f, 1);
        SOActor* box = Obstacle(300.0f, 300.0f + d.x);
        EXPECT_EQ(StageValidation::ValidateMarkerPlacement(&stage_), !d.refused) << d.x;
        EXPECT_EQ(
            TakePopupText(),
            d.refused ? Puids("prefab_location overlaps obstacle too much, puids: %lu & %lu", location, box) : "");
        stage_.DeleteStageObject(box);
        stage_.DeleteStageObject(location);
    }
}

TEST_F(StageValidationTest, EnemyLocationsStayInsideTheStageAndClearOfLocationsDetailingAndObstacles) {
    Marker("detailing", 900.0f, 60.0f, 20.0f);
    SOMarker* location = PrefabLocation(300.0f, 300.0f, 1);  // the square of half side 30
    struct Case {
        float x, y;
        std::string message;  // with the enemy's PUID and the other's: "%lu" twice
        bool with_obstacle;
    };
    const Case cases[] = {
        // Exactly r from the border is inside.
        {10.0f, 500.0f, "", false},
        {9.5f, 500.0f, "enemy marker is out of stage, puid: %lu", false},
        {950.0f, 500.0f, "", false},
        {950.5f, 500.0f, "enemy marker is out of stage, puid: %lu", false},
        {500.0f, 590.5f, "enemy marker is out of stage, puid: %lu", false},
        // The circle of radius 10 against the square's edge at x 330.
        {338.0f, 300.0f, "enemy marker overlaps prefab location, puids: %lu & %lu", false},
        {342.0f, 300.0f, "", false},
        // Inside the square without touching an edge.
        {300.0f, 300.0f, "enemy marker overlaps prefab location, puids: %lu & %lu", false},
        // The detailing cylinder of radius 20: contact below 30.
        {900.0f, 88.0f, "enemy marker overlaps detailing marker, puids: %lu & %lu", false},
        {900.0f, 92.0f, "", false},
        // An obstacle of half side 10 at (700, 300): contact below 20.
        {700.0f, 318.0f, "enemy marker overlaps obstacle, puids: %lu & %lu", true},
        {700.0f, 322.0f, "", true},
    };
    for (const Case& c : cases) {
        SOMarker* enemy = Marker("enemy_location", c.x, c.y, 10.0f);
        SOActor* box = c.with_obstacle ? Obstacle(700.0f, 300.0f) : nullptr;
        std::string expected;
        if (c.message.find("prefab location") != std::string::npos) {
            expected = Puids(c.message.c_str(), enemy, location);
        } else if (c.message.find("detailing") != std::string::npos) {
            expected = Puids(c.message.c_str(), enemy, stage_.GetStageObjectById("detailing"));
        } else if (c.message.find("obstacle") != std::string::npos) {
            expected = Puids(c.message.c_str(), enemy, box);
        } else if (!c.message.empty()) {
            expected = Puids(c.message.c_str(), enemy);
        }
        EXPECT_EQ(StageValidation::ValidateMarkerPlacement(&stage_), expected.empty()) << c.x << "," << c.y;
        EXPECT_EQ(TakePopupText(), expected) << c.x << "," << c.y;
        if (box) stage_.DeleteStageObject(box);
        stage_.DeleteStageObject(enemy);
    }
}

TEST_F(StageValidationTest, WithoutDetailingMarkersOnlyABossPrefabClassPasses) {
    for (const char* prefab_class : {"", "boss", "BOSS"}) {
        stage_.key_values.SetKeyValueString("prefab_class", prefab_class);
        const bool boss = std::string(prefab_class) == "BOSS";
        EXPECT_EQ(StageValidation::ValidatePrefab(&stage_), boss) << prefab_class;
        EXPECT_EQ(TakePopupText(), boss ? "" : "must have at least one detailing marker") << prefab_class;
    }
}

TEST_F(StageValidationTest, AFailureTurnsTheCameraTowardsTheObjectFromWhereItStands) {
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);
    const vec3_t at = {100.0f, 100.0f, -1500.0f};
    stage_.SetStageObjectPosition(camera, at);
    Marker("detailing", 500.0f, 300.0f, 30.0f);
    SOActor* box = Obstacle(520.0f, 300.0f);
    EXPECT_FALSE(StageValidation::ValidateMarkerPlacement(&stage_));
    EXPECT_NE(TakePopupText(), "");
    // Still where it stood, now looking down at the marker: the view axis runs from the eye
    // (500, 300, -2200) to (500, 290, -1200).
    EXPECT_NEAR(camera->transform.stage_position[0], at.x, 0.01f);
    EXPECT_NEAR(camera->transform.stage_position[1], at.y, 0.01f);
    EXPECT_NEAR(camera->transform.stage_position[2], at.z, 0.01f);
    float expected[4];
    CameraLookAtRotation(expected, vec3_t{500.0f, 300.0f, -2200.0f}, vec3_t{500.0f, 290.0f, -1200.0f},
                         vec3_t{0.0f, 0.0f, -1.0f});
    float dot = 0.0f;
    for (int i = 0; i < 4; i++) dot += expected[i] * camera->rotation[i];
    EXPECT_NEAR(std::fabs(dot), 1.0f, 0.0001f);
    stage_.DeleteStageObject(box);
}

}  // namespace stage_validation_test
