// Both stage forms: every kind written and read back, the XML form's defaults and escaping, the
// binary form's versions, and StageDefinition's entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "framework/stage/forms/stage_container_writer.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/forms/stage_xml_writer.h"
#include "tests/framework/stage/stage_forms_test_support.h"

namespace stage_forms_test {
namespace {

using test_support::MessageKind;

std::string TextOf(const dr_buffer_t* buffer) {
    return std::string(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
}

TEST_F(StageFormsTest, TheBinaryFormKeepsEveryKind) {
    Populate(stage_);
    std::map<std::string, uint32_t> puids;
    for (StageObject* object : stage_.GetAllStageObjects()) {
        if (object->IsSaved()) puids[object->GetId()] = object->puid;
    }
    const uint32_t next_puid = stage_.puid_manager.GetNextPUID(PUID_RANGE_PERMANENT);
    dr_buffer_t* image = StageContainerWriter(&stage_).BuildContainer(nullptr);
    ASSERT_NE(image, nullptr);
    StageDefinition definition(&stage_);
    EXPECT_TRUE(definition.LoadFromContainerBuffer(image, "stages/crypt.stage"));
    DR_ReleaseBuffer(image);
    ExpectPopulated(stage_, 1e-5f);
    EXPECT_STREQ(stage_.filename.c_str(), "stages/crypt.stage");
    // The binary form carries no orthographic width: it follows the height and aspect.
    EXPECT_FLOAT_EQ(static_cast<SOCamera*>(stage_.GetStageObjectById("overview"))->ortho_width, 450.0f);
    // Every object keeps its id as stored; the counter is the file's.
    EXPECT_EQ(puids.size(), 7u);
    for (const auto& stored : puids) {
        StageObject* copy = stage_.GetStageObjectById(stored.first.c_str());
        ASSERT_NE(copy, nullptr) << stored.first;
        EXPECT_EQ(copy->puid, stored.second) << stored.first;
    }
    EXPECT_EQ(stage_.puid_manager.GetNextPUID(PUID_RANGE_PERMANENT), next_puid);
}

TEST_F(StageFormsTest, TheXmlFormKeepsEveryKind) {
    Populate(stage_);
    dr_buffer_t* text = StageXmlWriter(&stage_).BuildXml();
    ASSERT_NE(text, nullptr);
    StageDefinition definition(&stage_);
    EXPECT_TRUE(definition.LoadFromXmlMemory(text, "stages/crypt.xml"));
    const std::string xml = TextOf(text);
    DR_ReleaseBuffer(text);
    ExpectPopulated(stage_, 0.01f);
    EXPECT_NE(xml.find("view_width=\"450\" view_height=\"300\""), std::string::npos) << xml;
    // Two layers: the stage's own ("&lt;") under the XML one ("&amp;", "&quot;"); no raw angle
    // bracket or quote inside any value, marker scripts included.
    EXPECT_NE(xml.find("value=\"Crypt &quot;&amp;lt;deep&amp;gt;&quot;\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("if (a &amp;lt; b &amp;amp;&amp;amp; c &amp;gt; "),
              std::string::npos)
        << xml;
    EXPECT_EQ(xml.find("<deep>"), std::string::npos);
}

TEST_F(StageFormsTest, TextsWithMarkupCharactersSurviveTheXmlForm) {
    const char* const texts[] = {"a\"b",   "<script>", "x > y",       "R&D",   "&lt;", "&amp;",
                                 "&apos;", "&gt;&lt;", "back\\slash", "a\\nb", "two\nlines", "tab\there",
                                 "![CDATA[x]]"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        stage_.Initialize(4, 4, false, 2);
        SOMarker* marker = static_cast<SOMarker*>(Create(stage_, SO_TYPE_MARKER, 30, 30));
        marker->SetId(text);
        marker->tags.AddTags(text);
        marker->SetScriptFile(text);
        marker->enter_script.Assign(text);
        marker->leave_script.Assign(text);
        stage_.name.Assign(text);
        stage_.SetStageScript(text);
        dr_buffer_t* xml = StageXmlWriter(&stage_).BuildXml();
        ASSERT_NE(xml, nullptr);
        const std::string written = TextOf(xml);
        StageDefinition definition(&stage_);
        EXPECT_TRUE(definition.LoadFromXmlMemory(xml, "t.xml"));
        DR_ReleaseBuffer(xml);
        EXPECT_STREQ(stage_.name.c_str(), text);
        EXPECT_STREQ(stage_.stage_script.GetScriptFile(), text);
        ASSERT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 1);
        SOMarker* copy = static_cast<SOMarker*>(stage_.GetStageObjectOfType(SO_TYPE_MARKER, 0));
        EXPECT_STREQ(copy->GetId(), text);
        EXPECT_STREQ(copy->tags.ToString().c_str(), text);
        EXPECT_STREQ(copy->script_file.c_str(), text);
        EXPECT_STREQ(copy->enter_script.c_str(), text);
        EXPECT_STREQ(copy->leave_script.c_str(), text);
        // Between the quotes of a value there is never a raw '<', '>' or '"'.
        const size_t body = written.find("<root>");
        ASSERT_NE(body, std::string::npos);
        for (size_t at = written.find("=\"", body); at != std::string::npos; at = written.find("=\"", at)) {
            const size_t end = written.find('"', at + 2);
            ASSERT_NE(end, std::string::npos);
            const std::string value = written.substr(at + 2, end - at - 2);
            EXPECT_EQ(value.find_first_of("<>"), std::string::npos) << value;
            at = end + 1;
        }
    }
}

TEST_F(StageFormsTest, OlderXmlTextsWithOneLayerOfEscapingRead) {
    // Files from the older writer hold the texts with one layer only.
    const char* const xml =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
        " <node id=\"name\" value=\"A &lt;b&gt; &amp;amp; c\" />\n"
        " <node id=\"script\" value=\"x &gt; 1\" />\n</array>\n"
        "<array id=\"MARKER\">\n <node id=\"m&lt;1&gt;\" puid=\"5\" x=\"30\" y=\"30\" script=\"&lt;s&gt;\" "
        "script_to_run_on_actor_enter=\"say &quot;a&lt;b&gt;&quot;\" "
        "script_to_run_on_actor_leave=\"if (a &lt; b &amp;&amp; c &gt; d) y();\" />\n</array>\n</root>\n";
    StageDefinition definition(&stage_);
    EXPECT_TRUE(definition.LoadFromXmlMemory(xml, strlen(xml), "old.xml"));
    EXPECT_STREQ(stage_.name.c_str(), "A <b> & c");
    EXPECT_STREQ(stage_.stage_script.GetScriptFile(), "x > 1");
    ASSERT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_MARKER), 1);
    SOMarker* marker = static_cast<SOMarker*>(stage_.GetStageObjectOfType(SO_TYPE_MARKER, 0));
    EXPECT_STREQ(marker->GetId(), "m<1>");
    EXPECT_STREQ(marker->script_file.c_str(), "<s>");
    EXPECT_STREQ(marker->enter_script.c_str(), "say \"a<b>\"");
    EXPECT_STREQ(marker->leave_script.c_str(), "if (a < b && c > d) y();");
}

TEST_F(StageFormsTest, XmlDefaults) {
    struct Case {
        const char* info;
        const char* objects;
        bool fog_enabled;
        float range_start, range_end;
        int width, height;
        bool multichunk;
    } cases[] = {
        {"", "", false, 100, 5000, 16, 16, false},
        {"<node id=\"fog\" />", "", false, 100, 10000, 16, 16, false},
        {"<node id=\"fog\" enabled=\"1\" color=\"0.5\" range_start=\"7\" />", "", true, 7, 10000, 16, 16, false},
        {"<node id=\"cells_width\" value=\"40\" /><node id=\"cells_height\" value=\"20\" />"
         "<node id=\"one_chunk_width_in_cells\" value=\"20\" />",
         "", false, 100, 5000, 40, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        const std::string xml = std::string("<?xml version=\"1.0\"?>\n<root><array id=\"INFO\">") + c.info +
                                "</array>" + c.objects + "</root>\n";
        StageDefinition definition(&stage_);
        EXPECT_TRUE(definition.LoadFromXmlMemory(xml.data(), xml.size(), "d.xml"));
        EXPECT_EQ(stage_.fog.enabled, c.fog_enabled);
        EXPECT_EQ(stage_.fog.range_start, c.range_start);
        EXPECT_EQ(stage_.fog.range_end, c.range_end);
        EXPECT_EQ(stage_.width, c.width);
        EXPECT_EQ(stage_.height, c.height);
        EXPECT_EQ(stage_.IsMultichunk(), c.multichunk);
        EXPECT_TRUE(stage_.release_mode);
    }
}

TEST_F(StageFormsTest, XmlLeavesOutDefaultsAndWritesDegrees) {
    stage_.Initialize(4, 4, false, 2);
    StageFog fog;
    fog.color[0] = fog.color[1] = fog.color[2] = fog.color[3] = 1.0f;
    fog.range_start = 100.0f;
    fog.range_end = 5000.0f;
    stage_.SetFog(fog);
    StageObject* light = Create(stage_, SO_TYPE_LIGHT, 10, 20, 0.0000005f);
    light->transform.angles[2] = 0.5f;
    GroundTileType* stone = GroundTileType::Find("stone") ? GroundTileType::Find("stone") : GroundTileType::Create("stone");
    stage_.GetCell(1, 1)->tile_type = stone;
    SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(Create(stage_, SO_TYPE_PARTICLE_EMITTER, 5, 5));
    emitter->number_of_times_to_emit = -1;
    dr_buffer_t* text = StageXmlWriter(&stage_).BuildXml();
    const std::string xml = TextOf(text);
    DR_ReleaseBuffer(text);
    EXPECT_NE(xml.find("x=\"10.000\" y=\"20.000\" angle_z=\"28.65\" "), std::string::npos) << xml;
    EXPECT_EQ(xml.find(" z=\""), std::string::npos) << xml;
    EXPECT_NE(xml.find(" <node x=\"1\" y=\"1\" type=\"stone\" />"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("vi="), std::string::npos);
    EXPECT_EQ(xml.find("number_of_times_to_emit"), std::string::npos);
    EXPECT_EQ(xml.find("release_mode"), std::string::npos);
    EXPECT_EQ(xml.find("<node id=\"fog\""), std::string::npos);
    EXPECT_EQ(xml.find("one_chunk"), std::string::npos);
    StageDefinition definition(&stage_);
    ASSERT_TRUE(definition.LoadFromXmlMemory(xml.data(), xml.size(), "t.xml"));
    EXPECT_EQ(stage_.GetCell(1, 1)->tile_type, stone);
    EXPECT_TRUE(stage_.GetCell(1, 1)->flat);
    EXPECT_EQ(stage_.GetCell(1, 1)->GetCentreHeight(), 0.0f);
    StageObject* copy = stage_.GetStageObjectOfType(SO_TYPE_LIGHT, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->transform.angles[2], 0.5f, 0.001f);
}

TEST_F(StageFormsTest, XmlNodeValuesAreClampedAndReadByTheirRules) {
    DecalType::Find("leaf") ? void() : void(DecalType::Create("leaf"));
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<root><array id=\"INFO\"></array>"
        "<array id=\"LIGHT\"><node puid=\"3\" color_r=\"2\" color_b=\"-1\" /></array>"
        "<array id=\"MARKER\"><node puid=\"4\" radius=\"99\" /></array>"
        "<array id=\"DECAL\"><node puid=\"5\" type=\"leaf\" sort_layer=\"7\" normal=\"0,0,1\" />"
        "<node puid=\"6\" type=\"leaf\" sort_layer=\"-3\" blend_mode=\"GLOW\" /></array>"
        "<array id=\"GROUND_DECAL\"><node puid=\"7\" type=\"leaf\" /></array>"
        "<array id=\"CAMERA\"><node puid=\"8\" projection=\"orthogonal\" />"
        "<node puid=\"10\" projection=\"ORTHOGONAL\" view_width=\"600\" view_height=\"300\" />"
        "<node puid=\"12\" angle_z=\"90\" /></array>"
        "<array id=\"SOUND_SOURCE\"><node puid=\"0\" /></array>"
        "</root>\n";
    StageDefinition definition(&stage_);
    ASSERT_TRUE(definition.LoadFromXmlMemory(xml.data(), xml.size(), "t.xml"));
    SOLight* light = static_cast<SOLight*>(stage_.GetStageObjectByPUID(3));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->color[0], 1.0f);
    EXPECT_EQ(light->color[2], 0.0f);
    SOMarker* marker = static_cast<SOMarker*>(stage_.GetStageObjectByPUID(4));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->collider.radius, MarkerCollider().radius);
    EXPECT_EQ(marker->transform.position[0], 200.0f);
    ASSERT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_DECAL), 2);
    SODecal* decal = static_cast<SODecal*>(stage_.GetStageObjectByPUID(5));
    EXPECT_EQ(decal->sort_layer, 2);
    EXPECT_EQ(decal->normal[0], 1.0f);  // no parent: the normal is ignored
    EXPECT_EQ(static_cast<SODecal*>(stage_.GetStageObjectByPUID(6))->sort_layer, 0);
    EXPECT_EQ(static_cast<SODecal*>(stage_.GetStageObjectByPUID(6))->blend_mode, 1);
    EXPECT_EQ(test_support::CountTexts(
                  "DR_BlendModeFromString: unknown blend mode 'GLOW'. Blend modes: "
                  "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD"),
              1);
    EXPECT_EQ(static_cast<SOCamera*>(stage_.GetStageObjectByPUID(8))->projection_type, CAMERA_PROJECTION_PERSPECTIVE);
    SOCamera* ortho = static_cast<SOCamera*>(stage_.GetStageObjectByPUID(10));
    ASSERT_NE(ortho, nullptr);
    EXPECT_FLOAT_EQ(ortho->ortho_width, 600.0f);
    EXPECT_FLOAT_EQ(ortho->aspect, 2.0f);
    // A turned camera keeps its stored direction: it looks along +y, not the default +x.
    SOCamera* turned = static_cast<SOCamera*>(stage_.GetStageObjectByPUID(12));
    ASSERT_NE(turned, nullptr);
    turned->UpdateView();
    const vec3_t looks = turned->GetForwardAxis();
    EXPECT_NEAR(looks.x, 0.0f, 1e-4f);
    EXPECT_NEAR(looks.y, 1.0f, 1e-4f);
    // A missing or zero id gets a new one past the largest read.
    ASSERT_EQ(stage_.GetNumStageObjectsOfType(SO_TYPE_SOUND_SOURCE), 1);
    EXPECT_EQ(stage_.GetStageObjectOfType(SO_TYPE_SOUND_SOURCE, 0)->puid, 13u);
}

