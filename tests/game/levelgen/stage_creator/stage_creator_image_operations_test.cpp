// The painting creator steps, each run on a small multichunk stage whose files live in memory,
// with 8 x 8 images of the project and images the tests write through the engine's PNG writer;
// the operations read them back through the engine's PNG reader.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/images/image_loader.h"
#include "engine/graphics/images/image_writer.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_marker.h"
#include "game/levelgen/stage_creator/stage_creator_image_operations.h"
#include "game/levelgen/wall_tile_assemblers.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace levelgen_test {
namespace {

const char* const kIndex = "res://stages/creator-test/index.xml";
// The creator script's database: source images are looked up beside it.
const char* const kScript = "stages/creator-test/creator.xml";
const char* const kImages = "stages/creator-test/";
const char* const kBrush = "scripts/creator-test/brush.nut";
const float kPi = 3.14159265f;

// The brush script records its hooks; Stroked answers whether a mouse-down at (x, y) was
// followed at once by a left-button mouse-up there.
const char* const kBrushScript =
    "events <- [];\n"
    "function OnMouseDownAtGroundPosition(x, y) { events.append([\"down\", 0, x, y]); }\n"
    "function OnMouseButtonUpAtGroundPosition(button, x, y) { events.append([\"up\", button, x, y]); }\n"
    "function Stroked(x, y) {\n"
    "  for (local i = 0; i + 1 < events.len(); i++) {\n"
    "    local a = events[i], b = events[i + 1];\n"
    "    if (a[0] == \"down\" && a[2] == x && a[3] == y && b[0] == \"up\" && b[1] == 510 && b[2] == x && b[3] == y)\n"
    "      return true;\n"
    "  }\n"
    "  return false;\n"
    "}\n"
    "function RadiusIs(r, unused) { return BRUSH_RADIUS == r; }\n"
    "function EventCountIs(n, unused) { return events.len() == n; }\n";

// Images decoded by the engine's PNG reader for the operations' bitmap loads, by name.
struct DecodedImage {
    dr_bitmap_t bitmap = {};
    std::vector<uint32_t> pixels;
};

std::map<std::string, std::unique_ptr<DecodedImage>>& Decoded() {
    static std::map<std::string, std::unique_ptr<DecodedImage>> images;
    return images;
}

dr_bitmap_t* LoadDecodedBitmap(const char* name, int cache_mode) {
    if (!name || cache_mode != 2) return nullptr;
    std::unique_ptr<DecodedImage> image(new DecodedImage());
    ImageLoaderRecord record;
    if (!ImageLoader::OpenFile(&record, name, &image->bitmap) || !record.image_loader) return nullptr;
    int32_t width = 0, height = 0;
    record.image_loader->GetSize(&width, &height);
    if (width <= 0 || height <= 0) return nullptr;
    image->pixels.assign(static_cast<size_t>(width) * height, 0u);
    std::vector<uint8_t*> rows(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; y++) {
        rows[y] = reinterpret_cast<uint8_t*>(&image->pixels[static_cast<size_t>(y) * width]);
    }
    if (!record.image_loader->ReadRows(rows.data(), true)) return nullptr;
    image->bitmap.pixels = image->pixels.data();
    image->bitmap.pixel_width = image->bitmap.width = width;
    image->bitmap.pixel_height = image->bitmap.height = height;
    image->bitmap.references = 1;
    dr_bitmap_t* bitmap = &image->bitmap;
    Decoded()[name] = std::move(image);
    return bitmap;
}

void ReleaseDecodedBitmap(dr_bitmap_t* bitmap) {
    if (bitmap && bitmap->references > 0) bitmap->references--;
}

class StageCreatorImageOperationsTest : public LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        services_.graphics->DR_Graphics_LoadBitmap = LoadDecodedBitmap;
        services_.graphics->DR_Graphics_ReleaseBitmap = ReleaseDecodedBitmap;
        Type("actors/test/post.xml");
        Type("actors/test/wall.xml", nullptr, "<node id=\"max_hit_points\" value=\"50\"/>");
        File("tilesets/patterns.xml",
             "<root><array id=\"INFO\"><node id=\"version\" value=\"2\"/></array><array id=\"KERNELS\">"
             "<node tile_id=\"ANY\" tags=\"NO_ROTATIONS\" DATA=\"*,*,*,*,*,*,*,*,*,*,*,*,*\"/></array></root>");
        File("tilesets/tileset-t.xml",
             "<root><array id=\"INFO\"><node id=\"category\" value=\"stone\"/><node id=\"tile_size\" value=\"60\"/>"
             "</array><array id=\"ANY\"><node output=\"actors/test/wall.xml\"/></array></root>");
        LoadWallTileAssemblers();
        ui_test::UIServices::Files()[kBrush] = kBrushScript;
        grass_ = GroundTileType::Create("grass");
        moss_ = GroundTileType::Create("moss");
    }
    void TearDown() override {
        stage_.Free();
        StageChunk::WaitForChunkTasks();
        ReleaseWallTileAssemblers();
        GroundTileType::DeleteAll();
        Decoded().clear();
        LevelGenTest::TearDown();
    }

    // A multichunk stage of cx x cy chunks of 20 x 20 cells; with files, each chunk is written
    // once, all its cells grass, so that it can be loaded.
    void MakeStage(int cx, int cy, bool files = true) {
        stage_.Free();
        stage_.Initialize(cx * 20, cy * 20, true, 2);
        stage_.filename = kIndex;
        if (!files) return;
        for (int i = 0; i < stage_.GetChunkCount(); i++) {
            StageChunk* chunk = stage_.GetChunk(i);
            ASSERT_TRUE(chunk->AllocateCells());
            chunk->InitLoaded();
            stage_.loaded_chunks.Add(chunk);
            // The stage files keep the heights of cells with a ground tile only.
            for (int y = 0; y < chunk->height; y++) {
                for (int x = 0; x < chunk->width; x++) {
                    stage_.GetCell(chunk->first_cell_x + x, chunk->first_cell_y + y)->tile_type = grass_;
                }
            }
            chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
        }
        ASSERT_TRUE(stage_.Save(kIndex, true));
        stage_.Free();
        stage_.Initialize(cx * 20, cy * 20, true, 2);
        stage_.filename = kIndex;
    }

    // A project image into the folder beside the creator script.
    void ProjectImage(const std::string& name) {
        const std::string content = ProjectResource(("data-src/stage-creator/" + name).c_str());
        ASSERT_FALSE(content.empty()) << name;
        ui_test::UIServices::Files()[kImages + name] = content;
    }

    // A transparent image with the given pixels (0xRRGGBBAA), written through the PNG writer.
    void WriteImage(const std::string& name, int width, int height,
                    const std::map<std::pair<int, int>, uint32_t>& set) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0u);
        for (const auto& pixel : set) {
            uint8_t* bytes = reinterpret_cast<uint8_t*>(&pixels[pixel.first.second * width + pixel.first.first]);
            for (int i = 0; i < 4; i++) bytes[i] = static_cast<uint8_t>(pixel.second >> (24 - 8 * i));
        }
        dr_bitmap_t bitmap = {};
        bitmap.pixels = pixels.data();
        bitmap.width = bitmap.pixel_width = width;
        bitmap.height = bitmap.pixel_height = height;
        std::vector<uint8_t*> rows(static_cast<size_t>(height));
        for (int y = 0; y < height; y++) rows[y] = reinterpret_cast<uint8_t*>(&pixels[static_cast<size_t>(y) * width]);
        // The PNG encoder straight into the in-memory file (the whole-file save replaces files
        // on the disk only).
        dr_file_t* file = dr->fs->DR_FileSystem_OpenFile((kImages + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::unique_ptr<ImageWriterImplementation> writer(ImageWriter::Create(file));
        ASSERT_NE(writer, nullptr);
        ASSERT_TRUE(writer->KeepsAlpha() && !writer->WantsBGR() && writer->WritesRows());
        EXPECT_TRUE(writer->WriteRows(&bitmap, rows.data(), 0));
        writer.reset();
        dr->fs->DR_FileSystem_CloseFile(file);
    }

    // Prepare, GetDescription and Run of the operation on a script node with these attributes;
    // Finish too unless asked not to. The description is kept.
    void Run(StageCreatorOperation* operation, const std::string& attributes, bool finish = true) {
        File(kScript, "<root><array id=\"operations\"><node id=\"step\" " + attributes + "/></array></root>");
        operation->stage = &stage_;
        operation->parameters = DataManager::GetProgramInstance().GetNode(kScript, "operations", "step");
        ASSERT_NE(operation->parameters, nullptr);
        operation->cancel = &cancel_;
        operation->progress = &progress_;
        operation->Prepare();
        description_ = operation->GetDescription().c_str();
        operation->Run();
        if (finish) operation->Finish();
    }

    GroundTileType* TileAt(int x, int y) {
        StageCell* cell = stage_.GetCell(x, y);
        return cell ? cell->tile_type : nullptr;
    }
    float HeightAt(int x, int y) {
        StageCell* cell = stage_.GetCell(x, y);
        return cell ? cell->GetCentreHeight() : NAN;
    }
    static int Logs(const std::string& part) {
        int count = 0;
        for (const std::string& text : test_support::Texts(test_support::MessageKind::kLog)) {
            if (text.find(part) != std::string::npos) count++;
        }
        return count;
    }
    std::vector<SOActor*> Actors(const char* type) {
        std::vector<SOActor*> found;
        for (int i = 0; i < stage_.GetNumStageObjectsOfType(SO_TYPE_ACTOR); i++) {
            SOActor* actor = static_cast<SOActor*>(stage_.GetStageObjectOfType(SO_TYPE_ACTOR, i));
            if (actor && actor->actor_type && std::string(actor->actor_type->GetFileName()) == type) {
                found.push_back(actor);
            }
        }
        return found;
    }

    std::atomic<bool> cancel_{false};
    std::atomic<float> progress_{0.0f};
    std::string description_;
    GroundTileType* grass_ = nullptr;
    GroundTileType* moss_ = nullptr;
};

