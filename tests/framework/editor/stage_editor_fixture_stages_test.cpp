// The stage editor's own stages in res/stages/editor: each loads through Stage::Load with the
// objects its file lists (kind, persistent id, name and place), so the editor's runs start
// from known content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/stage/chunks/stage_chunk.h"
#include "tests/framework/stage/stage_forms_test_support.h"
#include "tests/project_resources.h"

namespace {

struct ExpectedObject {
    int32_t type;
    uint32_t puid;
    const char* id;
    float x, y, z;
};

// The content of res/stages/editor/editor-kinds.xml: one object of every kind.
const ExpectedObject kKindsObjects[] = {
    {SO_TYPE_ACTOR, 1, "cube", 270, 270, 0},
    {SO_TYPE_LIGHT, 2, "lamp", 480, 480, -200},
    {SO_TYPE_SOUND_SOURCE, 3, "wind", 690, 270, -20},
    {SO_TYPE_MARKER, 4, "player_marker_0", 150, 150, 0},
    {SO_TYPE_DECAL, 5, "scorch", 480, 690, 0},
    {SO_TYPE_PARTICLE_EMITTER, 6, "torch", 270, 690, -60},
    {SO_TYPE_CAMERA, 7, "overview", 480, 480, -600},
};

// The content of res/stages/editor/editor-chunks: two objects of the whole stage in its index
// file, and one object in each of the four chunk files (chunk x, chunk y).
const ExpectedObject kChunksGlobalObjects[] = {
    {SO_TYPE_MARKER, 1, "player_marker_0", 300, 300, 0},
    {SO_TYPE_CAMERA, 2, "overview", 1200, 1200, -1500},
};
struct ExpectedChunkObject {
    int chunk_x, chunk_y;
    ExpectedObject object;
};
const ExpectedChunkObject kChunksChunkObjects[] = {
    {0, 0, {SO_TYPE_ACTOR, 3, "cube_nw", 570, 570, 0}},
    {1, 0, {SO_TYPE_LIGHT, 4, "lamp_ne", 1770, 570, -200}},
    {0, 1, {SO_TYPE_DECAL, 5, "scorch_sw", 570, 1770, 0}},
    {1, 1, {SO_TYPE_MARKER, 6, "marker_se", 1770, 1770, 0}},
};

class StageEditorFixtureStagesTest : public stage_forms_test::StageFormsTest {
protected:
    void SetUp() override {
        StageFormsTest::SetUp();
        // The types the stages name, as start-up would have them. The actor type is the game's
        // own (its file is in res/) with a stand-in model: no model or type files are read here.
        ASSERT_FALSE(ProjectResource("actors/props/cube.xml").empty());
        ActorType* cube = ActorType::GetActorType("actors/props/cube.xml");
        ASSERT_NE(cube, nullptr);
        static Model model("models/cube.model");
        model.references = 1000;
        if (!cube->model) cube->model = &model;
        if (!cube->ai) cube->ai = new ActorAINull();
        if (!cube->renderer) {
            static ActorRenderer renderer("Null", ACTOR_RENDERER_NONE);
            cube->renderer = &renderer;
        }
        if (!GroundTileType::Find("grass")) GroundTileType::Create("grass");
        if (!DecalType::Find("scorch")) DecalType::Create("scorch");
    }

    // Puts res/<name> of the source tree into the in-memory files, under the name or under
    // "res://" and the name.
    void Provide(const char* name, bool with_scheme = false) {
        const std::string text = SourceTreeFile("res", name);
        ASSERT_FALSE(text.empty()) << name;
        test_support::MemoryFiles().files[(with_scheme ? "res://" : "") + std::string(name)] = text;
    }

    // The objects of a type that the stage file holds (the stage's own camera is not one).
    int SavedObjectsOfType(int32_t type) {
        int count = 0;
        for (StageObject* object : stage_.GetAllStageObjects()) count += object->type == type && object->IsSaved();
        return count;
    }

