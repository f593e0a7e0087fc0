// The binary container form byte for byte: INFO, MANIFEST, object and cell records, the version
// table, and broken input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/data/binary_container.h"
#include "framework/stage/forms/stage_byte_reader.h"
#include "framework/stage/forms/stage_container_writer.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/forms/stage_manifest.h"
#include "tests/framework/stage/stage_forms_test_support.h"

namespace stage_forms_test {
namespace {

using test_support::MessageKind;

// Little-endian bytes built field by field.
struct Bytes {
    std::string data;
    Bytes& Str(const std::string& text) {
        data += text;
        data.push_back('\0');
        return *this;
    }
    Bytes& U8(uint32_t value) {
        data.push_back(static_cast<char>(value));
        return *this;
    }
    Bytes& U16(uint32_t value) { return U8(value & 0xFF).U8((value >> 8) & 0xFF); }
    Bytes& I32(uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
    Bytes& F32(float value) {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        return I32(bits);
    }
    Bytes& Raw(const std::string& more) {
        data += more;
        return *this;
    }
};

std::string Content(const dr_buffer_t* buffer) {
    return std::string(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
}

// The INFO of a 4 x 3 stage in the layout of a version: release_mode from 1.8, fog from 1.10.
Bytes Info(const char* version, bool release_mode, bool fog) {
    Bytes b;
    b.Str("format_version").Str(version).Str("creator_program").Str("").Str("creator_version").Str("");
    if (release_mode) b.Str("release_mode").U8(0);
    b.Str("cells_width").I32(4).Str("cells_height").I32(3).Str("ambient_light").F32(0.5f).F32(1).F32(1).F32(1);
    if (fog) b.Str("fog").U8(1).F32(1).F32(1).F32(1).F32(1).F32(100).F32(5000);
    b.Str("script").Str("").Str("name").Str("Old").Str("next_puid").I32(9).Str("music_track").Str("").Str("key_values").U16(0);
    return b;
}

// A marker record (cylinder radius 60, height 10), its type only for versions 1.9 and later.
Bytes MarkerRecord(uint32_t puid, bool with_type, uint8_t marker_byte = 234, float x = 90) {
    Bytes b;
    b.U8(marker_byte).U8(SO_TYPE_MARKER).U8(1).Str("m").I32(puid).I32(0).Str("");
    b.F32(x).F32(30).F32(0).F32(0).F32(0).F32(0).F32(1);
    b.U8(3).F32(60).F32(10).Str("").Str("").U16(0).Str("").U16(0).U8(0).Str("").Str("").Str("");
    if (with_type) b.Str("door");
    return b.U16(0);
}

dr_buffer_t* Container(const std::string& info, const std::string& objects, const std::string& manifest = "") {
    BinaryContainer container;
    if (!info.empty()) container.AddSegment("INFO", info.data(), static_cast<int32_t>(info.size()), true);
    if (!manifest.empty()) container.AddSegment("MANIFEST", manifest.data(), static_cast<int32_t>(manifest.size()), true);
    container.AddSegment("STAGE_OBJECTS", objects.data(), static_cast<int32_t>(objects.size()), true);
    return container.SaveToBuffer(false);
}

const std::string kEmptyManifest = Bytes()
                                       .Str("ACTOR_TYPES")
                                       .U16(0)
                                       .Str("DECAL_TYPES")
                                       .U16(0)
                                       .Str("GROUND_TILE_TYPES")
                                       .U16(0)
                                       .Str("SOUND_SOURCE_SOUNDS")
                                       .U16(0)
                                       .Str("STAGE_OBJECT_PUIDS")
                                       .U8(0)
                                       .data;

TEST_F(StageFormsTest, TheManifestOfAnEmptyStageIsFourEmptyTablesAndTheClosingByte) {
    StageManifest manifest;
    manifest.BuildFromStage(&stage_);
    dr_buffer_t* data = manifest.Write();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Content(data), kEmptyManifest);
    DR_ReleaseBuffer(data);
}

TEST_F(StageFormsTest, TheManifestListsResourcesAndIdsByType) {
    GroundTileType* stone = GroundTileType::Create("stone");
    stage_.GetCell(1, 1)->tile_type = stone;
    StageObject* marker = Create(stage_, SO_TYPE_MARKER, 30, 30);
    StageObject* light = Create(stage_, SO_TYPE_LIGHT, 30, 30);
    StageObject* hidden = Create(stage_, SO_TYPE_LIGHT, 30, 30);
    hidden->SetSaved(false);
    StageManifest manifest;
    manifest.BuildFromStage(&stage_);
    dr_buffer_t* data = manifest.Write();
    const std::string expected = Bytes()
                                     .Str("ACTOR_TYPES")
                                     .U16(0)
                                     .Str("DECAL_TYPES")
                                     .U16(0)
                                     .Str("GROUND_TILE_TYPES")
                                     .U16(1)
                                     .Str("stone")
                                     .Str("SOUND_SOURCE_SOUNDS")
                                     .U16(0)
                                     .Str("STAGE_OBJECT_PUIDS")
                                     .U8(1)
                                     .I32(1)
                                     .I32(light->puid)
                                     .U8(2)
                                     .I32(1)
                                     .I32(marker->puid)
                                     .U8(0)
                                     .data;
    EXPECT_EQ(Content(data), expected);
    DR_ReleaseBuffer(data);
    EXPECT_EQ(manifest.CountPUIDs(), 2);
}

TEST_F(StageFormsTest, AChunkManifestLeavesOutGlobalObjects) {
    stage_.Initialize(40, 40, true, 2);
    StageObject* own = Create(stage_, SO_TYPE_MARKER, 90, 30);
    own->SetGlobal(false, true);
    StageObject* global = Create(stage_, SO_TYPE_MARKER, 100, 40);
    StageObject* elsewhere = Create(stage_, SO_TYPE_MARKER, 1500, 30);
    elsewhere->SetGlobal(false, true);
    ASSERT_EQ(own->chunk_index, 0);
    ASSERT_TRUE(global->IsGlobal());
    StageManifest manifest;
    manifest.BuildFromChunk(stage_.GetChunk(0));
    ASSERT_EQ(manifest.CountPUIDs(), 1);
    EXPECT_EQ(manifest.puids[SO_TYPE_MARKER][0].object, own);
}

TEST_F(StageFormsTest, ManifestReadingIsBoundedByItsData) {
    const std::string tables = kEmptyManifest.substr(0, kEmptyManifest.size() - strlen("STAGE_OBJECT_PUIDS") - 2);
    struct Case {
        std::string name;
        std::string data;
        bool ok;
        int lights, markers;
    } cases[] = {
        {"ends after the sound table", tables, true, 0, 0},
        {"a type listed twice keeps its second list",
         tables + Bytes().Str("STAGE_OBJECT_PUIDS").U8(1).I32(2).I32(5).I32(6).U8(1).I32(1).I32(7).U8(2).I32(0).U8(0).data, true,
         1, 0},
        {"unknown table", Bytes().Str("FURNITURE").U16(0).data, false, 0, 0},
        {"type outside 1..7", Bytes().Str("STAGE_OBJECT_PUIDS").U8(9).I32(1).I32(5).U8(0).data, false, 0, 0},
        {"count beyond the data", Bytes().Str("STAGE_OBJECT_PUIDS").U8(1).I32(0x7FFFFFFF).I32(5).data, false, 0, 0},
        {"negative count", Bytes().Str("STAGE_OBJECT_PUIDS").U8(1).I32(0xFFFFFFFF).data, false, 0, 0},
        {"names beyond the data", Bytes().Str("GROUND_TILE_TYPES").U16(65535).Str("a").data, false, 0, 0},
        {"name without its end", Bytes().Str("GROUND_TILE_TYPES").U16(1).Raw("stone").data, false, 0, 0},
        {"ends inside a list", Bytes().Str("STAGE_OBJECT_PUIDS").U8(2).I32(2).I32(5).data, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageManifest manifest;
        StageByteReader reader(reinterpret_cast<const uint8_t*>(c.data.data()), static_cast<int32_t>(c.data.size()));
        EXPECT_EQ(manifest.Read(&reader), c.ok);
        EXPECT_TRUE(manifest.present);
        if (c.ok) {
            EXPECT_EQ(manifest.puids[SO_TYPE_LIGHT].Count(), c.lights);
            EXPECT_EQ(manifest.puids[SO_TYPE_MARKER].Count(), c.markers);
        }
    }
    // The kept list of the twice-listed type is the second.
    StageManifest manifest;
    const std::string twice = Bytes().Str("STAGE_OBJECT_PUIDS").U8(1).I32(2).I32(5).I32(6).U8(1).I32(1).I32(7).U8(0).data;
    StageByteReader reader(reinterpret_cast<const uint8_t*>(twice.data()), static_cast<int32_t>(twice.size()));
    ASSERT_TRUE(manifest.Read(&reader));
    ASSERT_EQ(manifest.puids[SO_TYPE_LIGHT].Count(), 1);
    EXPECT_EQ(manifest.puids[SO_TYPE_LIGHT][0].puid, 7u);
}

TEST_F(StageFormsTest, InfoIsWrittenFieldByField) {
    stage_.name.Assign("Crypt");
    stage_.music_track.Assign("m.ogg");
    stage_.SetStageScript("s.nut");
    stage_.SetAmbientLight(0.5f, 0.25f, 1.0f);
    StageFog fog;
    fog.enabled = true;
    fog.color[0] = 0.5f;
    fog.range_start = 10;
    fog.range_end = 20;
    stage_.SetFog(fog);
    stage_.key_values.SetKeyValueInteger("depth", 3)->flags |= KEY_VALUE_FLAG_PERSISTENT;
    StageContainerWriter writer(&stage_);
    dr_buffer_t* data = DR_CreateBuffer(64);
    data->length = 0;
    ASSERT_TRUE(writer.WriteInfo(data));
    KeyValueStore expected_values;
    expected_values.SetKeyValueInteger("depth", 3)->flags |= KEY_VALUE_FLAG_PERSISTENT;
    dr_buffer_t* values = DR_CreateBuffer(16);
    values->length = 0;
    expected_values.WriteBinary(values);
    const std::string expected = Bytes()
                                     .Str("format_version")
                                     .Str("1.12")
                                     .Str("creator_program")
                                     .Str("")
                                     .Str("creator_version")
                                     .Str("")
                                     .Str("release_mode")
                                     .U8(1)
                                     .Str("cells_width")
                                     .I32(8)
                                     .Str("cells_height")
                                     .I32(6)
                                     .Str("ambient_light")
                                     .F32(0.5f)
                                     .F32(0.25f)
                                     .F32(1)
                                     .F32(1)
                                     .Str("fog")
                                     .U8(1)
                                     .F32(0.5f)
                                     .F32(0)
                                     .F32(0)
                                     .F32(0)
                                     .F32(10)
                                     .F32(20)
                                     .Str("script")
                                     .Str("s.nut")
                                     .Str("name")
                                     .Str("Crypt")
                                     .Str("next_puid")
                                     .I32(1)
                                     .Str("music_track")
                                     .Str("m.ogg")
                                     .Str("key_values")
                                     .Raw(Content(values))
                                     .data;
    EXPECT_EQ(Content(data), expected);
    DR_ReleaseBuffer(values);
    DR_ReleaseBuffer(data);
}

TEST_F(StageFormsTest, ObjectAndCellRecordsAreWrittenFieldByField) {
    StageObject* marker = Create(stage_, SO_TYPE_MARKER, 90, 30);
    marker->SetId("m");
    static_cast<SOMarker*>(marker)->marker_type.Assign("door");
    stage_.puid_manager.SetPersistentUniqueId(marker, 5);
    StageContainerWriter writer(&stage_);
    dr_buffer_t* data = DR_CreateBuffer(64);
    data->length = 0;
    ASSERT_TRUE(writer.WriteObjectRecord(marker, data, true));
    EXPECT_EQ(Content(data), MarkerRecord(5, true).data);

    // Cells: no tile is two bytes; a painted cell is its tile index + 1, flags 4 and its vertices.
    stage_.Initialize(2, 1, false, 2);
    GroundTileType* stone = GroundTileType::Create("stone");
    stage_.GetCell(1, 0)->tile_type = stone;
    writer.manifest.BuildFromStage(&stage_);
    data->length = 0;
    ASSERT_TRUE(writer.WriteCells(data));
    Array<uint8_t> vertices;
    stage_.GetCell(1, 0)->EncodeVertexInfo(&vertices);
    const std::string expected =
        Bytes().U16(0).U16(1).U8(4).Raw(std::string(reinterpret_cast<const char*>(&vertices[0]), vertices.Count())).data;
    EXPECT_EQ(Content(data), expected);
    DR_ReleaseBuffer(data);
}

TEST_F(StageFormsTest, TheVersionTableDecidesWhatIsRead) {
    struct Case {
        const char* version;
        bool release_mode, fog, marker_type;
        bool accepted;
    } cases[] = {
        {"1.5", true, true, true, false},   {"2.0", true, true, true, false},   {"1.6", false, false, false, true},
        {"1.7", false, false, false, true}, {"1.9", true, false, true, true},   {"1.12", true, true, true, true},
        {"1.12.7", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        test_support::ClearMessages();
        ClearConsole();
        const std::string objects = Bytes().I32(1).Raw(MarkerRecord(4, c.marker_type).data).data;
        dr_buffer_t* image = Container(Info(c.version, c.release_mode, c.fog).data, objects);
        StageDefinition definition(&stage_);
        EXPECT_EQ(definition.LoadFromContainerBuffer(image, "v.stage"), c.accepted);
        DR_ReleaseBuffer(image);
        if (!c.accepted) {
            int32_t v[3] = {0, 0, 0};
            sscanf(c.version, "%d.%d", &v[0], &v[1]);
            char popup[128];
            snprintf(popup, sizeof popup, "1 Unsupported stage version (%d.%d.0). Can't load the stage.", v[0], v[1]);
            EXPECT_EQ(test_support::LeveledTexts(MessageKind::kPopup), std::vector<std::string>{popup});
            EXPECT_EQ(stage_.width, 5);
            EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 0);
            continue;
        }
        EXPECT_EQ(stage_.width, 4);
        EXPECT_EQ(stage_.height, 3);
        EXPECT_STREQ(stage_.name.c_str(), "Old");
        EXPECT_EQ(stage_.release_mode, !c.release_mode);
        EXPECT_EQ(stage_.fog.enabled, c.fog);
        EXPECT_EQ(stage_.ambient_light[0], 0.5f);
        EXPECT_EQ(stage_.puid_manager.GetNextPUID(PUID_RANGE_PERMANENT), 9u);
        ASSERT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 1);
        SOMarker* marker = static_cast<SOMarker*>(stage_.GetStageObjectOfType(SO_TYPE_MARKER, 0));
        EXPECT_EQ(marker->puid, 4u);
        EXPECT_STREQ(marker->marker_type.c_str(), c.marker_type ? "door" : "");
        EXPECT_FLOAT_EQ(marker->transform.position[0], 90.0f);
        EXPECT_TRUE(ConsoleTexts().empty());
    }
}

TEST_F(StageFormsTest, SizesNoStageCanHaveAreRefused) {
    struct Case {
        int width, height;
    } cases[] = {{0, 4}, {-3, 4}, {100000, 4}, {4096, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ClearConsole();
        Bytes info;
        info.Str("format_version").Str("1.12").Str("creator_program").Str("").Str("creator_version").Str("");
        info.Str("release_mode").U8(1).Str("cells_width").I32(c.width).Str("cells_height").I32(c.height);
        dr_buffer_t* image = Container(info.Raw(Info("1.12", true, true).data.substr(0, 0)).data, Bytes().I32(0).data);
        StageDefinition definition(&stage_);
        EXPECT_FALSE(definition.LoadFromContainerBuffer(image, "big.stage"));
        DR_ReleaseBuffer(image);
        EXPECT_EQ(stage_.width, 5);
        EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{"Invalid stage source buffer. No INFO segment or invalid contents."});
        ClearConsole();
        const std::string xml = "<?xml version=\"1.0\"?>\n<root><array id=\"INFO\"><node id=\"cells_width\" value=\"" +
                                std::to_string(c.width) + "\" /><node id=\"cells_height\" value=\"" +
                                std::to_string(c.height) + "\" /></array></root>\n";
        StageDefinition from_text(&stage_);
        EXPECT_FALSE(from_text.LoadFromXmlMemory(xml.data(), xml.size(), "big.xml"));
        EXPECT_EQ(stage_.width, 5);
        EXPECT_EQ(ConsoleTexts(), std::vector<std::string>{"Invalid stage source database."});
    }
}

TEST_F(StageFormsTest, BrokenRecordsStopTheReadingAndKeepWhatCameBefore) {
    const std::string info = Info("1.12", true, true).data;
    const Bytes actor_bad_index = Bytes()
                                      .U8(234)
                                      .U8(SO_TYPE_ACTOR)
                                      .U8(1)
                                      .Str("")
                                      .I32(6)
                                      .I32(0)
                                      .Str("")
                                      .F32(0)
                                      .F32(0)
                                      .F32(0)
                                      .F32(0)
                                      .F32(0)
                                      .F32(0)
                                      .F32(1)
                                      .Str("")
                                      .U16(5)
                                      .U8(0)
                                      .U16(0);
    struct Case {
        std::string name;
        std::string objects;
        std::string manifest;
        int markers;
        bool warned;
    } cases[] = {
        {"bad marker byte", Bytes().I32(2).Raw(MarkerRecord(4, true).data).Raw(MarkerRecord(5, true, 0x00).data).data, "", 1,
         true},
        {"bad manifest index", Bytes().I32(2).Raw(MarkerRecord(4, true).data).Raw(actor_bad_index.data).data, kEmptyManifest, 1,
         true},
        {"huge count", Bytes().I32(0x7FFFFFFF).Raw(MarkerRecord(4, true).data).data, "", 1, false},
        {"negative count", Bytes().I32(0x80000000).Raw(MarkerRecord(4, true).data).data, "", 0, false},
        {"record cut short", Bytes().I32(2).Raw(MarkerRecord(4, true).data).Raw(MarkerRecord(5, true).data.substr(0, 30)).data,
         "", 1, true},
        {"not a number", Bytes().I32(2).Raw(MarkerRecord(4, true).data).Raw(MarkerRecord(5, true, 234, NAN).data).data, "",
         1, true},
        {"record of another type than its manifest entry", Bytes().I32(1).Raw(MarkerRecord(4, true).data).data,
         kEmptyManifest.substr(0, kEmptyManifest.size() - 1) + Bytes().U8(SO_TYPE_LIGHT).I32(1).I32(4).U8(0).data, 0, true},
        {"unknown type", Bytes().I32(2).Raw(MarkerRecord(4, true).data).U8(234).U8(9).U8(0).Str("").I32(8).Raw(std::string(60, '\0')).data,
         "", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearConsole();
        dr_buffer_t* image = Container(info, c.objects, c.manifest);
        StageDefinition definition(&stage_);
        EXPECT_TRUE(definition.LoadFromContainerBuffer(image, "b.stage"));
        DR_ReleaseBuffer(image);
        EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), c.markers);
        EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_ACTOR), 0);
        EXPECT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_LIGHT), 0);
        const std::vector<std::string> texts = ConsoleTexts();
        const bool warned = std::find(texts.begin(), texts.end(), "Error in STAGE_OBJECTS segment.") != texts.end();
        EXPECT_EQ(warned, c.warned);
    }
}