TEST_F(StageFormsTest, LoadReadsFilesByExtensionAndAMissingFileGivesAnEmptyStage) {
    Populate(stage_);
    StageContainerWriter(&stage_).SaveContainer("mem://crypt.stage");
    StageXmlWriter(&stage_).SaveXml("mem://crypt.xml");
    for (const char* path : {"mem://crypt.stage", "mem://crypt.xml"}) {
        SCOPED_TRACE(path);
        StageDefinition definition(&stage_);
        EXPECT_TRUE(definition.Load(path));
        ExpectPopulated(stage_, 0.01f);
        EXPECT_STREQ(stage_.filename.c_str(), path);
    }
    test_support::ClearMessages();
    StageDefinition definition(&stage_);
    EXPECT_FALSE(definition.Load("mem://missing.stage"));
    EXPECT_EQ(test_support::LeveledTexts(MessageKind::kPopup),
              std::vector<std::string>{"1 StageDefinition::Load - file 'mem://missing.stage' not found."});
    EXPECT_EQ(stage_.width, 8);
    EXPECT_EQ(stage_.height, 8);
    EXPECT_EQ(stage_.GetNumStageObjects(), 1);  // the base camera
}

TEST_F(StageFormsTest, ReadStageInfoGivesTheHeaderWithoutLoading) {
    Populate(stage_);
    StageContainerWriter(&stage_).SaveContainer("mem://crypt.stage");
    StageXmlWriter(&stage_).SaveXml("mem://crypt.xml");
    for (const char* path : {"mem://crypt.stage", "mem://crypt.xml"}) {
        SCOPED_TRACE(path);
        StageFileInfo info;
        StageDefinition::ReadStageInfo(path, &info);
        EXPECT_EQ(info.width, 8);
        EXPECT_EQ(info.height, 6);
        EXPECT_STREQ(info.name.c_str(), "Crypt \"<deep>\"");
        EXPECT_FALSE(info.release_mode);
        EXPECT_EQ(info.key_values.GetKeyValueInteger("depth", 0), 3);
        EXPECT_EQ(info.bounds_max[0], 480.0f);
        EXPECT_EQ(info.bounds_min[2], -120.0f);
    }
    StageFileInfo missing;
    StageDefinition::ReadStageInfo("mem://none.stage", &missing);
    EXPECT_EQ(missing.width, 0);
    EXPECT_TRUE(missing.release_mode);
}