using Factory = StageCreatorOperation* (*)();

TEST_F(StageCreatorImageOperationsTest, AHalfTransparentPixelLoadsItsChunksAndChangesNothing) {
    // The only pixel is red at alpha 128 in chunk (1, 1); every kind has an entry for it.
    const struct {
        Factory make;
        const char* entry;
    } kinds[] = {
        {CreateStageCreatorOperationGroundTiles, "color_ff000080=\"moss\""},
        {CreateStageCreatorOperationWallTiles, "color_ff000080=\"t\""},
        {CreateStageCreatorOperationHeight, ""},
        {CreateStageCreatorOperationHeightLevels, ""},
        {CreateStageCreatorOperationScriptBrush, "color_ff000080=\"scripts/creator-test/brush.nut\""},
        {CreateStageCreatorOperationActors, "color_ff000080=\"actors/test/post.xml\""},
        {CreateStageCreatorOperationMarkers, "color_ff000080=\"x,id=m\""},
    };
    WriteImage("half.png", 8, 8, {{{6, 6}, 0xff000080u}});
    for (const auto& kind : kinds) {
        MakeStage(2, 2);
        test_support::ClearMessages();
        std::unique_ptr<StageCreatorOperation> operation(kind.make());
        Run(operation.get(), std::string("source_image=\"half.png\" ") + kind.entry);
        const std::string name = operation->name.c_str();
        StageChunk* painted = stage_.GetChunk(1, 1);
        EXPECT_TRUE(painted->IsLoaded()) << name;
        EXPECT_EQ(painted->dirty & CHUNK_DIRTY_OBJECTS, 0u) << name;
        EXPECT_EQ(TileAt(32, 32), grass_) << name;
        EXPECT_EQ(HeightAt(32, 32), 0.0f) << name;
        EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_ACTOR), 0) << name;
        EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 0) << name;
        EXPECT_FALSE(cancel_.load()) << name;
        ASSERT_TRUE(Decoded().count("stages/creator-test/half.png")) << name;
        EXPECT_EQ(Decoded()["stages/creator-test/half.png"]->bitmap.references, 0) << name << " releases its image";
    }
}

