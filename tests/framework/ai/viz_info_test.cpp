// Attack visualisation records: reading viz-infos.xml, the default record and lookups.
#include "engine/data/key_value_store.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/render/particle_effect_manager.h"
#include "tests/framework/actors/actor_test_services.h"

namespace actor_test {

class VizInfoTest : public ActorTest {
protected:
    void TearDown() override {
        VizInfo::Clear();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        ParticleEffectManager::Clear();
        ActorTest::TearDown();
    }
};

TEST_F(VizInfoTest, AMissingFileLeavesOnlyTheStartDefault) {
    VizInfo::LoadVizInfos();
    EXPECT_EQ(VizInfo::GetCount(), 0);
    VizInfo* fallback = VizInfo::GetVizInfo("melee");
    EXPECT_EQ(fallback, VizInfo::GetDefault());
    EXPECT_EQ(fallback->opacity, 0.5f);
    EXPECT_EQ(fallback->area_opacity, 0.5f);
    EXPECT_EQ(fallback->color[3], 1.0f);
    EXPECT_EQ(fallback->has_color, 0);
}

TEST_F(VizInfoTest, RecordsReadTheirAttributesAndAreFoundByExactName) {
    File("viz-infos.xml",
         "<root><array id=\"a\">"
         "<node id=\"swipe\" speed_multipliers=\"1,1.5,2\" shake_strengths=\"3\" stroke_thickness=\"2\""
         " color=\"1,0.5\" dashed=\"TRUE\"/>"
         "<node id=\"DEFAULT\" opacity=\"0.7\" area_fx=\"effects/area.xml\"/>"
         "<node id=\"slam\" opacity=\"0.9\" dashed=\"yes\" area_opacity=\"0.1\"/>"
         "<node id=\"swipe\" opacity=\"0.3\"/>"
         "</array></root>");
    VizInfo::LoadVizInfos();
    EXPECT_EQ(VizInfo::GetCount(), 3);  // DEFAULT is not in the list

    const VizInfo* swipe = VizInfo::GetVizInfo("swipe");
    ASSERT_EQ(swipe->shake_strengths.Count(), 3);
    EXPECT_EQ(swipe->shake_strengths[0], 3.0f);
    EXPECT_EQ(swipe->shake_strengths[2], 0.0f);
    EXPECT_EQ(swipe->speed_multipliers[1], 1.5f);
    EXPECT_EQ(swipe->opacity, 0.0f);  // absent: 0, not the default record's
    EXPECT_EQ(swipe->area_opacity, 0.5f);
    EXPECT_EQ(swipe->color[1], 0.5f);
    EXPECT_EQ(swipe->color[2], 1.0f);  // a missing part is 1
    EXPECT_EQ(swipe->has_color, 1);
    EXPECT_EQ(swipe->dashed, 1);

    const VizInfo* slam = VizInfo::GetVizInfo("slam");
    EXPECT_EQ(slam->dashed, 0);
    EXPECT_EQ(slam->area_opacity, 0.1f);

    const struct {
        const char* name;
        const VizInfo* expected;
    } lookups[] = {{"DEFAULT", VizInfo::GetDefault()}, {nullptr, VizInfo::GetDefault()},
                   {"Swipe", VizInfo::GetDefault()}, {"swipe", swipe}};
    for (const auto& l : lookups) EXPECT_EQ(VizInfo::GetVizInfo(l.name), l.expected) << (l.name ? l.name : "null");
    EXPECT_EQ(VizInfo::GetDefault()->opacity, 0.7f);
    ASSERT_NE(VizInfo::GetDefault()->area_effect, nullptr);
    EXPECT_STREQ(VizInfo::GetDefault()->area_effect->file_name.c_str(), "effects/area.xml");

    // The editor is offered every name once; the repeated one is reported by the store.
    const KeyValueTemplate* names = ScreenKeyValueStoreEditor::FindRegisteredTemplate("attack_viz_info");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->values.GetCount(), 3);
    EXPECT_STREQ(names->values.GetKeyValueString("DEFAULT", ""), "DEFAULT");
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup).size(), 1u);
}

}  // namespace actor_test