TEST_F(StageFormsTest, PastingTwiceNumbersTheSecondCopyAfterTheFirst) {
    StageObject* parent = Create(stage_, SO_TYPE_MARKER, 30, 30);
    StageObject* child = Create(stage_, SO_TYPE_LIGHT, 5, 5);
    child->SetParent(parent, false);
    child->key_values.SetKeyValueStageObjectReference("target", parent)->flags |= KEY_VALUE_FLAG_PERSISTENT;
    child->key_values.SetKeyValueStageObjectReference("gone", nullptr)->flags |= KEY_VALUE_FLAG_PERSISTENT;
    static_cast<KeyValueStageObjectReference*>(child->key_values.FindKeyValue("gone"))->handle.puid = 999;
    dr_buffer_t* image = StageContainerWriter(&stage_).BuildContainer(nullptr);
    BinaryContainer container;
    ASSERT_TRUE(container.LoadFromBuffer(image, 0));
    stage_.Initialize(20, 20, false, 2);
    Array<StageObject*> copies[2];
    for (int copy = 0; copy < 2; copy++) {
        StageDefinition definition(&stage_);
        definition.renumber_puids = true;
        ASSERT_TRUE(definition.ReadContainerContent(&container, 60.0f * 10 * copy, 0.0f, 0.0f));
        copies[copy] = definition.GetCreatedObjects();
        ASSERT_EQ(copies[copy].Count(), 2);
    }
    DR_ReleaseBuffer(image);
    for (int copy = 0; copy < 2; copy++) {
        StageObject* marker = copies[copy][0]->type == SO_TYPE_MARKER ? copies[copy][0] : copies[copy][1];
        StageObject* light = copies[copy][0]->type == SO_TYPE_LIGHT ? copies[copy][0] : copies[copy][1];
        EXPECT_EQ(light->parent, marker);
        EXPECT_EQ(light->key_values.GetKeyValueStageObject("target", nullptr), marker);
        EXPECT_EQ(light->key_values.GetKeyValueStageObject("gone", nullptr), nullptr);
        EXPECT_FLOAT_EQ(marker->transform.position[0], 30.0f + 600.0f * copy);
    }
    EXPECT_EQ(copies[0][0]->puid, 1u);
    EXPECT_EQ(copies[0][1]->puid, 2u);
    EXPECT_EQ(copies[1][0]->puid, 3u);
    EXPECT_EQ(copies[1][1]->puid, 4u);
}

