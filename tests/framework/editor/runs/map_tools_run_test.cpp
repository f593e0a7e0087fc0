// The map tools in the real program (a child process, headless, on a copy of the project's
// content): a small single-chunk stage played and edited, the stage map compiler opened from the
// stage editor's tool button, its detected settings and single-chunk panels, its map rendered to
// a JPEG of the size the settings give; a folder batch that goes on to a 2 x 1 multichunk stage
// under "data/stages/", whose chunk maps are rendered one a frame, without and with full-size
// sources under "data-src/stages/", and whose world map is compiled from them; then the editors
// hub from the main menu with its Shift-only re-save, which loads and writes the stage back and
// reports it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

constexpr char kStagePath[] = "layouts/bench/maps-single.xml";
constexpr char kMapPath[] = "layouts/bench/maps-single.jpg";
// Stages outside "layouts/" are saved without the game's layout checks.
constexpr char kResavePath[] = "stages/bench/maps-resave.xml";

// A 12 x 12 stage without ground: 720 x 720 units.
constexpr char kStage[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
    " <node id=\"cells_width\" value=\"12\" />\n <node id=\"cells_height\" value=\"12\" />\n"
    " <node id=\"ambient_light\" r=\"0.60\" g=\"0.60\" b=\"0.70\" />\n <node id=\"name\" value=\"Maps run\" />\n"
    " <node id=\"next_puid\" value=\"3\" />\n"
    "</array>\n<array id=\"CELLS\">\n</array>\n<array id=\"LIGHT\">\n</array>\n"
    "<array id=\"MARKER\">\n"
    " <node id=\"player_marker_0\" puid=\"1\" x=\"100.000\" y=\"600.000\" radius=\"10\" />\n"
    " <node id=\"detailing\" puid=\"2\" x=\"600.000\" y=\"100.000\" radius=\"20\" />\n"
    "</array>\n"
    "<array id=\"ACTOR\">\n</array>\n<array id=\"SOUND_SOURCE\">\n</array>\n<array id=\"DECAL\">\n</array>\n"
    "<array id=\"PARTICLE_EMITTER\">\n</array>\n<array id=\"CAMERA\">\n</array>\n</root>\n";

// A 2 x 1 multichunk stage of 20 x 20 cells a chunk, flat default ground, as the stage writer
// writes it: its index and its two (empty) chunk files, the chunks' bytes in hexadecimal.
constexpr char kMultiFolder[] = "data/stages/bench/multi/";
constexpr char kMultiIndex[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<root>\n"
    "<array id=\"INFO\">\n"
    " <node id=\"creator_program\" value=\"\" />\n"
    " <node id=\"creator_version\" value=\"\" />\n"
    " <node id=\"release_mode\" value=\"0\" />\n"
    " <node id=\"cells_width\" value=\"40\" />\n"
    " <node id=\"cells_height\" value=\"20\" />\n"
    " <node id=\"one_chunk_width_in_cells\" value=\"20\" />\n"
    " <node id=\"ambient_light\" r=\"1.00\" g=\"1.00\" b=\"1.00\" />\n"
    " <node id=\"fog\" enabled=\"0\" color=\"0.000,0.000,0.000,0.000\" range_start=\"0\" range_end=\"0\" />\n"
    " <node id=\"next_puid\" value=\"6000\" />\n"
    " <node id=\"key_values\" \n"
    " />\n"
    "</array>\n"
    "\n"
    "<array id=\"LIGHT\">\n"
    "</array>\n"
    "\n"
    "<array id=\"MARKER\">\n"
    "</array>\n"
    "\n"
    "<array id=\"ACTOR\">\n"
    "</array>\n"
    "\n"
    "<array id=\"SOUND_SOURCE\">\n"
    "</array>\n"
    "\n"
    "<array id=\"DECAL\">\n"
    "</array>\n"
    "\n"
    "<array id=\"PARTICLE_EMITTER\">\n"
    "</array>\n"
    "\n"
    "<array id=\"CAMERA\">\n"
    "</array>\n"
    "\n"
    "</root>\n";
constexpr char kMultiChunkHex[] =
    "4452414245585f434f4e5441494e45520056455253494f4e000100000046494c455f53495a4500000000005345474d454e54"
    "00db000000494e464f00d6000000666f726d61745f76657273696f6e00312e31320063726561746f725f70726f6772616d00"
    "0063726561746f725f76657273696f6e000072656c656173655f6d6f6465000063656c6c735f776964746800140000006365"
    "6c6c735f6865696768740014000000616d6269656e745f6c69676874000000803f0000803f0000803f0000803f666f670000"
    "00000000000000000000000000000000000000000000000073637269707400006e616d6500006e6578745f70756964007017"
    "00006d757369635f747261636b00006b65795f76616c7565730000005345474d454e545f454e44005345474d454e54006300"
    "00004d414e4946455354005a0000004143544f525f5459504553000000444543414c5f545950455300000047524f554e445f"
    "54494c455f5459504553000000534f554e445f534f555243455f534f554e445300000053544147455f4f424a4543545f5055"
    "49445300005345474d454e545f454e44005345474d454e54001200000053544147455f4f424a454354530004000000000000"
    "005345474d454e545f454e44005345474d454e54002603000043454c4c530020030000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000000000000000000000000000000000000005345474d454e545f454e4400434f4e"
    "5441494e45525f454e4400";

std::string FromHex(const char* hex) {
    std::string bytes;
    for (const char* at = hex; at[0] && at[1]; at += 2) {
        bytes += static_cast<char>(std::stoi(std::string(at, 2), nullptr, 16));
    }
    return bytes;
}

// The width and height of a JPEG from its first start-of-frame segment; 0 x 0 when none.
void JpegSize(const std::string& bytes, int* width, int* height) {
    *width = *height = 0;
    size_t at = 2;
    while (at + 9 < bytes.size()) {
        if (static_cast<uint8_t>(bytes[at]) != 0xFF) return;
        const uint8_t marker = static_cast<uint8_t>(bytes[at + 1]);
        const size_t length = static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]);
        if (marker >= 0xC0 && marker <= 0xC3) {
            *height = static_cast<uint8_t>(bytes[at + 5]) << 8 | static_cast<uint8_t>(bytes[at + 6]);
            *width = static_cast<uint8_t>(bytes[at + 7]) << 8 | static_cast<uint8_t>(bytes[at + 8]);
            return;
        }
        at += 2 + length;
    }
}

class MapToolsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

TEST_F(MapToolsRunTest, TheCompilerRendersChunkMapsAndTheWorldMapFromTheStageEditorsToolButton) {
    RunDirectory directory;
    std::vector<std::string> script = {"wait-top Stage", "wait 10", "keys Left Alt+E", "wait-top StageEditor",
                                       "wait 4"};
    Add(&script,
        {"wait-until settled 14", "unless-tab Scripting", "click-comp Tab_Scripting", "wait-until settled 14"});
    Add(&script, {"click-comp ToolStageMapCompiler", "wait-top StageMapCompiler", "wait 2"});
    Add(&script, {"comps entered Progress GenerateSources panel_singlechunk_1 panel_multichunk_1 "
                  "ChunkMapSize_SingleChunk GenerateAllChunkMaps ChunkMapSourceSize_SingleChunk"});
    // Without sources the map is rendered at its reference size straight away.
    Add(&script, {"click-comp GenerateSources", "wait 2", "click-comp GenerateAllChunkMaps_Button", "wait 6",
                  "comps rendered Progress GenerateSources"});
    // The folder batch: after this stage, the multichunk stage under "res://data/stages/" (its
    // maps of the default sizes), then "Done"; its panels are shown then.
    Add(&script, {"click-comp GenerateMapsForAllStages", "wait 8", "comps batch Progress panel_multichunk_1 "
                  "panel_singlechunk_1"});
    // Its maps again at a source size of 256 (chunk maps of 64), then the world map.
    Add(&script, {"click-comp ChunkMapSourceSize", "wait 2", "type 256", "wait 2",
                  "click-comp GenerateAllChunkMaps_Button", "wait 1", "comps one_frame Progress", "wait 6",
                  "comps chunks Progress ChunkMapSize WorldMapSize", "click-comp CompileWorldMap", "wait 2"});
    Add(&script, {"log maps"});
    // With sources: full-size chunk sources, then the atlas from them and its reduced copy.
    Add(&script, {"click-comp GenerateSources", "wait 2", "click-comp GenerateAllChunkMaps_Button", "wait 8",
                  "click-comp CompileWorldMap", "wait 2", "comps sources Progress GenerateSources"});
    Add(&script, {"click-comp Close", "wait-top StageEditor", "wait 4", "log closed"});

    BenchOptions options;
    options.size = kFullWindow;
    options.stage = kStagePath;
    options.play_fade_seconds = kQuickFade;
    const std::string chunk = FromHex(kMultiChunkHex);
    const std::string folder = kMultiFolder;
    options.files = {{kStagePath, kStage},
                     {folder + "multi.xml", kMultiIndex},
                     {folder + "chunk-000-000.stage", chunk},
                     {folder + "chunk-001-000.stage", chunk}};
    LogOnFailure show_log;
    const ChildRun run = RunBenchIn(directory, script, options);
    show_log.log = run.log;

    // 720 units wide: an atlas of 360, a source of 1440 and the divisor 4, sources proposed.
    EXPECT_EQ(ReadComp(run, "entered", "Progress").text,
              "Detected setting: Atlas width 360 px (1440 src width) (4 divisor) ");
    EXPECT_EQ(ReadComp(run, "entered", "GenerateSources").check, 1);
    EXPECT_EQ(ReadComp(run, "entered", "ChunkMapSourceSize_SingleChunk").text, "1440");
    EXPECT_TRUE(ReadComp(run, "entered", "panel_singlechunk_1").own);
    EXPECT_FALSE(ReadComp(run, "entered", "panel_multichunk_1").own);
    EXPECT_EQ(ReadComp(run, "entered", "ChunkMapSize_SingleChunk").text, "maps-single.jpg size 360x360");
    EXPECT_EQ(ReadComp(run, "entered", "GenerateAllChunkMaps").text, "Generate All Chunk Maps");

    EXPECT_EQ(ReadComp(run, "rendered", "GenerateSources").check, 0);
    EXPECT_EQ(ReadComp(run, "rendered", "Progress").text, "Rendering chunk 1/1");
    // The chunk sources once, for the multichunk stage's two chunks.
    EXPECT_EQ(2, run.Count("Saving map source '"));
    const std::string jpeg = ReadFile(directory.Res() / kMapPath);
    int width = 0, height = 0;
    JpegSize(jpeg, &width, &height);
    EXPECT_EQ(width, 360);
    EXPECT_EQ(height, 360);

    // The batch rendered the multichunk stage's two chunks and ended.
    EXPECT_EQ(ReadComp(run, "batch", "Progress").text, "Done rendering 1 stages.");
    EXPECT_TRUE(ReadComp(run, "batch", "panel_multichunk_1").own);
    EXPECT_FALSE(ReadComp(run, "batch", "panel_singlechunk_1").own);
    // One chunk map a frame.
    EXPECT_EQ(ReadComp(run, "one_frame", "Progress").text.rfind("Rendering chunk 1/2", 0), 0u)
        << ReadComp(run, "one_frame", "Progress").text;
    EXPECT_EQ(ReadComp(run, "chunks", "Progress").text, "Rendering chunk 2/2");
    EXPECT_EQ(ReadComp(run, "chunks", "ChunkMapSize").text, "Chunk map jpg ref size 64x64");
    EXPECT_EQ(ReadComp(run, "chunks", "WorldMapSize").text, "World map jpg size: ref=51x25 src=512x256");
    EXPECT_EQ(ReadComp(run, "sources", "GenerateSources").check, 1);
    const std::string maps = directory.Res().string() + "/" + kMultiFolder;
    const std::string sources = directory.Res().string() + "/data-src/stages/bench/multi/";
    struct Image {
        std::string path;
        int width, height;
    };
    const Image images[] = {
        {maps + "textures/chunk-000-000.jpg", 64, 64}, {maps + "textures/chunk-001-000.jpg", 64, 64},
        {sources + "textures/chunk-000-000.jpg", 256, 256}, {sources + "textures/chunk-001-000.jpg", 256, 256},
        {sources + "multi.jpg", 512, 256}, {maps + "multi.jpg", 51, 25},
    };
    for (const Image& image : images) {
        int w = 0, h = 0;
        JpegSize(ReadFile(image.path), &w, &h);
        EXPECT_EQ(w, image.width) << image.path;
        EXPECT_EQ(h, image.height) << image.path;
    }
    EXPECT_EQ(Item(run, "closed", "top"), "StageEditor");
}

