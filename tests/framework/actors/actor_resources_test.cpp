// The game's own actor content: the friend groups the game names, the developer rename of the
// crate's type, and the crate with its shadow cookie.
#include <cmath>

#include "framework/render/actor_renderer.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/renderables.h"
#include "framework/actors/actor_flags.h"
#include "tests/framework/actors/actor_test_services.h"
#include "tests/project_resources.h"

namespace actor_test {

using ActorResourcesTest = ActorTest;

TEST_F(ActorResourcesTest, CrateLoadsUnderItsOldNameInDeveloperModeWithItsShadow) {
    for (const char* name : {"friend-groups.xml", "cobaltfern.xml", "actors/props/crate.xml"}) {
        ui_test::UIServices::Files()[name] = ProjectResource(name);
        files_.insert(name);
    }
    ASSERT_EQ(FriendGroup::LoadFriendGroups(), 3);
    ASSERT_NE(FriendGroup::GetFriendGroup("PLAYERS"), nullptr);
    ASSERT_NE(FriendGroup::GetFriendGroup("ENEMIES"), nullptr);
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
    for (const char* name : {"friend-groups.xml", "actors/props/cube.xml", "models/cube.model"}) {
        ui_test::UIServices::Files()[name] = ProjectResource(name);
        files_.insert(name);
    }
    ASSERT_EQ(FriendGroup::LoadFriendGroups(), 3);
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
    EXPECT_TRUE(test_support::LeveledTexts(test_support::MessageKind::kPopup).empty());
    ActorType::ReleaseActorType(cube);
}

}  // namespace actor_test