TEST_F(StageCreatorImageOperationsTest, GroundTilesPaintKnownColoursAndReportEveryUnknownCell) {
    ProjectImage("paint-ground.png");
    MakeStage(2, 2);
    std::unique_ptr<StageCreatorOperation> operation(CreateStageCreatorOperationGroundTiles());
    Run(operation.get(), "source_image=\"paint-ground.png\" color_ff0000=\"moss\"");
    EXPECT_EQ(description_, "moss");
    // Scale 40 / 8 = 5: the red pixel (0, 0) covers cells 0..4.
    const struct {
        int x, y;
        bool moss;
    } cells[] = {{0, 0, true}, {4, 4, true}, {5, 0, false}, {0, 5, false}, {25, 10, false}, {30, 30, false}};
    for (const auto& cell : cells) {
        EXPECT_EQ(TileAt(cell.x, cell.y), cell.moss ? moss_ : grass_) << cell.x << "," << cell.y;
    }
    // The green pixel (5, 2) has no entry: each of its 25 cells is reported, the half-red none.
    EXPECT_EQ(Logs("in ground tile image."), 25);
    EXPECT_EQ(Logs("Invalid pixel (25, 10) in ground tile image."), 1);
    EXPECT_EQ(Logs("Invalid pixel (29, 14) in ground tile image."), 1);
    EXPECT_EQ(progress_.load(), 1.0f);
    EXPECT_TRUE(static_cast<StageCreatorOperationGroundTiles*>(operation.get())->tiles.empty()) << "Finish empties";
}

