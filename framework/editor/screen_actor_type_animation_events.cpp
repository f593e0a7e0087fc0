// The animation events screen: the event list and fields with their read-back, add, duplicate,
// remove and replicate, the preview with its slider, scrubbing and event ticks, and the spawn
// marker drawn into the preview stage.
#include "framework/editor/screen_actor_type_animation_events.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio_input_services/audio/sound_event.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_store.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_prop.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_value_steps.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_sound_event_editor.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/render/particles/particle_system.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/engine_resources.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_slider.h"

namespace {

const int kKeyBack = 8;
const int kKeySpace = 32;
const float kTransitionSpeed = 4.0f;
const double kDegreesPerRadian = 57.29577951308232;
const double kRadiansPerDegree = 0.017453292519943295;

ScreenManager& Screens() { return ScreenManager::Instance(); }
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool Named(const UIComp* comp, const char* name) { return comp && Is(comp->name.text, name); }
const char* Text(const String& text) { return text.c_str() ? text.c_str() : ""; }
String G(double value) { return String::Format("%g", value); }

bool FocusIsEditbox(const Screen* screen) {
    const UIComp* focus = Screens().pointers[0].focus;
    return focus && focus->type == UICOMP_EDITBOX && focus->screen == screen;
}

// The most recent playing track of an actor.
ActorAnimationTrack* LastTrack(SOActor* actor) {
    if (!actor || actor->animation_tracks.Count() == 0) return nullptr;
    return &actor->animation_tracks[actor->animation_tracks.Count() - 1];
}

vec3_t TransformByMatrix(const float* m, const vec3_t& p) {
    return vec3_t{m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

int IndexOfEvent(const Array<ActorAnimationEvent*>& events, const ActorAnimationEvent* event) {
    for (int i = 0; i < events.Count(); i++) {
        if (events[i] == event) return i;
    }
    return -1;
}

String CommandText(const Command& command) {
    if (command.command_word == 0) return String("(none)");
    const char* name = GetCommandWordName(command.command_word);
    const int count = command.parameters ? command.parameters->GetCount() : 0;
    if (count > 0) return String::Format("%s (+%d kvs)", name ? name : "", count);
    return String(name ? name : "");
}

}  // namespace

String AnimationEventDuplicateId(const char* source_id, const Array<ActorAnimationEvent*>& events) {
    const std::string id = source_id ? source_id : "";
    size_t digits = id.size();
    while (digits > 1 && id[digits - 1] >= '0' && id[digits - 1] <= '9') digits--;
    const std::string prefix = id.substr(0, digits);
    const std::string number = id.substr(digits);
    const long long base = number.empty() ? 1 : atoll(number.c_str());
    for (int j = 1; j <= 199; j++) {
        const std::string candidate = prefix + std::to_string(base + j);
        bool taken = false;
        for (const ActorAnimationEvent* event : events) {
            if (event && Is(Text(event->id), candidate.c_str())) taken = true;
        }
        if (!taken) return String(candidate.c_str());
    }
    return String((id + "_copy").c_str());
}

ActorAnimationEvent* CopyAnimationEvent(const ActorAnimationEvent& source) {
    ActorAnimationEvent* copy = new ActorAnimationEvent(source);
    if (source.sound_event) {
        copy->sound_event_data = std::make_shared<SoundEvent>();
        copy->sound_event_data->CopyFrom(*source.sound_event);
        copy->sound_event = copy->sound_event_data.get();
    }
    return copy;
}

float ReplicatedTriggerTime(float time, float source_length, float target_length) {
    if (!(source_length > 0.0f)) return time;
    const float scaled = time / source_length * target_length;
    return std::isfinite(scaled) ? scaled : time;
}

ScreenActorTypeAnimationEvents::ScreenActorTypeAnimationEvents() {
    SetName(kName);
    preview.delegate_name = "Editor";
}

ScreenActorTypeAnimationEvents::~ScreenActorTypeAnimationEvents() { preview.Release(); }

bool ScreenActorTypeAnimationEvents::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    animation = nullptr;
    actor_type = nullptr;
    animation_list = nullptr;
    return true;
}

void ScreenActorTypeAnimationEvents::WriteField(const char* name, const String& text) {
    UIComp* comp = GetComp(name);
    if (!comp) return;
    Screens().SetCompText(comp, "%s", Text(text));
    if (comp->type == UICOMP_EDITBOX) written_.Remember(name, Text(static_cast<UICompEditbox*>(comp)->text));
}

UICompEditbox* ScreenActorTypeAnimationEvents::ChangedField(const char* name) {
    UIComp* comp = GetComp(name);
    if (!comp || comp->type != UICOMP_EDITBOX) return nullptr;
    UICompEditbox* box = static_cast<UICompEditbox*>(comp);
    if (!written_.Changed(name, Text(box->text))) return nullptr;
    return box;
}

void ScreenActorTypeAnimationEvents::ApplyFloat(const char* name, float* field, float scale) {
    UICompEditbox* box = ChangedField(name);
    if (box && !box->text.IsEmpty()) *field = static_cast<float>(atof(Text(box->text)) * scale);
}

void ScreenActorTypeAnimationEvents::RebuildList() {
    UICompListbox* list = GetComp<UICompListbox>("Events");
    if (!list || !animation) {
        selected_event = nullptr;
        return;
    }
    const int selected = list->GetSelectedIndex();
    list->RemoveAllLines();
    for (const ActorAnimationEvent* event : animation->events) {
        const int line = list->AddLine(nullptr, "%s", Text(event->id));
        if (UICompListbox::Line* added = list->GetLine(line)) {
            added->id = event->id;
            added->right_text = G(event->trigger_time);
        }
    }
    list->SetSelectedIndex(selected);
    ActorAnimationEvent* now =
        selected >= 0 && selected < animation->events.Count() ? animation->events[selected] : nullptr;
    if (now != selected_event) written_.Forget();
    selected_event = now;
}

void ScreenActorTypeAnimationEvents::Refresh() {
    RebuildList();
    UIComp* info = GetComp("EventInfo");
    if (!selected_event) {
        Screens().SetCompVisible(info, false);
        return;
    }
    animation->Initialise(actor_type ? actor_type->model : nullptr);
    Screens().SetCompVisible(info, true);
    const ActorAnimationEvent* e = selected_event;
    WriteField("EventId", e->id);
    WriteField("EventTime", String::Format("%.3g", static_cast<double>(e->trigger_time)));
    Screens().SetCheckboxValue(GetComp("TriggerIfAnimationIsFadingOut"), e->trigger_if_fading_out);
    Screens().SetCheckboxValue(GetComp("TriggerIfAnimationBlendFactorIsZero"), e->trigger_if_blend_factor_is_zero);
    Screens().SetCheckboxValue(GetComp("TriggerIfActorIsDead"), e->trigger_if_dead);
    WriteField("EventEffect", e->effect ? e->effect->file_name : String("(none)"));
    WriteField("EventSoundEvent",
               e->HasSounds() ? e->sound_event->GetSummaryText() : String("Edit..."));
    WriteField("EventBoneId", e->bone_id);
    Screens().SetCheckboxValue(GetComp("EventIgnoreBoneOrientation"), e->ignore_bone_orientation);
    Screens().SetCheckboxValue(GetComp("EventSpawnEffectToLocalParticleSystem"),
                               e->spawn_effect_to_local_particle_system);
    WriteField("EventCommandWord", CommandText(e->command));
    WriteField("EventSpawnAngleZ", G(e->spawn_effect_angle_z * kDegreesPerRadian));
    WriteField("EventSpawnScale", G(e->spawn_effect_scale));
    WriteField("EventSpawnOffsetX", G(e->spawn_effect_offset[0]));
    WriteField("EventSpawnOffsetY", G(e->spawn_effect_offset[1]));
    WriteField("EventSpawnOffsetZ", G(e->spawn_effect_offset[2]));
}

void ScreenActorTypeAnimationEvents::ApplyFields() {
    ActorAnimationEvent* e = selected_event;
    if (!e || !animation) return;
    if (UICompEditbox* id = ChangedField("EventId")) {
        e->id = id->text;
        written_.Remember("EventId", Text(id->text));
    }
    if (UICompEditbox* time = ChangedField("EventTime")) {
        if (!time->text.IsEmpty()) {
            float t = static_cast<float>(atof(Text(time->text)));
            if (t < 0.0f) t = 0.0f;
            // A length of 0 or less sets no upper bound: the animation's length is not known.
            if (animation->length > 0.0f && t > animation->length) t = animation->length;
            e->trigger_time = t;
        }
    }
    e->trigger_if_fading_out =
        Screens().GetCheckboxValue(GetComp("TriggerIfAnimationIsFadingOut"), e->trigger_if_fading_out);
    e->trigger_if_blend_factor_is_zero =
        Screens().GetCheckboxValue(GetComp("TriggerIfAnimationBlendFactorIsZero"), e->trigger_if_blend_factor_is_zero);
    e->trigger_if_dead = Screens().GetCheckboxValue(GetComp("TriggerIfActorIsDead"), e->trigger_if_dead);
    e->ignore_bone_orientation =
        Screens().GetCheckboxValue(GetComp("EventIgnoreBoneOrientation"), e->ignore_bone_orientation);
    e->spawn_effect_to_local_particle_system = Screens().GetCheckboxValue(
        GetComp("EventSpawnEffectToLocalParticleSystem"), e->spawn_effect_to_local_particle_system);
    ApplyFloat("EventSpawnAngleZ", &e->spawn_effect_angle_z, static_cast<float>(kRadiansPerDegree));
    ApplyFloat("EventSpawnScale", &e->spawn_effect_scale, 1.0f);
    ApplyFloat("EventSpawnOffsetX", &e->spawn_effect_offset[0], 1.0f);
    ApplyFloat("EventSpawnOffsetY", &e->spawn_effect_offset[1], 1.0f);
    ApplyFloat("EventSpawnOffsetZ", &e->spawn_effect_offset[2], 1.0f);
}

void ScreenActorTypeAnimationEvents::SelectEvent(ActorAnimationEvent* event) {
    selected_event = event;
    UICompListbox* list = GetComp<UICompListbox>("Events");
    if (list && animation) list->SetSelectedIndex(IndexOfEvent(animation->events, event));
    Refresh();
    // By position, not by id: ids may repeat.
    if (list && animation) list->SetSelectedIndex(IndexOfEvent(animation->events, event));
    Refresh();
}

void ScreenActorTypeAnimationEvents::AddEvent() {
    if (!animation) return;
    ActorAnimationEvent* event = new ActorAnimationEvent();
    event->trigger_if_fading_out = true;
    event->trigger_if_blend_factor_is_zero = true;
    event->trigger_if_dead = true;
    event->id = String::Format("id%d", animation->events.Count());
    animation->AddEvent(event);
    if (UICompSlider* slider = GetComp<UICompSlider>("PreviewSlider")) {
        event->trigger_time = slider->value * animation->length;
    }
    SelectEvent(event);
}

void ScreenActorTypeAnimationEvents::DuplicateEvent() {
    UICompListbox* list = GetComp<UICompListbox>("Events");
    if (!animation || !list) return;
    const int index = list->GetSelectedIndex();
    if (index < 0 || index >= animation->events.Count()) return;
    ActorAnimationEvent* copy = CopyAnimationEvent(*animation->events[index]);
    copy->id = AnimationEventDuplicateId(Text(copy->id), animation->events);
    animation->AddEvent(copy);
    if (UICompSlider* slider = GetComp<UICompSlider>("PreviewSlider")) {
        copy->trigger_time = slider->value * animation->length;
    }
    SelectEvent(copy);
}

void ScreenActorTypeAnimationEvents::RemoveEvent() {
    UICompListbox* list = GetComp<UICompListbox>("Events");
    if (!list || !animation) return;
    preview.Release();
    const int index = list->GetSelectedIndex();
    if (index >= 0 && index < animation->events.Count()) {
        ActorAnimationEvent* doomed = animation->events[index];
        animation->events.RemoveAt(index);
        if (selected_event == doomed) selected_event = nullptr;
        delete doomed;
    }
    preview.SetActorType(actor_type);
    Refresh();
}

void ScreenActorTypeAnimationEvents::Replicate(const char* value) {
    if (!animation || !actor_type || !value || !*value) return;
    const std::string text = value;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string token = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        ActorAnimation* target = token.empty() ? nullptr : actor_type->FindAnimation(token.c_str());
        // The source itself (a repeated id naming it) is never emptied into itself.
        if (target && target != animation) {
            target->DeleteEvents();
            for (const ActorAnimationEvent* event : animation->events) {
                ActorAnimationEvent* copy = CopyAnimationEvent(*event);
                copy->trigger_time = ReplicatedTriggerTime(event->trigger_time, animation->length, target->length);
                target->AddEvent(copy);
            }
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    ScreenEditorPopup::Show("Replication Done",
                            Text(String::Format("Replicated %d events to animations:\n\n%s", animation->events.Count(),
                                                value)),
                            nullptr, nullptr, nullptr, nullptr, nullptr);
}

void ScreenActorTypeAnimationEvents::PositionAt(float fraction) {
    SOActor* actor = preview.GetFocusActor();
    if (!actor) return;
    const auto hold = [&](SOActor* who) {
        ActorAnimationTrack* track = LastTrack(who);
        if (!track) return;
        preview.paused = true;
        scrubbed = true;
        track->position = fraction * track->GetLength();
        track->last_event_time = track->position + 0.000001f;
    };
    for (ActorProp* prop : actor->props) {
        if (prop) hold(prop->actor);
    }
    hold(actor);
}

void ScreenActorTypeAnimationEvents::Scrub() {
    if (!animation) return;
    preview.PlayAnimation(Text(animation->id));
    if (!preview.GetFocusActor()) {
        preview.Reload();
        return;
    }
    if (Stage* stage = preview.GetStage()) {
        stage->stage_time = static_cast<uint32_t>(animation->length * 1000.0f + 50000.0f);
    }
    UICompSlider* slider = GetComp<UICompSlider>("PreviewSlider");
    float f = slider ? slider->value : 0.0f;
    if (slider && f >= 1.0f) {
        slider->SetValue(f - 0.000001f);
        f = slider->value;
    }
    PositionAt(f);
}

void ScreenActorTypeAnimationEvents::Restart(bool paused) {
    scrubbed = false;
    if (Stage* stage = preview.GetStage()) {
        if (stage->particle_system) stage->particle_system->Clear();
    }
    preview.Reload();
    if (animation) preview.PlayAnimation(Text(animation->id));
    preview.paused = paused;
}

vec3_t ScreenActorTypeAnimationEvents::SpawnPosition() const {
    SOActor* actor = preview.GetFocusActor();
    const ActorAnimationEvent* e = selected_event;
    if (!actor || !e) return vec3_t{0.0f, 0.0f, 0.0f};
    const vec3_t offset = {e->spawn_effect_offset[0], e->spawn_effect_offset[1], e->spawn_effect_offset[2]};
    if (!e->bone_id.IsEmpty()) {
        if (Screens().GetCheckboxValue(GetComp("EventIgnoreBoneOrientation"), false)) {
            const vec3_t bone = actor->GetBonePosition(Text(e->bone_id));
            return vec3_t{bone.x + offset.x, bone.y + offset.y, bone.z + offset.z};
        }
        float bone[16];
        actor->GetBoneTransform(Text(e->bone_id), bone);
        return TransformByMatrix(bone, offset);
    }
    return TransformByMatrix(actor->transform.world_matrix, offset);
}

vec3_t ScreenActorTypeAnimationEvents::SpawnDirection() const {
    SOActor* actor = preview.GetFocusActor();
    const ActorAnimationEvent* e = selected_event;
    if (!actor || !e) return vec3_t{1.0f, 0.0f, 0.0f};
    const float* w = actor->transform.world_matrix;
    if (e->bone_id.IsEmpty()) return vec3_t{w[0], w[4], w[8]};
    float m[16];
    actor->GetBoneTransform(Text(e->bone_id), m);
    float a = e->spawn_effect_angle_z;
    if (e->ignore_bone_orientation && !e->spawn_effect_to_local_particle_system) {
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        memcpy(m, identity, sizeof m);
        a += actor->transform.GetStageAngle();
    }
    const float c = std::cos(a), s = std::sin(a);
    return vec3_t{m[0] * c + m[1] * s, m[4] * c + m[5] * s, m[8] * c + m[9] * s};
}

void ScreenActorTypeAnimationEvents::DrawSpawnMarker() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !selected_event) return;
    spawn_markers_drawn++;
    if (g->DR_Graphics_SetTextTransform) draw_values::TextTransform(1.0f, 1.0f, 0.0f);
    if (g->DR_Graphics_SetTextAlign) draw_values::TextAlign(0);
    if (g->DR_Graphics_SetAlpha) draw_values::Alpha(1.0f);
    if (g->DR_Graphics_SetColor) draw_values::Color(1.0f, 1.0f, 1.0f);
    if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(1);
    const vec3_t p = SpawnPosition();
    const vec3_t d = SpawnDirection();
    if (g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&p.z);
    if (g->DR_Graphics_DrawRect) draw_values::Rect(p.x - 1.5f, p.y - 1.5f, 3.0f, 3.0f);
    if (g->DR_Graphics_DrawLine3D) {
        const dr_batch_vertex_t line[2] = {{p.x, p.y, p.z, 0xFFFFFFFFu, 0.0f, 0.0f},
                                           {p.x + 16.0f * d.x, p.y + 16.0f * d.y, p.z + 16.0f * d.z, 0xFFFFFFFFu,
                                            0.0f, 0.0f}};
        g->DR_Graphics_DrawLine3D(line);
    }
    if (selected_event->bone_id.IsEmpty()) return;
    if (g->DR_Graphics_SetTextAlign) draw_values::TextAlign(8);
    if (g->DR_Graphics_SetTextTransform) draw_values::TextTransform(0.5f, 0.5f, 0.0f);
    dr_font_t* font = GetEngineResources().small_font;
    if (font && g->DR_Graphics_DrawText) {
        const float x = p.x, y = p.y + 3.0f;
        g->DR_Graphics_DrawText(font, &x, &y, "%s", Text(selected_event->bone_id));
    }
}

