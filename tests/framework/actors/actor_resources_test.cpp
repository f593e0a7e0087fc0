// The game's own actor content: the friend groups the game names, the developer rename of the
// crate's type, and the crate with its shadow cookie.
#include <cmath>

#include "framework/render/actor_renderer.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/renderables.h"
#include "framework/stage/objects/actor_flags.h"
#include "tests/framework/actors/actor_test_services.h"
#include "tests/project_resources.h"

namespace actor_test {

using ActorResourcesTest = ActorTest;

TEST_F(ActorResourcesTest, CrateLoadsUnderItsOldNameInDeveloperModeWithItsShadow) {
    for (const char* name : {"friend-groups.xml", "cobaltfern.xml", "actors/props/crate.xml"}) {
        ui_test::UIServices::Files()[name] = ProjectResource(name);
        files_.insert(name);
    }
    // The groups the game's content names, in file order: the default first.
    const struct {
        const char* name;
        int32_t group_id;
        int32_t tolerance;
    } groups[] = {{"NEUTRAL", 0, 0}, {"PLAYERS", 10, 0}, {"ENEMIES", 100, 10}, {"OBSTACLES", 1000, 0}};
    ASSERT_EQ(FriendGroup::LoadFriendGroups(), 4);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(groups[i].name);
        const FriendGroup* group = FriendGroup::GetFriendGroup(groups[i].name);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group, FriendGroup::GetFriendGroupByIndex(i));
        EXPECT_EQ(group->group_id, groups[i].group_id);
        EXPECT_EQ(group->tolerance, groups[i].tolerance);
    }
    GetActorRendererRegistry().Register(new ActorRendererModel());
    ActorAI::RegisterActorAI(new ActorAINull());
    ActorAI::RegisterActorAI(new NamedAI("Obstacle"));
    dr_bitmap_t& shadow = Bitmaps().bitmaps["shadows/blob-shadow.png"];
    shadow.width = shadow.height = 16;
    DeveloperMode() = true;

    ActorType* crate = ActorType::LoadActorType("actors/props/crate-old.xml");
    EXPECT_STREQ(crate->GetFileName(), "actors/props/crate.xml");
    EXPECT_STREQ(crate->display_name.c_str(), "Crate");
    EXPECT_EQ(crate->attributes.actor_flags, 5u);
    EXPECT_EQ(crate->attributes.friend_group.group, FriendGroup::GetFriendGroup("NEUTRAL"));
    EXPECT_STREQ(crate->ai->GetName(), "Obstacle");
    ASSERT_NE(crate->renderer, nullptr);
    EXPECT_STREQ(crate->renderer->id.c_str(), "Model");
    EXPECT_EQ(crate->shadow_bitmap, &shadow);
    EXPECT_EQ(shadow.references, 1);
    EXPECT_NEAR(crate->shadow_radius, 2.0f * 0.5f * std::sqrt(512.0f), 1e-4f);
    EXPECT_EQ(LogCount(""), 0);  // no warning, no error
}

TEST_F(ActorResourcesTest, TheCubeIsANullActorWithTheCubeModel) {
    for (const char* name : {"friend-groups.xml", "actors/props/cube.xml", "models/objects/cube.model",
                             "models/textures/white.png"}) {
        ui_test::UIServices::Files()[name] = ProjectResource(name);
        files_.insert(name);
    }
    ASSERT_EQ(FriendGroup::LoadFriendGroups(), 4);
    GetActorRendererRegistry().Register(new ActorRendererModel());
    ActorAI::RegisterActorAI(new ActorAINull());
    test_support::ClearMessages();

    ActorType* cube = ActorType::LoadActorType("actors/props/cube.xml");
    EXPECT_STREQ(cube->ai->GetName(), "Null");
    EXPECT_EQ(cube->ai->GetThinkInterval(), 0);
    ASSERT_NE(cube->renderer, nullptr);
    EXPECT_STREQ(cube->renderer->id.c_str(), "Model");
    ASSERT_NE(cube->model, nullptr);
    EXPECT_EQ(cube->attributes.actor_flags, ACTOR_FLAG_SOLID);
    EXPECT_TRUE(test_support::LeveledTexts(test_support::MessageKind::kPopup).empty())
        << testing::PrintToString(test_support::LeveledTexts(test_support::MessageKind::kPopup));
    ActorType::ReleaseActorType(cube);
}

}  // namespace actor_test
