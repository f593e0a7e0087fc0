// The sound event editor: the fields and their read-back, the range texts, the sound list, the
// preview and the keys.
#include "framework/editor/screen_sound_event_editor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_registry.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/editor/editor_value_steps.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const int kKeySpace = 32;
const int kKeyControl = 17;
const float kPreviewFadeSeconds = 0.5f;
const float kTransitionSpeed = 4.0f;
const dr_vector2_t kDefaultRadius = {500.0f, 1000.0f};

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

String Number(float value) { return String::Format("%g", static_cast<double>(value)); }

// The arrow-key steps of the fields: seconds by tenths, the probability by whole percents,
// volume, frequency and pan by tenths (pan between -1 and 1), the radii by ten stage units.
EditorValueRange FieldRange(const UIComp* box) {
    EditorValueRange range;
    range.minimum = 0.0f;
    if (Named(box, "Event_play_probability")) {
        range.step = 1.0f;
        range.maximum = 100.0f;
    } else if (Named(box, "Event_pan_range")) {
        range.step = 0.1f;
        range.minimum = -1.0f;
        range.maximum = 1.0f;
    } else if (Named(box, "Event_radius_inner_outer")) {
        range.step = 10.0f;
    } else {
        range.step = 0.1f;
    }
    return range;
}

const char* const kNumberFields[] = {"Event_time_key", "Event_delay_random", "Event_play_probability",
                                     "Event_fade_in_duration", "Event_fade_out_duration", "Event_play_duration",
                                     "Event_volume_range", "Event_frequency_range", "Event_pan_range",
                                     "Event_radius_inner_outer", nullptr};

}  // namespace

String FormatSoundEventRange(const dr_vector2_t& range) {
    if (range.x == range.y) return Number(range.x);
    return String::Format("%g..%g", static_cast<double>(range.x), static_cast<double>(range.y));
}

dr_vector2_t ParseSoundEventRange(const char* text, float empty_value) {
    dr_vector2_t range = {empty_value, empty_value};
    if (!text) return range;
    const char* separator = strchr(text, ';') ? ";" : "..";
    const size_t separator_length = strlen(separator);
    int parts = 0;
    const char* at = text;
    while (*at && parts < 2) {
        const char* end = strstr(at, separator);
        const size_t length = end ? static_cast<size_t>(end - at) : strlen(at);
        if (length > 0) {
            const std::string part(at, length);
            const float value = static_cast<float>(atof(part.c_str()));
            if (parts == 0) range.x = value;
            range.y = value;
            parts++;
        }
        if (!end) break;
        at = end + separator_length;
    }
    return range;
}

String FormatSoundEventProbability(float probability) {
    return String::Format("%d", static_cast<int>(std::lround(static_cast<double>(probability) * 100.0)));
}

ScreenSoundEventEditor::ScreenSoundEventEditor() { SetName(kName); }

ScreenSoundEventEditor::~ScreenSoundEventEditor() {
    // The end of the run may come after the sound registry has gone: the scratch event's sounds
    // are forgotten without releasing them.
    if (scratch_) {
        scratch_->sounds.Clear();
        scratch_->sounds_counted = false;
    }
}

void ScreenSoundEventEditor::Show(SoundEvent* event, bool show_id_and_time_key) {
    Screen* screen = Screen::GetScreen(kName);
    if (!screen) return;
    if (ScreenSoundEventEditor* editor = dynamic_cast<ScreenSoundEventEditor*>(screen)) {
        editor->show_id_and_time_key_ = show_id_and_time_key;
    }
    Screens().SendScreenPointer(screen, "SoundEvent", event);
    Screens().PushScreen(screen);
}

bool ScreenSoundEventEditor::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    event_ = nullptr;
    return true;
}

void ScreenSoundEventEditor::OnDraw() {
    DrawComponents();
    if (!dr || !dr->graphics) return;
    const float one = 1.0f;
    if (dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&one);
    if (dr->graphics->DR_Graphics_SetColor) dr->graphics->DR_Graphics_SetColor(&one, &one, &one);
    if (dr->graphics->DR_Graphics_SetBlend) dr->graphics->DR_Graphics_SetBlend(1);
}

void ScreenSoundEventEditor::OnUpdate(float dt) { preview_.Update(dt); }

void ScreenSoundEventEditor::OnEnter() {
    if (!event_) {
        // Edited only while the screen is open; nothing saves it.
        scratch_ = std::make_unique<SoundEvent>();
        event_ = scratch_.get();
    }
    preview_.event = event_;
    FillSoundList();
    if (UICompListbox* events = GetComp<UICompListbox>("Events")) events->SetSelectedIndex(0);
    if (UICompDropDownList* sounds = GetComp<UICompDropDownList>("Event_sounds")) sounds->SetSelectedIndex(0);
    RefreshFields();
}

