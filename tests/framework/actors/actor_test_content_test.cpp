// The actor types the editors' tests share: the project's test types under actors/test and the
// types generated for the tools that go over every type file validate as each is meant to (the
// framework's own checks), so a test that relies on them fails for its own reasons only.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/render/actor_renderer.h"
#include "framework/services/cobaltfern_delegate.h"
#include "tests/framework/actors/actor_test_services.h"
#include "tests/framework/editor/generated_actor_types.h"
#include "tests/project_resources.h"

namespace actor_test {

// The framework's own checks, under no delegate of a game.
class BaseDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Base"; }
};

class ActorTestContentTest : public ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        ActorAI::RegisterActorAI(new ActorAINull());
        ActorAI::RegisterActorAI(new NamedAI("Scriptable"));
        GetActorRendererRegistry().Register(new ActorRenderer("Null", ACTOR_RENDERER_NONE));
        GetActorRendererRegistry().Register(new ActorRenderer("Model", ACTOR_RENDERER_MODEL));
        ui_test::UIServices::Files()["friend-groups.xml"] = ProjectResource("friend-groups.xml");
        FriendGroup::LoadFriendGroups();
    }
    // The framework's validation text of the type read (data only) from the text.
    std::string Validate(const std::string& name, const std::string& text) {
        ui_test::UIServices::Files()[name] = text;
        DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
        files_.insert(name);
        ActorType* type = ActorType::GetActorType(name.c_str());
        type->LoadAssets(false);
        BaseDelegate base;
        const String errors = base.ValidateActorType(type);
        const std::string result = errors.c_str() ? errors.c_str() : "";
        ActorType::RemoveFromList(type, true);
        return result;
    }
};

TEST_F(ActorTestContentTest, TheTestTypesAndTheGeneratedOnesValidateAsMeant) {
    const struct {
        const char* name;
        bool valid;
    } project[] = {
        {"actors/test/crate.xml", true},
        {"actors/test/barrel.xml", true},
        {"actors/test/thinker.xml", true},
        {"actors/test/zero-hit-points.xml", false},
    };
    for (const auto& c : project) {
        const std::string text = ProjectResource(c.name);
        ASSERT_FALSE(text.empty()) << c.name;
        const std::string errors = Validate(c.name, text);
        EXPECT_EQ(c.valid, errors.empty()) << c.name << ": " << errors;
    }
    EXPECT_NE(Validate("actors/test/zero-hit-points.xml", ProjectResource("actors/test/zero-hit-points.xml"))
                  .find("max_hit_points"),
              std::string::npos);

    const auto generated = generated_actor_types::Files(12);
    ASSERT_EQ(generated.size(), 12u);
    for (const auto& file : generated) {
        EXPECT_EQ(file.first.rfind("actors/generated/type-", 0), 0u) << file.first;
        EXPECT_EQ(Validate(file.first, file.second), "") << file.first;
    }
}

TEST(GeneratedActorTypes, WrittenUnderATemporaryDirectoryThatGoesWithTheirOwner) {
    std::filesystem::path root;
    {
        generated_actor_types::TemporaryActorTypes types(3, "actors/many");
        root = types.Root();
        ASSERT_EQ(types.Names(), (std::vector<std::string>{"actors/many/type-000.xml", "actors/many/type-001.xml",
                                                           "actors/many/type-002.xml"}));
        for (int i = 0; i < 3; i++) {
            std::ifstream in(root / types.Names()[i], std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text, generated_actor_types::Text(i));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(root));
}

}  // namespace actor_test