TEST_F(StageCreatorImageOperationsTest, HeightIsOffsetPlusMultiplierTimesRedAndIsSaved) {
    ProjectImage("paint-height.png");
    // One object in turn: offset and multiplier a call does not give stay from the call before.
    const struct {
        const char* attributes;
        float at_h, at_l;
        const char* description;
    } calls[] = {
        {"", -1000.0f, -500.0f, "offset=0.00 multiplier=-10.00"},
        {"z_offset=\"5\" z_multiplier=\"2\"", 205.0f, 105.0f, "offset=5.00 multiplier=2.00"},
        {"z_multiplier=\"-1\"", -95.0f, -45.0f, "offset=5.00 multiplier=-1.00"},
    };
    std::unique_ptr<StageCreatorOperation> operation(CreateStageCreatorOperationHeight());
    for (const auto& call : calls) {
        MakeStage(2, 2);
        Run(operation.get(), std::string("source_image=\"paint-height.png\" ") + call.attributes);
        EXPECT_EQ(description_, call.description);
        EXPECT_EQ(HeightAt(5, 5), call.at_h) << call.attributes;
        EXPECT_EQ(HeightAt(9, 9), call.at_h) << call.attributes;
        EXPECT_EQ(HeightAt(30, 5), call.at_l) << call.attributes;
        EXPECT_EQ(HeightAt(10, 10), 0.0f) << call.attributes;
        // The chunk was saved after its cells: read back from its file, it holds the heights.
        EXPECT_EQ(stage_.GetChunk(0, 0)->dirty & CHUNK_DIRTY_OBJECTS, 0u);
        stage_.Free();
        stage_.Initialize(40, 40, true, 2);
        stage_.filename = kIndex;
        StageChunk* chunk = stage_.GetChunk(0, 0);
        ASSERT_TRUE(chunk->AllocateCells());
        ASSERT_TRUE(chunk->Load());
        EXPECT_EQ(HeightAt(5, 5), call.at_h) << call.attributes;
    }
}