void ScreenSoundEventEditor::OnLeave() {
    preview_.Stop(kPreviewFadeSeconds);
    preview_.event = nullptr;
    event_ = nullptr;
    scratch_.reset();
    written_.Forget();
}

void ScreenSoundEventEditor::Leave() {
    ApplyFields();
    Screens().PopScreen(this);
}

void ScreenSoundEventEditor::OnBackAction() { Leave(); }

void ScreenSoundEventEditor::OnBecameTop() { RefreshFields(); }

void ScreenSoundEventEditor::FillSoundList() {
    UICompDropDownList* list = GetComp<UICompDropDownList>("Event_sounds");
    if (!event_ || !list) return;
    list->RemoveAllLines();
    for (int i = 0; i < event_->sounds.Count(); i++) {
        const dr_sound_t* sound = event_->sounds[i];
        const char* name = sound && sound->name ? sound->name : "";
        list->AddLine(name, name);
    }
}

void ScreenSoundEventEditor::WriteField(const char* name, const String& text) {
    UICompEditbox* box = GetComp<UICompEditbox>(name);
    if (!box) return;
    // A text set here is no typing: the change notice it gives reads nothing back.
    writing_ = true;
    box->SetText("%s", text.c_str());
    writing_ = false;
    written_.Remember(name, box->text.c_str() ? box->text.c_str() : "");
}

UICompEditbox* ScreenSoundEventEditor::ChangedField(const char* name, bool* missing) {
    UICompEditbox* box = GetComp<UICompEditbox>(name);
    *missing = box == nullptr;
    if (!box) return nullptr;
    const char* text = box->text.c_str() ? box->text.c_str() : "";
    if (!written_.Changed(name, text)) return nullptr;
    return box;
}

void ScreenSoundEventEditor::RefreshFields() {
    FillSoundList();
    UIComp* info = GetComp("EventInfo");
    if (!info) return;
    Screens().SetCompVisible(info, event_ != nullptr);
    if (!event_) return;
    Screens().SetCompVisible(GetComp("Event_id"), show_id_and_time_key_);
    Screens().SetCompVisible(GetComp("Event_time_key"), show_id_and_time_key_);
    WriteField("Event_id", String(event_->id.c_str() ? event_->id.c_str() : ""));
    WriteField("Event_time_key", Number(event_->time_key));
    WriteField("Event_delay_random", Number(event_->delay_random));
    WriteField("Event_play_probability", FormatSoundEventProbability(event_->play_probability));
    Screens().SetCheckboxValue(GetComp("Event_looping"), event_->looping);
    Screens().SetCheckboxValue(GetComp("Event_play_as_positional"), event_->play_as_positional);
    WriteField("Event_fade_in_duration", Number(event_->fade_in_duration));
    WriteField("Event_fade_out_duration", Number(event_->fade_out_duration));
    WriteField("Event_play_duration", Number(event_->play_duration));
    WriteField("Event_volume_range", FormatSoundEventRange(event_->volume_range));
    WriteField("Event_frequency_range", FormatSoundEventRange(event_->frequency_range));
    WriteField("Event_pan_range", FormatSoundEventRange(event_->pan_range));
    WriteField("Event_radius_inner_outer", FormatSoundEventRange(event_->radius_inner_outer));
}

