// Fuzz target for the ".anim" reader: any bytes, read as an animation file, must be refused
// or give an animation whose every frame holds one key per bone name; sampling, binding and
// posing it must then run cleanly.
//
// The engine's log stays quiet while it runs.
// Seeds are the strip animation in both codings, written by the model tool (tools/modelgen).
#include <cstdint>
#include <cstdlib>

#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "fuzz/model_fuzz_support.h"
#include "tools/modelgen/model_fixtures.h"

namespace {

Model* g_strip = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    model_fuzz::Install();
    g_strip = new Model("strip");
    model_fixtures::BuildSkinnedStrip(g_strip);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    fuzz_support::CurrentInput() = {data, size};
    SkeletonAnimation animation;
    if (!animation.LoadFromContainer("res://input.anim")) {
        model_fuzz::Check(animation.frames.Count() == 0);
        return 0;
    }
    for (const SkeletonAnimationFrame* frame : animation.frames)
        model_fuzz::Check(frame->keys.Count() == animation.bone_names.Count());
    model_fuzz::Check(animation.reference_frame.Count() == 0 ||
                      animation.reference_frame.Count() == animation.bone_names.Count());
    animation.BindToSkeleton(g_strip->skeleton);
    SkeletonPose* pose = SkeletonPose::Create(g_strip->skeleton);
    for (float time : {-1.5f, 0.0f, 0.3f, 100.0f}) {
        animation.SampleRootKey(SkeletonAnimation::kLoop, time);
        pose->ApplyAnimation(&animation, SkeletonAnimation::kLoop, time);
        pose->BlendAnimation(&animation, SkeletonAnimation::kPlayOnce, time, 0.5f);
    }
    pose->CalculateMatrices(nullptr);
    delete pose;
    return 0;
}
