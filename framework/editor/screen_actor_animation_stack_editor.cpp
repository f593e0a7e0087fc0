// The animation stack screen: the actor's playing tracks with their positions, the selected
// track's time key, and starting and removing tracks.
#include "framework/editor/screen_actor_animation_stack_editor.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_slider.h"

namespace {

const int kKeyEnter = 13;
const float kPendingTint[4] = {0.2f, 1.0f, 0.3f, 1.0f};
const float kAppliedTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};

ScreenManager& Screens() { return ScreenManager::Instance(); }
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
const char* Text(const String& text) { return text.c_str() ? text.c_str() : ""; }

bool FocusIsEditbox(const Screen* screen) {
    const UIComp* focus = Screens().pointers[0].focus;
    return focus && focus->type == UICOMP_EDITBOX && focus->screen == screen;
}

}  // namespace

ScreenActorAnimationStackEditor::ScreenActorAnimationStackEditor() { SetName(kName); }

bool ScreenActorAnimationStackEditor::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    return true;
}

ActorAnimationTrack* ScreenActorAnimationStackEditor::SelectedTrack() const {
    const UICompListbox* list = GetComp<UICompListbox>("Animations");
    if (!list || !actor) return nullptr;
    const int index = list->GetSelectedIndex();
    if (index < 0 || index >= actor->animation_tracks.Count()) return nullptr;
    return &actor->animation_tracks[index];
}

void ScreenActorAnimationStackEditor::ApplyTimeKey() {
    ActorAnimationTrack* track = SelectedTrack();
    if (!track) return;
    const UICompSlider* slider = GetComp<UICompSlider>("AS_time_key_slider");
    if (slider) track->position = slider->value * track->GetLength();
    Screens().SetCompText(GetComp("title_time_key"), "Time Key (%.2f / %.2f)", static_cast<double>(track->position),
                          static_cast<double>(track->GetLength()));
}

void ScreenActorAnimationStackEditor::RebuildList() {
    UICompListbox* list = GetComp<UICompListbox>("Animations");
    if (!list) return;
    const int selected = list->GetSelectedIndex();
    list->RemoveAllLines();
    if (actor) {
        for (const ActorAnimationTrack& track : actor->animation_tracks) {
            const char* id = track.animation ? Text(track.animation->id) : "";
            const int line = list->AddLine(nullptr, "%s", id);
            if (UICompListbox::Line* added = list->GetLine(line)) {
                added->id = String(id);
                added->right_text = String::Format("%.2f", static_cast<double>(track.position));
            }
        }
    }
    list->SetSelectedIndex(selected);
}

void ScreenActorAnimationStackEditor::Refresh() {
    RebuildList();
    ActorAnimationTrack* track = SelectedTrack();
    Screens().SetCompVisible(GetComp("AnimInfo"), track != nullptr);
    if (!track) return;
    Screens().SetCompText(GetComp("AS_animation"), "%s", track->animation ? Text(track->animation->id) : "");
    const float length = track->GetLength();
    if (UICompSlider* slider = GetComp<UICompSlider>("AS_time_key_slider")) {
        slider->SetValue(length > 0.0f ? track->position / length : 0.0f);
    }
    Screens().SetCompText(GetComp("title_time_key"), "Time Key (%.2f / %.2f)", static_cast<double>(track->position),
                          static_cast<double>(length));
}

void ScreenActorAnimationStackEditor::OnDraw() {
    DrawComponents();
    if (!dr || !dr->graphics) return;
    const float one = 1.0f;
    if (dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&one);
    if (dr->graphics->DR_Graphics_SetColor) dr->graphics->DR_Graphics_SetColor(&one, &one, &one);
    if (dr->graphics->DR_Graphics_SetBlend) dr->graphics->DR_Graphics_SetBlend(1);
}

void ScreenActorAnimationStackEditor::OnUpdate(float dt) {
    camera_control.Update(true, dt);
    if (reapply_pending) {
        ApplyTimeKey();
        RebuildList();
        reapply_pending = false;
    }
    Screens().SetCompEnabled(GetComp("RemoveSelectedAnimation"), SelectedTrack() != nullptr);
}

void ScreenActorAnimationStackEditor::OnEnter() {
    camera_control.TargetStageCamera();
    reapply_pending = false;
    Refresh();
}

void ScreenActorAnimationStackEditor::OnBackAction() { Screens().PopScreen(this); }

void ScreenActorAnimationStackEditor::OnEditboxKey(UICompEditbox* editbox, uint32_t character) {
    if (!editbox) return;
    if (character == static_cast<uint32_t>(kKeyEnter)) {
        ApplyTimeKey();
        memcpy(editbox->color, kAppliedTint, sizeof kAppliedTint);
        return;
    }
    memcpy(editbox->color, kPendingTint, sizeof kPendingTint);
}

void ScreenActorAnimationStackEditor::OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (!comp || comp->type != UICOMP_EDITBOX || comp->screen != this) return;
    ApplyTimeKey();
    memcpy(comp->color, kAppliedTint, sizeof kAppliedTint);
}

bool ScreenActorAnimationStackEditor::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    if (camera_control.HandleEvent(event, false)) return true;
    if ((event->type == DR_EVENT_KEY_DOWN || event->type == DR_EVENT_CHARACTER) && FocusIsEditbox(this)) {
        ApplyTimeKey();
        RebuildList();
        reapply_pending = true;
    }
    return true;
}

bool ScreenActorAnimationStackEditor::OnClick(UIComp* comp) {
    if (!comp) return true;
    const char* name = comp->name.text;
    if (Is(name, "Back")) {
        Screens().PopScreen(this);
        return true;
    }
    if (Is(name, "Animations")) {
        RebuildList();
        Refresh();
        return true;
    }
    ApplyTimeKey();
    if (Is(name, "AddAnimation")) {
        Array<String> ids;
        if (actor && actor->GetActorType()) {
            for (const ActorAnimation* animation : actor->GetActorType()->animations) ids.Add(animation->id);
        }
        ScreenEditorValueSelector::Show("Play Animation", this, "SelectedAnimation", ids, "", false, Array<String>());
    } else if (Is(name, "RemoveSelectedAnimation")) {
        UICompListbox* list = GetComp<UICompListbox>("Animations");
        if (ActorAnimationTrack* track = SelectedTrack()) {
            track->Stop(0.0f);
            // Ended at once: its final frame and end hooks run, its sounds stop, and the later
            // tracks move up.
            actor->EndAndRemoveAnimationTrack(list->GetSelectedIndex());
            RebuildList();
            Refresh();
        }
    }
    return true;
}

void ScreenActorAnimationStackEditor::OnScreenMessage(const char* key, const char* value) {
    if (!Is(key, "SelectedAnimation") || !actor || !value || !*value) return;
    actor->PlayAnimation(value);
    if (UICompListbox* list = GetComp<UICompListbox>("Animations")) {
        list->SetSelectedIndex(actor->animation_tracks.Count() - 1);
    }
    RebuildList();
    Refresh();
}

void ScreenActorAnimationStackEditor::OnScreenPointer(const char* key, void* value) {
    if (Is(key, "Actor")) actor = static_cast<SOActor*>(value);
}