void ScreenActorTypeAnimationEvents::OnDraw() {
    if (!leaving && transition_phase >= 1.0f) opaque = true;
    DrawComponents();
    if (!dr || !dr->graphics) return;
    const float one = 1.0f;
    if (dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&one);
    if (dr->graphics->DR_Graphics_SetColor) dr->graphics->DR_Graphics_SetColor(&one, &one, &one);
    if (dr->graphics->DR_Graphics_SetBlend) dr->graphics->DR_Graphics_SetBlend(1);
}

void ScreenActorTypeAnimationEvents::OnDrawComp(UIComp* comp) {
    if (Named(comp, "Preview") && actor_type) {
        preview.DrawToComp(comp, false, 0.0f);
        return;
    }
    if (!Named(comp, "PreviewSlider") || !actor_type || !animation) return;
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g) return;
    const UICompSlider* slider = static_cast<const UICompSlider*>(comp);
    dr_matrix4_t matrix;
    memcpy(matrix.m, comp->transform, sizeof matrix.m);
    if (g->DR_Graphics_PushWorldTransform) g->DR_Graphics_PushWorldTransform(&matrix);
    const float zero = 0.0f;
    if (g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&zero);
    if (animation->length > 0.0f && g->DR_Graphics_DrawRect) {
        const UICompListbox* list = GetComp<UICompListbox>("Events");
        const int selected = list ? list->GetSelectedIndex() : -1;
        const float width = comp->width_before_scaling;
        const float span = width - slider->padding_end - slider->padding_start;
        for (int i = 0; i < animation->events.Count(); i++) {
            const float x = slider->padding_start + animation->events[i]->trigger_time * span / animation->length;
            if (g->DR_Graphics_SetAlpha) draw_values::Alpha(i == selected ? 1.0f : 0.35f);
            if (g->DR_Graphics_SetColor) draw_values::Color(1.0f, 1.0f, 1.0f);
            draw_values::Rect(x, 2.0f, 2.0f, comp->height_before_scaling - 4.0f);
        }
    }
    if (g->DR_Graphics_PopWorldTransform) g->DR_Graphics_PopWorldTransform();
}