TEST_F(StageFormsTest, ARotatedPasteCoversTheTurnedArea) {
    stage_.Initialize(4, 2, false, 2);
    GroundTileType* stone = GroundTileType::Find("stone") ? GroundTileType::Find("stone") : GroundTileType::Create("stone");
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 4; x++) stage_.GetCell(x, y)->tile_type = stone;
    }
    dr_buffer_t* image = StageContainerWriter(&stage_).BuildContainer(nullptr);
    BinaryContainer container;
    ASSERT_TRUE(container.LoadFromBuffer(image, 0));
    stage_.Initialize(6, 6, false, 2);
    StageDefinition definition(&stage_);
    ASSERT_TRUE(definition.ReadContainerContent(&container, 0.0f, 0.0f, 1.5707964f));
    DR_ReleaseBuffer(image);
    for (int y = 0; y < 6; y++) {
        for (int x = 0; x < 6; x++) {
            EXPECT_EQ(stage_.GetCell(x, y)->tile_type != nullptr, x < 2 && y < 4) << x << "," << y;
        }
    }
}

TEST_F(StageFormsTest, CreatedObjectsLeaveOutThoseThatWentBackToTheirPools) {
    Create(stage_, SO_TYPE_MARKER, 30, 30);
    Create(stage_, SO_TYPE_LIGHT, 60, 60);
    dr_buffer_t* image = StageContainerWriter(&stage_).BuildContainer(nullptr);
    StageDefinition definition(&stage_);
    ASSERT_TRUE(definition.LoadFromContainerBuffer(image, "a.stage"));
    DR_ReleaseBuffer(image);
    Array<StageObject*> objects = definition.GetCreatedObjects();
    ASSERT_EQ(objects.Count(), 2);
    EXPECT_EQ(definition.GetCreatedObjectHandles().Count(), 2);
    stage_.DeleteStageObject(objects[0]);
    EXPECT_EQ(definition.GetCreatedObjects().Count(), 1);
    Array<StageObjectHandle> handles = definition.GetCreatedObjectHandles();
    ASSERT_EQ(handles.Count(), 1);
    EXPECT_EQ(handles[0].Get(), objects[1]);
}

