// Stage files keep an actor's own interactions (not those it took from its type) in both
// forms, awkward texts and scripts included.
#include <cstring>
#include <string>

#include "framework/actors/actor_interaction.h"
#include "framework/stage/forms/stage_container_writer.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/forms/stage_xml_writer.h"
#include "tests/framework/stage/stage_forms_test_support.h"

namespace stage_forms_test {
namespace {

// Gives the populated stage's rat one interaction of its own and one as if from its type.
void AddInteractions(Stage& stage) {
    SOActor* rat = static_cast<SOActor*>(stage.GetStageObjectByTypeAndId(SO_TYPE_ACTOR, "rat"));
    ActorInteraction* own = new ActorInteraction();
    own->id = "squeak";
    own->trigger = INTERACTION_TRIGGER_ENTER_RADIUS;
    own->radius = 33.0f;
    own->localize = false;
    own->text = "A \"rat\" & <friends> \\ &lt;";
    own->script_to_run_on_interaction = "function OnInteraction(s, a) { print(\"eek\\n\"); }";
    rat->AddInteraction(own);
    ActorInteraction* from_type = new ActorInteraction();
    from_type->id = "typed";
    from_type->inherited = true;
    rat->AddInteraction(from_type);
}

void ExpectOwnInteraction(Stage& stage) {
    SOActor* rat = static_cast<SOActor*>(stage.GetStageObjectByTypeAndId(SO_TYPE_ACTOR, "rat"));
    ASSERT_NE(rat, nullptr);
    ASSERT_EQ(rat->interactions.Count(), 1);
    const ActorInteraction* read = rat->interactions[0];
    EXPECT_STREQ(read->id.c_str(), "squeak");
    EXPECT_FALSE(read->inherited);
    EXPECT_EQ(read->trigger, INTERACTION_TRIGGER_ENTER_RADIUS);
    EXPECT_FLOAT_EQ(read->radius, 33.0f);
    EXPECT_STREQ(read->text.c_str(), "A \"rat\" & <friends> \\ &lt;");
    EXPECT_STREQ(read->script_to_run_on_interaction.c_str(), "function OnInteraction(s, a) { print(\"eek\\n\"); }");
    EXPECT_EQ(read->GetOwner(), rat);
}

}  // namespace

TEST_F(StageFormsTest, AnActorsOwnInteractionsSurviveTheBinaryForm) {
    Populate(stage_);
    AddInteractions(stage_);
    dr_buffer_t* image = StageContainerWriter(&stage_).BuildContainer(nullptr);
    ASSERT_NE(image, nullptr);
    StageDefinition definition(&stage_);
    EXPECT_TRUE(definition.LoadFromContainerBuffer(image, "stages/crypt.stage"));
    DR_ReleaseBuffer(image);
    ExpectOwnInteraction(stage_);
}

TEST_F(StageFormsTest, AnActorsOwnInteractionsSurviveTheXmlForm) {
    Populate(stage_);
    AddInteractions(stage_);
    dr_buffer_t* text = StageXmlWriter(&stage_).BuildXml();
    ASSERT_NE(text, nullptr);
    const std::string xml(reinterpret_cast<const char*>(text->data), static_cast<size_t>(text->length));
    StageDefinition definition(&stage_);
    EXPECT_TRUE(definition.LoadFromXmlMemory(text, "stages/crypt.xml"));
    DR_ReleaseBuffer(text);
    EXPECT_NE(xml.find("interaction_0_id=\"squeak\" "), std::string::npos);
    EXPECT_EQ(xml.find("typed"), std::string::npos);
    ExpectOwnInteraction(stage_);
}

}  // namespace stage_forms_test