TEST_F(StageCreatorImageOperationsTest, HeightLevelsApplyEachColourInAscendingOrder) {
    ProjectImage("paint-height.png");
    MakeStage(2, 2);
    std::unique_ptr<StageCreatorOperation> operation(CreateStageCreatorOperationHeightLevels());
    EXPECT_STREQ(operation->GetDescription().c_str(), "offset=0.00 multiplier=-10.00 levels=0 ");
    Run(operation.get(), "source_image=\"paint-height.png\"");
    auto* levels = static_cast<StageCreatorOperationHeightLevels*>(operation.get());
    EXPECT_EQ(levels->levels, (std::vector<StageCreatorColor>{0xff320000u, 0xff640000u}));
    EXPECT_STREQ(operation->GetDescription().c_str(), "offset=0.00 multiplier=-10.00 levels=2 ");
    EXPECT_EQ(HeightAt(5, 5), -1000.0f);
    EXPECT_EQ(HeightAt(30, 5), -500.0f);
    EXPECT_EQ(HeightAt(30, 30), -1000.0f);
    EXPECT_EQ(progress_.load(), 1.0f);
}

TEST_F(StageCreatorImageOperationsTest, TheScaleIsStageCellsPerImagePixel) {
    // 20 pixels on 40 cells: scale 2, each pixel covers 2 x 2 cells.
    WriteImage("half-size.png", 20, 20, {{{3, 2}, 0x640000ffu}});
    MakeStage(2, 2);
    std::unique_ptr<StageCreatorOperation> operation(CreateStageCreatorOperationHeight());
    Run(operation.get(), "source_image=\"half-size.png\"");
    const struct {
        int x, y;
        float z;
    } cells[] = {{6, 4, -1000}, {7, 4, -1000}, {6, 5, -1000}, {7, 5, -1000},
                 {5, 4, 0},     {8, 4, 0},     {6, 3, 0},     {6, 6, 0}};
    for (const auto& cell : cells) EXPECT_EQ(HeightAt(cell.x, cell.y), cell.z) << cell.x << "," << cell.y;
}

TEST_F(StageCreatorImageOperationsTest, PaintingEveryChunkOfALargerStageKeepsEveryChange) {
    // 5 x 5 chunks, one painted cell in each: the walk frees chunks as it goes, and every
    // chunk still holds its height when read back from its file.
    std::map<std::pair<int, int>, uint32_t> pixels;
    for (int j = 0; j < 5; j++) {
        for (int i = 0; i < 5; i++) pixels[{2 * i, 2 * j}] = 0x640000ffu;
    }
    WriteImage("every-chunk.png", 10, 10, pixels);
    MakeStage(5, 5);
    std::unique_ptr<StageCreatorOperation> operation(CreateStageCreatorOperationHeight());
    Run(operation.get(), "source_image=\"every-chunk.png\" pixel_x_increment=\"10\" pixel_y_increment=\"10\"");
    EXPECT_LE(stage_.loaded_chunks.Count(), 16 + 9);
    stage_.Free();
    stage_.Initialize(100, 100, true, 2);
    stage_.filename = kIndex;
    for (int index = 0; index < stage_.GetChunkCount(); index++) {
        StageChunk* chunk = stage_.GetChunk(index);
        ASSERT_TRUE(chunk->AllocateCells());
        ASSERT_TRUE(chunk->Load());
        EXPECT_EQ(HeightAt(chunk->first_cell_x, chunk->first_cell_y), -1000.0f) << index;
        EXPECT_EQ(HeightAt(chunk->first_cell_x + 10, chunk->first_cell_y), 0.0f) << index;
    }
}