    void ExpectObjects(const ExpectedObject* expected, size_t count) {
        for (size_t i = 0; i < count; i++) {
            const ExpectedObject& e = expected[i];
            StageObject* object = stage_.GetStageObjectByTypeAndId(e.type, e.id);
            ASSERT_NE(object, nullptr) << e.id;
            EXPECT_EQ(object->puid, e.puid) << e.id;
            EXPECT_NEAR(object->transform.position[0], e.x, 0.01f) << e.id;
            EXPECT_NEAR(object->transform.position[1], e.y, 0.01f) << e.id;
            EXPECT_NEAR(object->transform.position[2], e.z, 0.01f) << e.id;
        }
    }
};

TEST_F(StageEditorFixtureStagesTest, TheKindsStageHoldsOneObjectOfEveryKind) {
    Provide("stages/editor/editor-kinds.xml");
    ASSERT_TRUE(stage_.Load("stages/editor/editor-kinds.xml"));
    EXPECT_EQ(stage_.width, 16);
    EXPECT_EQ(stage_.height, 16);
    EXPECT_FALSE(stage_.IsMultichunk());
    for (int32_t type = SO_TYPE_LIGHT; type <= SO_TYPE_CAMERA; type++) {
        EXPECT_EQ(SavedObjectsOfType(type), 1) << StageObject::TypeToString(type);
    }
    ExpectObjects(kKindsObjects, sizeof(kKindsObjects) / sizeof(kKindsObjects[0]));
    SOActor* cube = static_cast<SOActor*>(stage_.GetStageObjectById("cube"));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->actor_type, ActorType::FindActorType("actors/props/cube.xml"));
    EXPECT_EQ(static_cast<SOLight*>(stage_.GetStageObjectById("lamp"))->light_type, LIGHT_TYPE_POINT);
    EXPECT_EQ(stage_.puid_manager.GetNextPUID(PUID_RANGE_PERMANENT), 8u);
    // Every cell has ground.
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) EXPECT_EQ(stage_.GetCell(x, y)->tile_type, GroundTileType::Find("grass")) << x << "," << y;
    }
}

TEST_F(StageEditorFixtureStagesTest, TheChunksStageHasTwoByTwoChunksWithAnObjectInEach) {
    const char* const kIndex = "res://stages/editor/editor-chunks/index.xml";
    for (const char* name : {"stages/editor/editor-chunks/index.xml", "stages/editor/editor-chunks/chunk-000-000.stage",
                             "stages/editor/editor-chunks/chunk-001-000.stage",
                             "stages/editor/editor-chunks/chunk-000-001.stage",
                             "stages/editor/editor-chunks/chunk-001-001.stage"}) {
        Provide(name, true);
    }
    ASSERT_TRUE(stage_.Load(kIndex));
    ASSERT_TRUE(stage_.IsMultichunk());
    EXPECT_EQ(stage_.width, 40);
    EXPECT_EQ(stage_.height, 40);
    EXPECT_EQ(stage_.chunk_width, 20);
    EXPECT_EQ(stage_.chunk_height, 20);
    EXPECT_EQ(stage_.chunks_x, 2);
    EXPECT_EQ(stage_.chunks_y, 2);
    // The index holds the objects of the whole stage only.
    ExpectObjects(kChunksGlobalObjects, 2);
    for (int32_t type = SO_TYPE_LIGHT; type <= SO_TYPE_CAMERA; type++) {
        const int expected = type == SO_TYPE_MARKER || type == SO_TYPE_CAMERA ? 1 : 0;
        EXPECT_EQ(SavedObjectsOfType(type), expected) << StageObject::TypeToString(type);
    }
    for (const ExpectedChunkObject& e : kChunksChunkObjects) {
        StageChunk* chunk = stage_.GetChunk(e.chunk_x, e.chunk_y);
        ASSERT_NE(chunk, nullptr);
        ASSERT_TRUE(chunk->AllocateCells());
        ASSERT_TRUE(chunk->Load()) << chunk->GetFilePath().c_str();
        EXPECT_TRUE(chunk->cells_ready);
        for (int i = 0; i < chunk->width * chunk->height; i++) {
            EXPECT_EQ(chunk->cells[i].tile_type, GroundTileType::Find("grass")) << e.object.id << " cell " << i;
        }
        ExpectObjects(&e.object, 1);
        StageObject* object = stage_.GetStageObjectByTypeAndId(e.object.type, e.object.id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->chunk_index, chunk->index) << e.object.id;
    }
    EXPECT_EQ(SavedObjectsOfType(SO_TYPE_MARKER), 2);
    EXPECT_EQ(stage_.puid_manager.GetNextPUID(PUID_RANGE_PERMANENT), 7u);
}

}  // namespace