void ScreenActorTypeAnimationEvents::OnUpdate(float dt) {
    preview.Update(dt);
    Stage* stage = preview.GetStage();
    if (preview.paused && scrubbed && stage && stage->particle_system) {
        Stage* previous = Stage::GetActive();
        Stage::SetActive(stage);
        stage->particle_system->Update(dt);
        Stage::SetActive(previous);
    }
    UICompListbox* list = GetComp<UICompListbox>("Events");
    const int index = list ? list->GetSelectedIndex() : -1;
    const bool valid = animation && index >= 0 && index < animation->events.Count();
    Screens().SetCompEnabled(GetComp("RemoveSelectedEvent"), valid);
    Screens().SetCompEnabled(GetComp("DuplicateEvent"), valid);

    UICompSlider* slider = GetComp<UICompSlider>("PreviewSlider");
    ActorAnimationTrack* track = LastTrack(preview.GetFocusActor());
    if (!slider || !track) return;
    const float length = track->GetLength();
    const float value = length > 0.0f ? track->position / length : 0.0f;
    slider->value = value;
    if (UIComp* time = GetComp("PreviewTime")) {
        const float width = slider->width_before_scaling > 0.0f ? slider->width_before_scaling : 1.0f;
        time->position_x = slider->padding_start / width +
                            value * (1.0f - (slider->padding_start + slider->padding_end) / width) - 0.5f;
        Screens().SetCompText(time, "00:%.2f", static_cast<double>(track->position));
    }
}

