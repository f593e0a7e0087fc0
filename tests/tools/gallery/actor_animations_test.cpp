// The actor types' animations move their models: every clip an actor type names is loaded with
// the type's model from the project's res/, the skeleton posed at several times of the clip,
// and the skinned vertices compared with the rest pose on the CPU. The names the game plays
// (the AIs' and the player's code, and the items' animations) must have a clip in the types
// that play them. Every model's skeleton passes the engine's own checks without a popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "tests/support/project_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"
#include "tests/tools/gallery/art_test_support.h"

namespace {

using art_test::ActorTypeFile;

// The animation ids the player's code and its AI play on the player (dash and its hurt reaction,
// the walk and the idle the walking checks look for, the teleport out of a level); the items'
// own come from res/items/item_types.xml.
const char* const kPlayerPlayedAnimations[] = {"idle", "walk", "dash", "receive_damage", "teleport_away"};

// The animation ids the enemies' and units' AIs request by name (game/ai, framework/ai): a
// skinned type that lists one of them must give it a clip.
const char* const kAIPlayedAnimations[] = {
    "idle", "walk", "attack", "attack_ranged", "attack_ballistic", "attack_charge", "attack_knockback_wave",
    "attack_damager_thing_spawn", "pre_ranged_attack", "post_ranged_attack", "spawn_minion", "pre_spawn_minion",
    "post_spawn_minion", "receive_damage", "die", "born", "taunt", "talk", "want_to_talk", "victory_loop", "win",
    "throw", "heal", "shield", "inspire", "reload", "repair", "go_invisible", "go_visible", "beam_rotation",
    "beam_rotation_end", "beam_reset", "strafe_left", "strafe_right", "walk_forward", "walk_backward", "open",
    "triggered", "damaged", "teleport_away", "hit_ground",
};

// The animation names of the items (the weapons' "animations" lists and the "animation_*" keys).
std::set<std::string> ItemAnimationNames() {
    const std::string text = art_test::ReadText(art_test::SourceRes() / "items" / "item_types.xml");
    std::set<std::string> names;
    for (size_t at = text.find("animation"); at != std::string::npos; at = text.find("animation", at + 1)) {
        const size_t equals = text.find("=\"", at);
        if (equals == std::string::npos) break;
        const std::string key = text.substr(at, equals - at);
        if (key != "animations" && key.rfind("animation_", 0) != 0) continue;
        if (key.find_first_of(" \t\n<>") != std::string::npos) continue;
        const size_t end = text.find('"', equals + 2);
        std::stringstream list(text.substr(equals + 2, end - equals - 2));
        std::string name;
        while (std::getline(list, name, ',')) {
            if (!name.empty()) names.insert(name);
        }
    }
    return names;
}

// The model space position of each vertex of the skinned surfaces under the pose.
std::vector<float> SkinnedPositions(const Model& model, SkeletonPose* pose) {
    std::vector<float> out;
    for (int s = 0; s < model.surfaces.Count(); s++) {
        const ModelSurface* surface = model.surfaces[s];
        if (!surface->vertex_weights || !surface->positions) continue;
        std::vector<float> posed(static_cast<size_t>(surface->vertex_count) * 3, 0.0f);
        for (int w = 0; w < surface->vertex_weight_count; w++) {
            const VertexWeight& weight = surface->vertex_weights[w];
            if (weight.vertex_index >= surface->vertex_count || weight.bone_index >= pose->bones.Count()) continue;
            const float* m = pose->bones[weight.bone_index]->skinning_matrix;
            const float* p = surface->positions + 3 * weight.vertex_index;
            for (int r = 0; r < 3; r++) {
                posed[3 * weight.vertex_index + r] +=
                    weight.weight * (m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3]);
            }
        }
        out.insert(out.end(), posed.begin(), posed.end());
    }
    return out;
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class ActorAnimationsTest : public testing::Test {
protected:
    void SetUp() override { files_.Open(engine_, "actor-animations"); }
    void TearDown() override { files_.Close(); }

    // Empty when the clip loads, fits the model's skeleton and moves a skinned vertex by more
    // than a unit at one of several times; else what is wrong.
    std::string CheckClip(const ActorTypeFile& type, const art_test::Animation& animation) {
        const std::string where = type.path + " '" + animation.id + "' (" + animation.clip + "): ";
        if (!art_test::fs::exists(art_test::SourceRes() / animation.clip)) return where + "the clip file is missing";
        Model model(type.model.c_str());
        if (!model.Load(type.model.c_str())) return where + "the model " + type.model + " does not load";
        if (!model.skeleton || !model.IsSkinned()) return where + "the model " + type.model + " has no skinned surface";
        model.skeleton->ResolveParents();
        SkeletonAnimation* clip = SkeletonAnimation::LoadFromFile(animation.clip.c_str());
        std::string problem;
        if (!clip->IsValid() || clip->frames.Count() < 2) {
            problem = "the clip has fewer than two frames";
        } else if (clip->BindToSkeleton(model.skeleton), !clip->IsCompatibleWith(model.skeleton)) {
            problem = "the clip's skeleton is not the model's (" + std::string(clip->skeleton.c_str()) + ")";
        } else {
            SkeletonPose* pose = SkeletonPose::Create(model.skeleton);
            pose->CalculateMatrices(kIdentity);
            const std::vector<float> rest = SkinnedPositions(model, pose);
            float largest = 0.0f;
            for (float fraction : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
                pose->ApplyAnimation(clip, SkeletonAnimation::kLoop, fraction * clip->length);
                pose->CalculateMatrices(kIdentity);
                const std::vector<float> posed = SkinnedPositions(model, pose);
                for (size_t v = 0; v + 2 < posed.size() && v + 2 < rest.size(); v += 3) {
                    const float dx = posed[v] - rest[v], dy = posed[v + 1] - rest[v + 1], dz = posed[v + 2] - rest[v + 2];
                    largest = std::max(largest, std::sqrt(dx * dx + dy * dy + dz * dz));
                }
            }
            delete pose;
            if (largest <= 1.0f) problem = "no vertex moves more than a unit (at most " + std::to_string(largest) + ")";
        }
        SkeletonAnimation::Free(clip);
        return problem.empty() ? "" : where + problem;
    }

    test_support::TestEngine engine_;
    test_support::ProjectFiles files_;
};

// Every clip an actor type names, and every name the game plays on a skinned type.
TEST_F(ActorAnimationsTest, EveryNamedClipExistsAndMovesTheModel) {
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> problems;
    int clips = 0;
    const std::set<std::string> ai_played(std::begin(kAIPlayedAnimations), std::end(kAIPlayedAnimations));
    for (const std::string& path : art_test::ActorTypePaths()) {
        const ActorTypeFile type = art_test::ReadActorType(path);
        for (const art_test::Animation& animation : type.animations) {
            if (animation.clip.empty()) {
                if (type.renderer == "ModelSkinned" && ai_played.count(animation.id))
                    problems.push_back(path + " '" + animation.id + "': the game plays it, but it names no clip");
                continue;
            }
            clips++;
            const std::string problem = CheckClip(type, animation);
            if (!problem.empty()) problems.push_back(problem);
        }
    }
    EXPECT_GT(clips, 0) << "no actor type names a clip";
    std::string list;
    for (const std::string& problem : problems) list += "\n  " + problem;
    EXPECT_TRUE(problems.empty()) << problems.size() << " animation(s) fail:" << list;
}

// The player's type gives a clip to every animation its code and its items play.
TEST_F(ActorAnimationsTest, ThePlayerHasAClipForEveryAnimationItsCodeAndItemsPlay) {
    ASSERT_FALSE(HasFatalFailure());
    const ActorTypeFile player = art_test::ReadActorType("actors/player.xml");
    ASSERT_EQ("ModelSkinned", player.renderer);
    std::set<std::string> names = ItemAnimationNames();
    ASSERT_TRUE(names.count("sword_swing_1")) << "the items' animation names were not read";
    names.insert(std::begin(kPlayerPlayedAnimations), std::end(kPlayerPlayedAnimations));
    std::string missing;
    for (const std::string& name : names) {
        const art_test::Animation* animation = player.Find(name);
        if (!animation) {
            missing += "\n  '" + name + "': not among the player's animations";
        } else if (animation->clip.empty()) {
            missing += "\n  '" + name + "': no clip";
        } else {
            const std::string problem = CheckClip(player, *animation);
            if (!problem.empty()) missing += "\n  " + problem;
        }
    }
    EXPECT_TRUE(missing.empty()) << "actors/player.xml:" << missing;
}

// Every model of res/ with a skeleton passes the engine's skeleton checks without a popup (a
// developer sees each one as the model loads): the first bone is "root", parented to nothing
// and at the origin in the rest pose, and every other bone hangs from one defined before it.
TEST_F(ActorAnimationsTest, EverySkeletonStartsAtAnUnparentedRootAtTheOrigin) {
    ASSERT_FALSE(HasFatalFailure());
    engine_.RecordMessages();
    std::vector<std::string> problems;
    int skeletons = 0;
    for (const auto& entry : art_test::fs::recursive_directory_iterator(art_test::SourceRes() / "models")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".model") continue;
        const std::string path = art_test::fs::relative(entry.path(), art_test::SourceRes()).generic_string();
        Model model(path.c_str());
        if (!model.Load(path.c_str())) {
            problems.push_back(path + ": does not load");
            continue;
        }
        if (!model.skeleton) continue;
        skeletons++;
        test_support::ClearMessages();
        model.Validate();
        for (const test_support::RecordedMessage& message : test_support::Messages()) {
            if (message.kind == test_support::MessageKind::kPopup) problems.push_back(path + ": " + message.text);
        }
    }
    EXPECT_GE(skeletons, 10) << "too few skinned models found: is res/ there?";
    std::sort(problems.begin(), problems.end());
    std::string list;
    for (const std::string& problem : problems) list += "\n  " + problem;
    EXPECT_TRUE(problems.empty()) << problems.size() << " problem(s):" << list;
}

}  // namespace