TEST_F(MapToolsRunTest, TheHubReSavesAStageWhileShiftIsHeld) {
    RunDirectory directory;
    std::vector<std::string> script = {"wait-top MainMenu", "push Editors", "wait-top Editors", "wait 2",
                                       "comps hub OpenAndSaveStage DelegateTool_0 StageEditor"};
    Add(&script, {"key-down Left Shift", "wait 3", "comps shift OpenAndSaveStage", "click-comp OpenAndSaveStage",
                  "key-up Left Shift", "wait 2", "log picker", "pick-file " + std::string(kResavePath),
                  "wait-top EditorPopup", "log resaved", "click-comp Button_0", "wait-top Editors"});

    BenchOptions options;
    options.files = {{kResavePath, kStage}};
    LogOnFailure show_log;
    const ChildRun run = RunBenchIn(directory, script, options);
    show_log.log = run.log;

    EXPECT_FALSE(ReadComp(run, "hub", "OpenAndSaveStage").own);
    EXPECT_TRUE(ReadComp(run, "hub", "StageEditor").shown);
    EXPECT_NE(ReadComp(run, "hub", "DelegateTool_0").text, "");
    EXPECT_TRUE(ReadComp(run, "shift", "OpenAndSaveStage").own);
    EXPECT_EQ(Item(run, "resaved", "popup"), "Completed|Loaded and saved stage");
    const std::string written = ReadFile(directory.Res() / kResavePath);
    EXPECT_NE(written, kStage) << "written by the program's stage writer";
    EXPECT_NE(written.find("Maps run"), std::string::npos);
}

}  // namespace