void ScreenActorTypeAnimationEvents::OnEnter() {
    selected_event = nullptr;
    scrubbed = false;
    written_.Forget();
    if (UICompListbox* list = GetComp<UICompListbox>("Events")) list->SetSelectedIndex(-1);
    Screens().SetCompText(GetComp("Title"), "Events for animation '%s'", animation ? Text(animation->id) : "");
    if (animation) animation->SortEventsByTime();
    Refresh();
    preview.LoadStage(StagePreview::kActorTypeStage, actor_type, this);
}

void ScreenActorTypeAnimationEvents::OnBecameTop() {
    ActorAnimationTrack* track = LastTrack(preview.GetFocusActor());
    const float length = track ? track->GetLength() : 0.0f;
    const float f = track && length > 0.0f ? track->position / length : 0.0f;
    preview.SetActorType(actor_type);
    if (animation) preview.PlayAnimation(Text(animation->id));
    PositionAt(f);
    Refresh();
}

void ScreenActorTypeAnimationEvents::OnLeave() {
    if (animation) animation->SortEventsByTime();
    preview.Release();
}

void ScreenActorTypeAnimationEvents::OnBackAction() { Screens().PopScreen(this); }

bool ScreenActorTypeAnimationEvents::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    preview.HandleEvent(event);
    if (event->type == DR_EVENT_KEY_DOWN && !FocusIsEditbox(this)) {
        if (event->key.key == kKeySpace) OnClick(GetComp("PreviewPause"));
        if (event->key.key == kKeyBack) OnClick(GetComp("PreviewStop"));
    }
    // Up and Down step the number of a focused value box; the fields are then applied as after
    // any key.
    StepFocusedValueBox(this, event);
    if (event->type == DR_EVENT_KEY_DOWN || event->type == DR_EVENT_CHARACTER) {
        ApplyFields();
        RebuildList();
    }
    return true;
}