void ScreenSoundEventEditor::ApplyFields() {
    if (!event_) return;
    SoundEvent& e = *event_;
    bool missing = false;
    // A missing component gives the value of an empty one; a text the screen wrote itself is
    // left unread, so viewing never rounds a value.
    const auto text_of = [](const UICompEditbox* box) { return box && box->text.c_str() ? box->text.c_str() : ""; };
    const auto number = [&](const char* name, float* field) {
        const UICompEditbox* box = ChangedField(name, &missing);
        if (box || missing) *field = static_cast<float>(atof(text_of(box)));
    };
    const auto range = [&](const char* name, dr_vector2_t* field, float empty_value) {
        const UICompEditbox* box = ChangedField(name, &missing);
        if (box || missing) *field = ParseSoundEventRange(text_of(box), empty_value);
    };

    if (const UICompEditbox* id = ChangedField("Event_id", &missing)) {
        e.id = String(text_of(id));
    } else if (missing) {
        e.id = String("");
    }
    number("Event_time_key", &e.time_key);
    number("Event_delay_random", &e.delay_random);
    if (const UICompEditbox* box = ChangedField("Event_play_probability", &missing)) {
        e.play_probability = box->text.IsEmpty() ? 1.0f : static_cast<float>(atoi(text_of(box))) / 100.0f;
    } else if (missing) {
        e.play_probability = 1.0f;
    }
    e.looping = Screens().GetCheckboxValue(GetComp("Event_looping"), e.looping);
    e.play_as_positional = Screens().GetCheckboxValue(GetComp("Event_play_as_positional"), e.play_as_positional);
    number("Event_fade_in_duration", &e.fade_in_duration);
    number("Event_fade_out_duration", &e.fade_out_duration);
    number("Event_play_duration", &e.play_duration);
    range("Event_volume_range", &e.volume_range, 1.0f);
    range("Event_frequency_range", &e.frequency_range, 1.0f);
    // An empty pan box centres the sound, as an event without a pan range does.
    range("Event_pan_range", &e.pan_range, 0.0f);

    UICompEditbox* radius = ChangedField("Event_radius_inner_outer", &missing);
    if (radius && !radius->text.IsEmpty()) {
        e.radius_inner_outer = ParseSoundEventRange(text_of(radius), 1.0f);
    } else if (radius || missing) {
        e.radius_inner_outer = kDefaultRadius;
        if (radius && !radius->editing) WriteField("Event_radius_inner_outer", FormatSoundEventRange(kDefaultRadius));
    }
}

void ScreenSoundEventEditor::Play() {
    preview_.Stop(kPreviewFadeSeconds);
    preview_.PlayPlain(1.0f);
}

void ScreenSoundEventEditor::RemoveSelectedSound() {
    UICompDropDownList* list = GetComp<UICompDropDownList>("Event_sounds");
    if (!list || !event_) return;
    const int index = list->GetSelectedIndex();
    Array<dr_sound_t*>& sounds = event_->sounds;
    if (index < 0 || index >= sounds.Count()) return;
    dr_sound_t* removed = sounds[index];
    sounds.RemoveAt(index);
    // A list that holds references gives the removed sound's back.
    if (event_->sounds_counted && removed) dr->audio->DR_Audio_ReleaseSound(removed);
    FillSoundList();
    list->SetSelectedIndex(index - 1);
}

bool ScreenSoundEventEditor::OnClick(UIComp* comp) {
    if (Named(comp, "Back") || Named(comp, "fader")) {
        Leave();
        return true;
    }
    if (Named(comp, "Play")) {
        Play();
    } else if (Named(comp, "Stop")) {
        preview_.Stop(kPreviewFadeSeconds);
    } else if (Named(comp, "Event_AddSound")) {
        ScreenFilePicker::Show("sfx/", "*.*", true, "AddSound", true);
    } else if (Named(comp, "Event_RemoveSound")) {
        RemoveSelectedSound();
    }
    ApplyFields();
    return true;
}

bool ScreenSoundEventEditor::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    // Up and Down step the focused number field; the changed text is applied as typing is.
    if (StepFocusedValueBox(this, event, FieldRange, kNumberFields)) return true;
    if (event->type == DR_EVENT_KEY_DOWN || event->type == DR_EVENT_CHARACTER) ApplyFields();
    if (event->type == DR_EVENT_KEY_DOWN && (event->key.key == kKeySpace || event->key.key == kKeyControl)) {
        OnClick(GetComp("Play"));
    }
    return true;
}

void ScreenSoundEventEditor::OnEditboxChanged(UICompEditbox* editbox) {
    (void)editbox;
    if (!writing_) ApplyFields();
}

void ScreenSoundEventEditor::OnScreenMessage(const char* key, const char* value) {
    if (!Is(key, "AddSound")) return;
    // The picker's "no file" answers without a path: nothing to add.
    if (!event_ || !value || !*value) return;
    const String name = DR_Audio_SoundNameOfFile(value);
    dr_sound_t* sound = dr->audio->DR_Audio_LoadSound(name.c_str());
    if (!sound) return;
    // The loaded reference belongs to the list: a list without sounds starts holding them.
    if (event_->sounds.Count() == 0) event_->sounds_counted = true;
    event_->sounds.Add(sound);
    RefreshFields();
    if (UICompDropDownList* list = GetComp<UICompDropDownList>("Event_sounds")) {
        list->SetSelectedIndex(list->GetLineCount() - 1);
    }
}

void ScreenSoundEventEditor::OnScreenPointer(const char* key, void* value) {
    if (!Is(key, "SoundEvent")) return;
    event_ = static_cast<SoundEvent*>(value);
    preview_.event = event_;
    written_.Forget();
}