TEST_F(StageCreatorImageOperationsTest, AnImageTooSmallForTheStageCancelsTheRun) {
    // 300 x 7 pixels on 1000 x 20 cells: scale 3 and 3 x 300 < 1000; a multiplier of 4 covers it.
    WriteImage("wide.png", 300, 7, {});
    const struct {
        const char* multiplier;
        bool cancelled;
    } rows[] = {{nullptr, true}, {"4", false}, {"3", true}};
    for (const auto& row : rows) {
        MakeStage(50, 1, false);
        cancel_ = false;
        test_support::ClearMessages();
        std::unique_ptr<StageCreatorOperation> operation(CreateStageCreatorOperationHeight());
        std::string attributes = "source_image=\"wide.png\"";
        if (row.multiplier) attributes += std::string(" source_image_scale_multiplier=\"") + row.multiplier + "\"";
        Run(operation.get(), attributes);
        EXPECT_EQ(cancel_.load(), row.cancelled) << attributes;
        EXPECT_EQ(Logs("Image 'wide.png' pixel size should match stage size (1000x20)."), row.cancelled ? 1 : 0);
        EXPECT_EQ(stage_.loaded_chunks.Count(), 0) << "a transparent image loads nothing";
    }
}

TEST_F(StageCreatorImageOperationsTest, ActorsStandAtCellCornersWithTheirOwnOrARandomAngle) {
    // Increments of 5 sample one cell per pixel on the 40-cell stage.
    WriteImage("actors.png", 8, 8,
               {{{1, 1}, 0x0000ffffu}, {{6, 1}, 0x0000ffffu}, {{2, 6}, 0x0000ffffu}, {{6, 6}, 0x00ff00ffu}});
    MakeStage(2, 2);
    std::unique_ptr<StageCreatorOperation> operation(CreateStageCreatorOperationActors());
    Run(operation.get(),
        "source_image=\"actors.png\" pixel_x_increment=\"5\" pixel_y_increment=\"5\" "
        "color_0000ff=\"actors/test/post.xml,angle=*\" color_00ff00=\"actors/test/post.xml, angle=90\"");
    EXPECT_EQ(description_, "post post ");
    const std::vector<SOActor*> actors = Actors("actors/test/post.xml");
    ASSERT_EQ(actors.size(), 4u);
    std::set<float> random_angles;
    int fixed = 0;
    for (SOActor* actor : actors) {
        const float x = actor->transform.stage_position[0], y = actor->transform.stage_position[1];
        EXPECT_FALSE(actor->IsGlobal());
        EXPECT_EQ(actor->chunk_index, stage_.GetChunkIndexAtPosition(x, y));
        if (x == 30 * 60.0f && y == 30 * 60.0f) {
            EXPECT_NEAR(actor->transform.GetAngle(), kPi / 2, 1e-5f);
            fixed++;
        } else {
            EXPECT_GE(actor->transform.GetAngle(), 0.0f);
            EXPECT_LT(actor->transform.GetAngle(), 2 * kPi + 1e-5f);
            random_angles.insert(actor->transform.GetAngle());
        }
    }
    EXPECT_EQ(fixed, 1);
    EXPECT_EQ(progress_.load(), 1.0f) << "rows the increment skips count as passed";
    EXPECT_EQ(random_angles.size(), 3u) << "each random actor draws its own angle";
    EXPECT_TRUE(static_cast<StageCreatorOperationActors*>(operation.get())->actors.empty());
}