TEST_F(StageFormsTest, EveryTruncationOfTheObjectsFailsCleanlyAndReturnsItsObjects) {
    Populate(stage_);
    dr_buffer_t* image = StageContainerWriter(&stage_).BuildContainer(nullptr);
    BinaryContainer whole;
    ASSERT_TRUE(whole.LoadFromBuffer(image, 0));
    const BinaryContainerSegment* objects = whole.FindSegment("STAGE_OBJECTS");
    const BinaryContainerSegment* info = whole.FindSegment("INFO");
    const BinaryContainerSegment* manifest = whole.FindSegment("MANIFEST");
    const BinaryContainerSegment* cells = whole.FindSegment("CELLS");
    stage_.Free();
    int free_counts[8];
    for (int type = 1; type <= 7; type++) free_counts[type] = allocator_->GetFreeCount(type);
    for (int32_t size = 0; size <= objects->data_size; size += 7) {
        for (int segment = 0; segment < 2; segment++) {
            BinaryContainer cut;
            cut.AddSegment("INFO", info->data, info->data_size, false);
            cut.AddSegment("MANIFEST", manifest->data, segment == 0 ? manifest->data_size : size % manifest->data_size, false);
            cut.AddSegment("STAGE_OBJECTS", objects->data, segment == 0 ? size : objects->data_size, false);
            cut.AddSegment("CELLS", cells->data, segment == 1 ? cells->data_size : size % cells->data_size, false);
            dr_buffer_t* broken = cut.SaveToBuffer(false);
            StageDefinition definition(&stage_);
            definition.LoadFromContainerBuffer(broken, "t.stage");
            DR_ReleaseBuffer(broken);
            EXPECT_LE(stage_.GetNumStageObjects(), 8);
            stage_.Free();
            for (int type = 1; type <= 7; type++) ASSERT_EQ(allocator_->GetFreeCount(type), free_counts[type]) << size;
        }
    }
    DR_ReleaseBuffer(image);
}

