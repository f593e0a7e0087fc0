// A light's "off in the map image" switch: kept by the stage's XML form, and, while the stage
// renders its map image, the light pass leaves such a light out through the active delegate's
// IsLightActive; in every other pass it lights as ever.
#include <gtest/gtest.h>

#include <string>

#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/forms/stage_xml_writer.h"
#include "framework/stage/objects/so_light_map_flag.h"
#include "tests/framework/stage/stage_forms_test_support.h"

namespace stage_forms_test {
namespace {

std::string TextOf(const dr_buffer_t* buffer) {
    return std::string(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
}

// Two lamps side by side over the box; the second is off in the map image.
void AddLamps(Stage& stage, SOLight** lamps) {
    for (int i = 0; i < 2; i++) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_LIGHT;
        info.position[0] = 100.0f + 40.0f * i;
        info.position[1] = 100.0f;
        info.position[2] = -30.0f;
        lamps[i] = static_cast<SOLight*>(stage.CreateStageObject(info));
        ASSERT_NE(nullptr, lamps[i]);
        stage.FinishStageObjectCreation(lamps[i], true);
        lamps[i]->SetRadius(200.0f);
        lamps[i]->SetFlag(SO_FLAG_ENABLED, true);
    }
    lamps[1]->SetFlag(SO_FLAG_OFF_IN_MAP_IMAGE, true);
}

// The x of each lamp the light pass gathers for the box around both lamps.
std::string GatheredLamps(Stage& stage) {
    const float box[6] = {80.0f, 80.0f, -40.0f, 160.0f, 120.0f, 0.0f};
    StageLightingRecord record;
    stage.draw_counter++;  // the pass refills its cache once per draw
    stage.GatherLighting(&record, box, true, true, true);
    std::string lamps;
    for (int i = 0; i < record.compact_count; i++) {
        lamps += std::to_string(static_cast<int>(record.compact[i].position[0])) + " ";
    }
    return lamps;
}

TEST_F(StageFormsTest, ALightOffInTheMapImageIsLeftOutOnlyWhileTheMapImageRenders) {
    stage_.Initialize(8, 8, false, 2);
    SOLight* lamps[2] = {};
    ASSERT_NO_FATAL_FAILURE(AddLamps(stage_, lamps));
    const struct {
        bool rendering_map_image;
        const char* gathered;
    } cases[] = {{false, "100 140 "}, {true, "100 "}, {false, "100 140 "}};
    for (const auto& c : cases) {
        stage_.rendering_map_image = c.rendering_map_image;
        EXPECT_EQ(c.gathered, GatheredLamps(stage_)) << c.rendering_map_image;
    }
    stage_.rendering_map_image = false;
}

TEST_F(StageFormsTest, TheMapImageSwitchOfALightSurvivesTheXmlForm) {
    stage_.Initialize(8, 8, false, 2);
    SOLight* lamps[2] = {};
    ASSERT_NO_FATAL_FAILURE(AddLamps(stage_, lamps));
    // The XML form writes the switch on the one light that has it.
    dr_buffer_t* text = StageXmlWriter(&stage_).BuildXml();
    ASSERT_NE(nullptr, text);
    const std::string xml = TextOf(text);
    DR_ReleaseBuffer(text);
    const size_t first = xml.find("off_in_map_image=\"1\"");
    ASSERT_NE(std::string::npos, first) << xml;
    EXPECT_EQ(std::string::npos, xml.find("off_in_map_image", first + 1)) << xml;
    StageDefinition definition(&stage_);
    ASSERT_TRUE(definition.LoadFromXmlMemory(xml.data(), xml.size(), "stages/lamps.xml"));
    ASSERT_EQ(2, stage_.GetNumStageObjectsOfType(SO_TYPE_LIGHT));
    for (int i = 0; i < 2; i++) {
        const StageObject* lamp = stage_.GetStageObjectOfType(SO_TYPE_LIGHT, i);
        ASSERT_NE(nullptr, lamp);
        const bool far_lamp = lamp->transform.stage_position[0] > 120.0f;
        EXPECT_EQ(far_lamp, lamp->HasFlag(SO_FLAG_OFF_IN_MAP_IMAGE)) << lamp->transform.stage_position[0];
    }
    stage_.rendering_map_image = true;
    EXPECT_EQ("100 ", GatheredLamps(stage_)) << "read back from the XML form";
    stage_.rendering_map_image = false;
}

}  // namespace
}  // namespace stage_forms_test