bool ScreenActorTypeAnimationEvents::OnClick(UIComp* comp) {
    if (!comp) return true;
    const char* name = comp->name.text;
    ActorAnimationEvent* e = selected_event;
    if (Is(name, "Back") || Is(name, "fader")) {
        Screens().PopScreen(this);
    } else if (Is(name, "Events")) {
        RebuildList();
        Refresh();
    } else if (Is(name, "OpenParticleEditor")) {
        Screen* editor = Screen::GetScreen("ParticleEffectEditor");
        Screens().PushScreenByName("ParticleEffectEditor");
        if (editor && e && e->effect) Screens().SendScreenMessage(editor, "SelectEffect", Text(e->effect->file_name));
    } else if (Is(name, "PreviewPlay")) {
        Restart(false);
    } else if (Is(name, "PreviewPause")) {
        scrubbed = false;
        preview.paused = !preview.paused;
    } else if (Is(name, "PreviewStop")) {
        Restart(true);
    } else if (Is(name, "PreviewSlider")) {
        if (!preview.GetFocusActor()) {
            if (animation) preview.PlayAnimation(Text(animation->id));
            preview.Reload();
            return true;
        }
        Scrub();
    } else if (Is(name, "EventCommandWord")) {
        if (e) {
            ScreenEditorCommandWordSelector::Show("Select Command Word", this, "SelectedCommandWord", &e->command,
                                                  true);
        }
    } else if (Is(name, "EventSoundEvent")) {
        if (e) {
            if (!e->sound_event) {
                e->sound_event_data = std::make_shared<SoundEvent>();
                e->sound_event = e->sound_event_data.get();
            }
            ScreenSoundEventEditor::Show(e->sound_event, false);
            preview.paused = true;
        }
    } else if (Is(name, "ReplicateEvents")) {
        if (animation && actor_type) {
            Array<String> tokens;
            for (const ActorAnimation* other : actor_type->animations) {
                if (other != animation) tokens.Add(other->id);
            }
            const String title = String::Format("Replicate '%s' events (%d) to other animations", Text(animation->id),
                                                animation->events.Count());
            ScreenEditorTokenSelector::Show(Text(title), this, "ReplicateEvents", tokens, Array<String>());
        }
    } else if (Is(name, "EventBoneId")) {
        const Model* type_model = actor_type ? actor_type->model : nullptr;
        if (!type_model || !type_model->skeleton) {
            OnScreenMessage("SelectedBoneId", "");
            return true;
        }
        const Model* model = animation && animation->model ? animation->model : type_model;
        if (model->skeleton && e) {
            Array<String> bones;
            for (const SkeletonBone* bone : model->skeleton->bones) bones.Add(bone->name);
            ScreenEditorValueSelector::Show("Select Bone Id", this, "SelectedBoneId", bones, Text(e->bone_id), true,
                                            Array<String>());
        }
    } else if (Is(name, "SetEventTimeToTimelineMarker")) {
        UICompSlider* slider = GetComp<UICompSlider>("PreviewSlider");
        if (e && slider && animation) e->trigger_time = slider->value * animation->length;
        Refresh();
        return true;
    }
    if (Is(name, "Back") || Is(name, "fader")) return true;

    ApplyFields();
    if (Is(name, "AddEvent")) {
        AddEvent();
    } else if (Is(name, "DuplicateEvent")) {
        DuplicateEvent();
    } else if (Is(name, "EventEffect")) {
        ScreenFilePicker::Show("effects/", "*.xml", true, "SelectedEventEffect", true);
    } else if (Is(name, "RemoveSelectedEvent")) {
        RemoveEvent();
    }
    return true;
}