TEST_F(StageFormsTest, DiscardObjectReturnsTheObjectAndItsChildren) {
    StageObject* parent = Create(stage_, SO_TYPE_MARKER, 30, 30);
    StageObject* child = Create(stage_, SO_TYPE_LIGHT, 5, 5);
    StageObject* grandchild = Create(stage_, SO_TYPE_LIGHT, 5, 5);
    child->SetParent(parent, false);
    grandchild->SetParent(child, false);
    stage_.UnregisterStageObject(parent);
    stage_.UnregisterStageObject(child);
    stage_.UnregisterStageObject(grandchild);
    const int free_lights = allocator_->GetFreeCount(SO_TYPE_LIGHT);
    StageDefinition definition(&stage_);
    definition.DiscardObject(parent);
    EXPECT_EQ(parent->serial, 0u);
    EXPECT_EQ(child->serial, 0u);
    EXPECT_EQ(grandchild->serial, 0u);
    EXPECT_EQ(allocator_->GetFreeCount(SO_TYPE_LIGHT), free_lights + 2);
}

TEST_F(StageFormsTest, AChildStoredBeforeItsParentGetsItsParent) {
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<root><array id=\"INFO\"></array>"
        "<array id=\"MARKER\"><node puid=\"2\" parent=\"1\" x=\"5\" y=\"5\" /><node puid=\"1\" x=\"60\" y=\"60\" /></array>"
        "</root>\n";
    StageDefinition definition(&stage_);
    ASSERT_TRUE(definition.LoadFromXmlMemory(xml.data(), xml.size(), "t.xml"));
    StageObject* child = stage_.GetStageObjectByPUID(2);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, stage_.GetStageObjectByPUID(1));
    EXPECT_FLOAT_EQ(child->transform.stage_position[0], 65.0f);
}

TEST_F(StageFormsTest, ResizeMovesTheObjectsAndCellsByTheOffset) {
    GroundTileType* stone = GroundTileType::Find("stone") ? GroundTileType::Find("stone") : GroundTileType::Create("stone");
    stage_.GetCell(1, 1)->tile_type = stone;
    StageObject* marker = Create(stage_, SO_TYPE_MARKER, 90, 90);
    marker->SetId("m");
    const uint32_t puid = marker->puid;
    stage_.Resize(2, 1, 12, 10);
    StageObject* moved = stage_.GetStageObjectById("m");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->puid, puid);
    EXPECT_FLOAT_EQ(moved->transform.position[0], 90.0f + 120.0f);
    EXPECT_FLOAT_EQ(moved->transform.position[1], 90.0f + 60.0f);
    EXPECT_EQ(stage_.GetCell(3, 2)->tile_type, stone);
    EXPECT_EQ(stage_.GetCell(1, 1)->tile_type, nullptr);
}

}  // namespace
}  // namespace stage_forms_test