TEST_F(StageCreatorImageOperationsTest, MarkersAreGlobalWithTheEntrysIdAndWallTilesComeFromTheTileset) {
    WriteImage("points.png", 8, 8, {{{2, 3}, 0xff00ffffu}, {{5, 5}, 0x808080ffu}});
    MakeStage(2, 2);
    std::unique_ptr<StageCreatorOperation> markers(CreateStageCreatorOperationMarkers());
    Run(markers.get(),
        "source_image=\"points.png\" pixel_x_increment=\"5\" pixel_y_increment=\"5\" "
        "color_ff00ff=\"unused,id=spawn,radius=50\"");
    EXPECT_EQ(description_, "spawn ");
    ASSERT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 1);
    StageObject* marker = stage_.GetStageObjectOfType(SO_TYPE_MARKER, 0);
    EXPECT_STREQ(marker->GetId(), "spawn");
    EXPECT_TRUE(marker->IsGlobal());
    EXPECT_EQ(marker->transform.stage_position[0], 10 * 60.0f);
    EXPECT_EQ(marker->transform.stage_position[1], 15 * 60.0f);

    // The grey pixel samples cell (25, 25); its tile stands on the grid point the tileset's
    // placement rounds the cell's centre to.
    std::unique_ptr<StageCreatorOperation> walls(CreateStageCreatorOperationWallTiles());
    Run(walls.get(), "source_image=\"points.png\" pixel_x_increment=\"5\" pixel_y_increment=\"5\" color_808080=\"t\"");
    EXPECT_EQ(description_, "t");
    SOActor* tile = FindWallTileActorAtCell(&stage_, 60, 26, 26, 0.0f, "stone");
    ASSERT_NE(tile, nullptr);
    EXPECT_STREQ(tile->actor_type->GetFileName(), "actors/test/wall.xml");
    EXPECT_EQ(Actors("actors/test/wall.xml").size(), 1u);
}

TEST_F(StageCreatorImageOperationsTest, TheScriptBrushStrokesEachPixelInItsOwnMachine) {
    WriteImage("brush.png", 8, 8, {{{4, 4}, 0x00ffffffu}, {{1, 6}, 0xffff00ffu}});
    MakeStage(2, 2);
    SquirrelManager& scripts = SquirrelManager::Instance();
    const int machines = scripts.GetVMCount();
    std::unique_ptr<StageCreatorOperation> operation(CreateStageCreatorOperationScriptBrush());
    test_support::ClearMessages();
    Run(operation.get(),
        "source_image=\"brush.png\" pixel_x_increment=\"5\" pixel_y_increment=\"5\" "
        "color_00ffff=\"scripts/creator-test/brush.nut, radius=80, key.STRING.label=&quot;north&quot;, plain, "
        "key.INTEGER.count=3\" color_ffff00=\"../outside/brush.nut, radius=10\"",
        false);
    auto* brushes = static_cast<StageCreatorOperationScriptBrush*>(operation.get());
    EXPECT_EQ(description_, "brush brush ");
    ASSERT_EQ(brushes->brushes.size(), 2u);
    EditorScriptBrush* brush = brushes->brushes[0xff00ffffu];
    ASSERT_NE(brush->vm, nullptr);
    EXPECT_EQ(brush->radius, 80.0f);
    EXPECT_TRUE(scripts.CallFunctionWithTwoIntegersReturningBool(brush->vm, "RadiusIs", 80, 0));
    // Pixel (4, 4) samples cell (20, 20): one stroke at its corner (1200, 1200).
    EXPECT_TRUE(scripts.CallFunctionWithTwoIntegersReturningBool(brush->vm, "Stroked", 1200, 1200));
    EXPECT_FALSE(scripts.CallFunctionWithTwoIntegersReturningBool(brush->vm, "Stroked", 1260, 1200));
    EXPECT_TRUE(scripts.CallFunctionWithTwoIntegersReturningBool(brush->vm, "EventCountIs", 2, 0));
    ASSERT_NE(brush->key_values.FindKeyValue("label"), nullptr);
    EXPECT_STREQ(brush->key_values.FindKeyValue("label")->ToString().c_str(), "north");
    ASSERT_NE(brush->key_values.FindKeyValue("count"), nullptr);
    EXPECT_STREQ(brush->key_values.FindKeyValue("count")->ToString().c_str(), "3");
    EXPECT_TRUE(stage_.GetChunk(1, 1)->IsLoaded());
    // A script path outside the game's content gets no machine and paints nothing.
    EXPECT_EQ(brushes->brushes[0xffffff00u]->vm, nullptr);
    EXPECT_EQ(test_support::CountMessagesOfKind(test_support::MessageKind::kPopup), 1);
    operation->Finish();
    EXPECT_TRUE(brushes->brushes.empty());
    EXPECT_EQ(scripts.GetVMCount(), machines);
}

}  // namespace
}  // namespace levelgen_test
