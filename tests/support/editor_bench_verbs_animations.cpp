// The editor bench's steps for the animation editors (the registered "ActorTypeAnimations",
// "ActorTypeAnimationEvents" and "ActorAnimationStackEditor"):
//   anim-open TYPE          opens the animations editor on the actor type as the actor type
//                           editor does: "SetActorType" with the file name, the pointer
//                           "SetAnimationSet" to its animation list, then the push
//   anim-log LABEL          what the two editors show: "Editor host [LABEL] KIND: TEXT" with the
//                           kinds selected (the selected animation's id), line ("TEXT|RIGHT" of
//                           each animation line), event-animation, event-selected (index),
//                           event-line ("TEXT|RIGHT"), event-times (the animation's trigger times
//                           in list order, "%g" joined by ","), paused, scrubbed, slider ("%.4f"),
//                           stage-time (the preview stage's milliseconds) and markers (how often
//                           the spawn marker was drawn), and picker ("shown|FOLDER|WILDCARD|REPLY"
//                           of the file picker's request, or "closed|...")
//   anim-tick-pixels LABEL INDEX  after the next frame, the mean colour of the column of the
//                           events slider where the event at INDEX has its tick, logged as the
//                           host's "pixels" step logs ("pixels tick": "COUNT mean R,G,B spread S")
#include <cmath>
#include <cstdio>
#include <string>

#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/editor/screen_actor_type_animation_events.h"
#include "framework/editor/screen_actor_type_animations.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_slider.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

ScreenActorTypeAnimations* Animations() {
    return dynamic_cast<ScreenActorTypeAnimations*>(Screen::FindScreen(ScreenActorTypeAnimations::kName));
}
ScreenActorTypeAnimationEvents* Events() {
    return dynamic_cast<ScreenActorTypeAnimationEvents*>(Screen::FindScreen(ScreenActorTypeAnimationEvents::kName));
}

std::string Open(const char* rest) {
    char type_name[512] = {0};
    if (sscanf(rest, "%511s", type_name) < 1) return "it needs an actor type file";
    ScreenActorTypeAnimations* screen = Animations();
    if (!screen) return "the animations editor is not registered";
    ActorType* type = ActorType::LoadActorTypeOnce(type_name);
    if (!type) return "no such actor type";
    ScreenManager& screens = ScreenManager::Instance();
    screens.SendScreenMessage(screen, "SetActorType", type_name);
    screens.SendScreenPointer(screen, "SetAnimationSet", &type->animations);
    screens.PushScreen(screen);
    return "";
}

void LogLines(const char* label, const char* kind, const UICompListbox* list) {
    for (int i = 0; list && i < list->GetLineCount(); i++) {
        const UICompListbox::Line* line = list->GetLine(i);
        BenchLog("Editor host [%s] %s: %s|%s", label, kind, BenchOneLine(line->text.c_str()).c_str(),
                 BenchOneLine(line->right_text.c_str() ? line->right_text.c_str() : "").c_str());
    }
}

std::string Log(const char* rest) {
    char label[128] = {0};
    if (sscanf(rest, "%127s", label) < 1) return "it needs a label";
    ScreenActorTypeAnimations* animations = Animations();
    ScreenActorTypeAnimationEvents* events = Events();
    if (!animations || !events) return "the animation editors are not registered";
    BenchLog("Editor host [%s] selected: %s", label,
             animations->selected_animation ? animations->selected_animation->id.c_str() : "(none)");
    LogLines(label, "line", animations->GetComp<UICompListbox>("Animations"));
    const ActorAnimation* animation = events->animation;
    BenchLog("Editor host [%s] event-animation: %s", label, animation ? animation->id.c_str() : "(none)");
    const UICompListbox* list = events->GetComp<UICompListbox>("Events");
    BenchLog("Editor host [%s] event-selected: %d", label, list ? list->GetSelectedIndex() : -1);
    LogLines(label, "event-line", list);
    std::string times;
    for (int i = 0; animation && i < animation->events.Count(); i++) {
        char number[32];
        snprintf(number, sizeof number, "%s%g", i ? "," : "", static_cast<double>(animation->events[i]->trigger_time));
        times += number;
    }
    BenchLog("Editor host [%s] event-times: %s", label, times.c_str());
    BenchLog("Editor host [%s] paused: %d", label, events->preview.paused ? 1 : 0);
    BenchLog("Editor host [%s] scrubbed: %d", label, events->scrubbed ? 1 : 0);
    const UICompSlider* slider = events->GetComp<UICompSlider>("PreviewSlider");
    BenchLog("Editor host [%s] slider: %.4f", label, slider ? static_cast<double>(slider->value) : -1.0);
    const Stage* stage = events->preview.GetStage();
    BenchLog("Editor host [%s] stage-time: %u", label, stage ? stage->stage_time : 0u);
    BenchLog("Editor host [%s] markers: %d", label, events->spawn_markers_drawn);
    const ScreenFilePickerRequest& picker = ScreenFilePicker::GetRequest();
    BenchLog("Editor host [%s] picker: %s|%s|%s|%s", label, picker.shown ? "shown" : "closed",
             picker.search_folder.c_str() ? picker.search_folder.c_str() : "",
             picker.search_wildcard.c_str() ? picker.search_wildcard.c_str() : "",
             picker.reply_key.c_str() ? picker.reply_key.c_str() : "");
    return "";
}

std::string TickPixels(const char* rest) {
    char label[128] = {0};
    int index = -1;
    if (sscanf(rest, "%127s %d", label, &index) < 2) return "it needs a label and an event index";
    ScreenActorTypeAnimationEvents* events = Events();
    const UICompSlider* slider = events ? events->GetComp<UICompSlider>("PreviewSlider") : nullptr;
    const ActorAnimation* animation = events ? events->animation : nullptr;
    if (!slider || !animation || index < 0 || index >= animation->events.Count()) return "no such event tick";
    if (!(animation->length > 0.0f)) return "the animation has no length";
    float left = 0.0f, top = 0.0f;
    slider->GetTopLeft(&left, &top);
    const float scale = slider->final_scale > 0.0f ? slider->final_scale : 1.0f;
    const float span = slider->width_before_scaling - slider->padding_end - slider->padding_start;
    const float x = left + (slider->padding_start + animation->events[index]->trigger_time * span / animation->length) * scale;
    const int column = static_cast<int>(std::ceil(x));
    const int width = static_cast<int>(std::floor(2.0f * scale)) > 1 ? static_cast<int>(std::floor(2.0f * scale)) : 1;
    const int y0 = static_cast<int>(std::ceil(top + 3.0f * scale));
    const int y1 = static_cast<int>(top + slider->height - 3.0f * scale);
    const std::string name = label;
    BenchAfterNextDraw([name, column, width, y0, y1]() {
        const BenchPixels pixels = BenchMeasurePixels(column, y0, column + width, y1, true);
        BenchLog("Editor host [%s] pixels tick: %ld mean %.1f,%.1f,%.1f spread %.1f", name.c_str(), pixels.count,
                 pixels.mean[0], pixels.mean[1], pixels.mean[2], pixels.spread);
    });
    return "";
}

BenchVerbRegistration open_step("anim-open", Open);
BenchVerbRegistration log_step("anim-log", Log);
BenchVerbRegistration tick_step("anim-tick-pixels", TickPixels);

}  // namespace
