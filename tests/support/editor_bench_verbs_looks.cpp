// The editor bench's steps for how a part of a component looks, read from the next drawn frame:
//   box-pixels LABEL NAME   the mean colour and spread of the square at the left end of the shown
//                           check box NAME, as high as the box, where its box and tick are drawn:
//                           "Editor host [LABEL] box NAME: mean R,G,B spread S"
//   corner-pixels LABEL NAME W H  the same for the W x H window pixels at the shown component's
//                           top-left corner (where a text area's first lines are): "Editor host
//                           [LABEL] corner NAME: mean R,G,B spread S"
// and what the actor type editor's preview shows of its actor, at once:
//   preview-actor LABEL     "Editor host [LABEL] preview animation: ID POSITION" for each track
//                           the focus actor plays (its animation's id, the playback position in
//                           seconds), then "... preview window: L,T R,B", the window rectangle
//                           its bounds' corners project to through the preview's camera, and
//                           "... preview rect: L,T R,B", the component the preview draws into
#include <cmath>
#include <cstdio>
#include <string>

#include "framework/actors/actor_animation.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/screen_actor_type_editor.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/ui/ui_comp.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

// Measures the square or rectangle of the component's top-left corner after the next draw.
std::string MeasureCorner(const char* what, const char* label, const char* name, int width, int height) {
    const UIComp* comp = BenchFindShownComp(name);
    if (!comp) return "no such component is shown";
    float left = 0.0f, top = 0.0f;
    comp->GetTopLeft(&left, &top);
    const int l = static_cast<int>(std::ceil(left)), t = static_cast<int>(std::ceil(top));
    if (width < 0) width = height = static_cast<int>(comp->height);
    if (width < 2 || height < 2) return "the part to read is too small";
    const std::string what_text = what, label_text = label, name_text = name;
    BenchAfterNextDraw([what_text, label_text, name_text, l, t, width, height]() {
        const BenchPixels pixels = BenchMeasurePixels(l, t, l + width, t + height, true);
        BenchLog("Editor host [%s] %s %s: mean %.1f,%.1f,%.1f spread %.1f", label_text.c_str(), what_text.c_str(),
                 name_text.c_str(), pixels.mean[0], pixels.mean[1], pixels.mean[2], pixels.spread);
    });
    return "";
}

std::string BoxPixels(const char* rest) {
    char label[64] = "", name[128] = "";
    if (!rest || sscanf(rest, "%63s %127s", label, name) != 2) return "it needs LABEL NAME";
    return MeasureCorner("box", label, name, -1, -1);
}

std::string CornerPixels(const char* rest) {
    char label[64] = "", name[128] = "";
    int width = 0, height = 0;
    if (!rest || sscanf(rest, "%63s %127s %d %d", label, name, &width, &height) != 4) return "it needs LABEL NAME W H";
    return MeasureCorner("corner", label, name, width, height);
}

std::string PreviewActor(const char* rest) {
    const std::string label = rest && *rest ? rest : "preview";
    ScreenActorTypeEditor* editor = ScreenActorTypeEditor::Get();
    SOActor* actor = editor ? editor->preview.GetFocusActor() : nullptr;
    SOCamera* camera = editor ? editor->preview.GetStageCamera() : nullptr;
    const UIComp* comp = BenchFindShownComp("Preview");
    if (!actor || !camera || !comp) return "the actor type editor shows no actor";
    for (const ActorAnimationTrack& track : actor->animation_tracks) {
        BenchLog("Editor host [%s] preview animation: %s %.2f", label.c_str(),
                 track.animation ? track.animation->id.c_str() : "(none)", track.position);
    }
    float left = 0.0f, top = 0.0f;
    comp->GetTopLeft(&left, &top);
    // The bounds' corners through the camera's view and projection, into the component.
    float low_x = 1e9f, low_y = 1e9f, high_x = -1e9f, high_y = -1e9f;
    for (int corner = 0; corner < 8; corner++) {
        const float p[3] = {actor->bounds[(corner & 1) ? 7 : 4], actor->bounds[(corner & 2) ? 8 : 5],
                            actor->bounds[(corner & 4) ? 9 : 6]};
        const float* m = camera->view_projection_matrix;
        auto row = [&](int r) { return m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3]; };
        const float w = row(3);
        if (w < 1e-6f) return "a corner of the actor is behind the camera";
        const float x = left + (row(0) / w + 1.0f) * 0.5f * comp->width;
        const float y = top + (1.0f - row(1) / w) * 0.5f * comp->height;
        low_x = std::fmin(low_x, x);
        low_y = std::fmin(low_y, y);
        high_x = std::fmax(high_x, x);
        high_y = std::fmax(high_y, y);
    }
    BenchLog("Editor host [%s] preview window: %.0f,%.0f %.0f,%.0f", label.c_str(), low_x, low_y, high_x, high_y);
    BenchLog("Editor host [%s] preview rect: %.0f,%.0f %.0f,%.0f", label.c_str(), left, top, left + comp->width,
             top + comp->height);
    return "";
}

BenchVerbRegistration box_pixels("box-pixels", BoxPixels);
BenchVerbRegistration corner_pixels("corner-pixels", CornerPixels);
BenchVerbRegistration preview_actor("preview-actor", PreviewActor);

}  // namespace