void ScreenActorTypeAnimationEvents::OnScreenMessage(const char* key, const char* value) {
    const char* v = value ? value : "";
    if (Is(key, "DrawMarkers")) {
        if (Screens().GetScreenFromTop(0) == this && selected_event &&
            Screens().GetCheckboxValue(GetComp("DrawEffectSpawnMarker"), false)) {
            DrawSpawnMarker();
        }
    } else if (Is(key, "SelectedEventEffect")) {
        if (selected_event) selected_event->effect = *v ? ParticleEffectManager::GetEffect(v) : nullptr;
        Refresh();
    } else if (Is(key, "SelectedBoneId")) {
        if (selected_event) selected_event->bone_id = String(v);
        if (animation) animation->Initialise(actor_type ? actor_type->model : nullptr);
        Refresh();
    } else if (Is(key, "SelectedCommandWord")) {
        Refresh();
    } else if (Is(key, "ReplicateEvents")) {
        Replicate(v);
    }
}

void ScreenActorTypeAnimationEvents::OnScreenPointer(const char* key, void* value) {
    if (Is(key, "ActorType")) {
        actor_type = static_cast<ActorType*>(value);
    } else if (Is(key, "Anim")) {
        animation = static_cast<ActorAnimation*>(value);
        selected_event = nullptr;
        written_.Forget();
    } else if (Is(key, "AnimSet")) {
        animation_list = static_cast<Array<ActorAnimation*>*>(value);
    }
}