TEST_F(StageFormsTest, AnObjectSetIsReadAsAnEightByEightSource) {
    StageObject* marker = Create(stage_, SO_TYPE_MARKER, 90, 30);
    Array<StageObject*> set;
    set.Add(marker);
    dr_buffer_t* image = StageContainerWriter(&stage_).BuildObjectsContainer(set);
    BinaryContainer container;
    ASSERT_TRUE(container.LoadFromBuffer(image, 0));
    EXPECT_EQ(container.GetSegmentCount(), 1);
    stage_.Initialize(20, 20, false, 2);
    StageDefinition definition(&stage_);
    ASSERT_TRUE(definition.ReadContainerContent(&container, 120.0f, 60.0f, 0.0f));
    DR_ReleaseBuffer(image);
    ASSERT_EQ(definition.GetCreatedObjects().Count(), 1);
    EXPECT_FLOAT_EQ(definition.GetCreatedObjects()[0]->transform.position[0], 210.0f);
    EXPECT_EQ(definition.version_read[1], 12);
    // A centred placement needs the size, which an object set does not give.
    StageDefinition centred(&stage_);
    EXPECT_FALSE(centred.ReadContainerContentCentred(&container, false, 0.0f, 0.0f, 0.0f));
}

TEST_F(StageFormsTest, AChunkIsWrittenRelativeToItsOriginAndReadBackIntoIt) {
    stage_.Initialize(40, 40, true, 2);
    StageObject* marker = Create(stage_, SO_TYPE_MARKER, 1500, 30);
    marker->SetGlobal(false, true);
    marker->SetId("gate");
    const uint32_t puid = marker->puid;
    StageChunk* chunk = stage_.GetChunk(1);
    ASSERT_EQ(marker->chunk_index, 1);
    dr_buffer_t* image = StageContainerWriter(&stage_).BuildContainer(chunk);
    BinaryContainer container;
    ASSERT_TRUE(container.LoadFromBuffer(image, 0));
    const BinaryContainerSegment* objects = container.FindSegment("STAGE_OBJECTS");
    float stored_x = 0;
    memcpy(&stored_x, objects->data + 4 + 3 + 5 + 4 + 4 + 1, 4);
    EXPECT_EQ(stored_x, 300.0f);
    stage_.Initialize(40, 40, true, 2);
    StageDefinition definition(&stage_);
    ASSERT_TRUE(definition.LoadChunkFromContainer(&container, stage_.GetChunk(1)));
    DR_ReleaseBuffer(image);
    StageObject* copy = stage_.GetStageObjectById("gate");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->puid, puid);
    EXPECT_FALSE(copy->IsGlobal());
    EXPECT_EQ(copy->chunk_index, 1);
    EXPECT_FLOAT_EQ(copy->transform.position[0], 1500.0f);
}

TEST_F(StageFormsTest, AChunkOfAnotherSizeIsNotRead) {
    stage_.Initialize(40, 40, true, 2);
    StageObject* marker = Create(stage_, SO_TYPE_MARKER, 90, 30);
    Array<StageObject*> set;
    set.Add(marker);
    StageContainerWriter writer(&stage_);
    dr_buffer_t* image = writer.BuildObjectsContainer(set);
    BinaryContainer container;
    ASSERT_TRUE(container.LoadFromBuffer(image, 0));
    StageDefinition definition(&stage_);
    // An object set counts as 8 x 8 cells; the chunks here are 20 x 20.
    EXPECT_FALSE(definition.LoadChunkFromContainer(&container, stage_.GetChunk(1)));
    EXPECT_EQ(definition.GetCreatedCount(), 0);
    DR_ReleaseBuffer(image);
}

}  // namespace
}  // namespace stage_forms_test
