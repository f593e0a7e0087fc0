// The sound scape editor: the event list and panel, the fields and their read-back, the event
// commands, playback with the playhead, the file commands with their prompts, and the timeline.
#include "framework/editor/screen_sound_scape_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_registry.h"
#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/file_text.h"
#include "engine/core/root_services.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/draw_values.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/editor_host.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_sound_event_editor.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/engine_resources.h"
#include "framework/services/framework_services.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_slider.h"

namespace {

const int kKeySpace = 32;
const int kKeyControl = 17;
const int kDialogSave = 1;
const float kStopFadeSeconds = 0.5f;
const float kShortestLength = 0.1f;
const float kLongestLength = 180.0f;
const float kLengthWithoutText = 4.0f;
const float kNewScapeLength = 3.0f;
const int kIdCandidates = 1000;
const char* const kNoName = "new unsaved sound scape";
const char* const kUnnamedText =
    "The new unsaved sound scape has events that are in no file.\n\nThey are lost unless you save them.";

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
const char* Text(const String& text) { return text.text ? text.text : ""; }

bool HasName(const SoundScape* scape) { return scape && !scape->name.IsEmpty(); }

bool EndsWithXml(const char* path) {
    const size_t length = strlen(path);
    return length >= 4 && strcmp(path + length - 4, ".xml") == 0;
}

const char* EditboxText(const UIComp* comp) {
    if (!comp || comp->type != UICompEditbox::kType) return "";
    return Text(static_cast<const UICompEditbox*>(comp)->text);
}

}  // namespace

String MakeUniqueSoundEventId(const SoundScape& scape, const char* copied_id) {
    std::string base = copied_id ? copied_id : "";
    std::string digits;
    while (base.size() >= 2 && base.back() >= '0' && base.back() <= '9') {
        digits.insert(digits.begin(), base.back());
        base.pop_back();
    }
    // Long digit runs saturate rather than overflow.
    const long long n = digits.empty() ? 1 : std::min(strtoll(digits.c_str(), nullptr, 10), 1000000000000LL);
    for (int i = 1; i <= kIdCandidates; i++) {
        const std::string candidate = base + std::to_string(n + i);
        bool taken = false;
        for (int e = 0; e < scape.events.Count() && !taken; e++) taken = candidate == Text(scape.events[e]->id);
        if (!taken) return String(candidate.c_str());
    }
    return String((base + "_dup").c_str());
}

String SoundScapeSavePath(const char* chosen, String* name) {
    String path(chosen ? chosen : "");
    if (!EndsWithXml(Text(path))) path.AppendFormat(".xml");
    *name = String("");
    dr_string_list_t* search_paths =
        dr && dr->fs && dr->fs->DR_FileSystem_GetSearchPaths ? dr->fs->DR_FileSystem_GetSearchPaths() : nullptr;
    if (search_paths) {
        for (int i = 0; i < search_paths->count; i++) {
            const char* prefix = search_paths->items[i] ? search_paths->items[i] : "";
            if (strncmp(Text(path), prefix, strlen(prefix)) == 0) {
                *name = String(Text(path) + strlen(prefix));
                break;
            }
        }
        DR_ReleaseStringList(search_paths);
    }
    return path;
}

ScreenSoundScapeEditor::ScreenSoundScapeEditor() { SetName(kName); }

namespace {

// The end of the run may come after the sound registry has gone: the event's sounds are
// forgotten without releasing them.
void ForgetSounds(SoundEvent* event) {
    event->sounds.Clear();
    event->sounds_counted = false;
}

}  // namespace

ScreenSoundScapeEditor::~ScreenSoundScapeEditor() {
    // The player goes first: it holds the scapes' events.
    player_.reset();
    for (auto& event : removed_events_) ForgetSounds(event.get());
    for (auto& scape : made_scapes_) {
        for (int i = 0; i < scape->events.Count(); i++) ForgetSounds(scape->events[i]);
    }
}

void ScreenSoundScapeEditor::Show(SoundScape* scape) {
    Screen* screen = Screen::GetScreen(kName);
    if (!screen) return;
    Screens().SendScreenPointer(screen, "SoundScape", scape);
    Screens().PushScreen(screen);
}

bool ScreenSoundScapeEditor::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    scape_ = nullptr;
    selected_ = nullptr;
    return true;
}

// ---- The list and the panel. ----

int ScreenSoundScapeEditor::SelectedLine() const {
    const UICompListbox* list = GetComp<UICompListbox>("Events");
    if (!list || !scape_) return -1;
    const int index = list->GetSelectedIndex();
    return index >= 0 && index < scape_->events.Count() && index < list->GetLineCount() ? index : -1;
}

void ScreenSoundScapeEditor::RefreshEventList() {
    UICompListbox* list = GetComp<UICompListbox>("Events");
    if (!list) return;
    list->RemoveAllLines();
    if (scape_) {
        for (int i = 0; i < scape_->events.Count(); i++) {
            const SoundEvent* event = scape_->events[i];
            const int line = list->AddLine(nullptr, "%s", event->id.IsEmpty() ? "[NO ID]" : Text(event->id));
            list->SetLineId(line, Text(event->id));
            list->SetLineRightText(line, "%.2g", static_cast<double>(event->time_key));
        }
    }
    const int index = list->GetSelectedIndex();
    selected_ = scape_ && index >= 0 && index < scape_->events.Count() ? scape_->events[index] : nullptr;
}

void ScreenSoundScapeEditor::WriteField(const char* name, const String& text) {
    UIComp* comp = GetComp(name);
    if (!comp || comp->type != UICompEditbox::kType) return;
    // A text set here is no typing: the change notice it gives reads nothing back.
    writing_ = true;
    static_cast<UICompEditbox*>(comp)->SetText("%s", Text(text));
    writing_ = false;
    written_.Remember(name, EditboxText(comp));
}

UIComp* ScreenSoundScapeEditor::ChangedField(const char* name, bool* missing) {
    UIComp* comp = GetComp(name);
    *missing = !comp || comp->type != UICompEditbox::kType;
    if (*missing) return nullptr;
    if (!written_.Changed(name, EditboxText(comp))) return nullptr;
    return comp;
}

void ScreenSoundScapeEditor::RefreshPanel() {
    if (selected_) {
        if (UICompDropDownList* sounds = GetComp<UICompDropDownList>("Event_sounds")) {
            sounds->RemoveAllLines();
            for (int i = 0; i < selected_->sounds.Count(); i++) {
                const dr_sound_t* handle = selected_->sounds[i];
                const char* sound = handle && handle->name ? handle->name : "";
                sounds->AddLine(sound, sound);
            }
        }
    }
    RefreshEventList();
    UIComp* info = GetComp("EventInfo");
    if (!info || !scape_) return;
    WriteField("TimelineLength", String::Format("%.2g", static_cast<double>(scape_->length_in_seconds)));
    Screens().SetCompText(GetComp("SoundScapeFilename"), "%s", HasName(scape_) ? Text(scape_->name) : kNoName);
    Screens().SetCompVisible(info, selected_ != nullptr);
    if (!selected_) return;
    const String summary = selected_->GetSummaryText();
    Screens().SetCompText(GetComp("Event_Edit"), "%s", selected_->sounds.Count() > 0 ? Text(summary) : "Edit...");
    WriteField("Event_id", String(Text(selected_->id)));
    WriteField("Event_time_key", String::Format("%g", static_cast<double>(selected_->time_key)));
}

void ScreenSoundScapeEditor::ApplyFields() {
    if (!selected_ || !scape_) return;
    bool missing = false;
    // Texts the screen wrote are left unread: reading "%.2g" back would round the length.
    if (UIComp* length = ChangedField("TimelineLength", &missing); length || missing) {
        const char* text = EditboxText(length);
        float value = *text ? static_cast<float>(atof(text)) : kLengthWithoutText;
        if (!(value >= kShortestLength)) value = kShortestLength;
        if (value > kLongestLength) value = kLongestLength;
        scape_->length_in_seconds = value;
    }
    if (UIComp* id = ChangedField("Event_id", &missing); id || missing) selected_->id = String(EditboxText(id));
    if (UIComp* key = ChangedField("Event_time_key", &missing); key || missing) {
        selected_->time_key = static_cast<float>(atof(EditboxText(key)));
    }
}

float ScreenSoundScapeEditor::GetMarkerTime() const {
    const UIComp* timeline = GetComp("Timeline");
    if (!scape_ || !timeline) return 0.0f;
    const double at = static_cast<double>(Screens().GetSliderValue(timeline)) * scape_->length_in_seconds;
    return static_cast<float>(std::round(at * 100.0) / 100.0);
}

// ---- Playback. ----

void ScreenSoundScapeEditor::DeletePlayer() {
    if (!player_) return;
    player_->Stop(kStopFadeSeconds);
    player_.reset();
    FreeUnused();
}

void ScreenSoundScapeEditor::StartPlayback() {
    playing_ = true;
    DeletePlayer();
    player_ = std::make_unique<SoundScapePlayer>();
    player_->volume = 1.0f;
    player_->timeline = 0.0f;
    player_->SetSoundScape(scape_);
}

void ScreenSoundScapeEditor::StopPlayback() {
    playing_ = false;
    DeletePlayer();
}

void ScreenSoundScapeEditor::FreeUnused() {
    const auto held = [this](const SoundEvent* event) {
        if (!player_) return false;
        for (int i = 0; i < player_->event_players.Count(); i++) {
            if (player_->event_players[i].event == event) return true;
        }
        return false;
    };
    removed_events_.erase(std::remove_if(removed_events_.begin(), removed_events_.end(),
                                         [&](const std::unique_ptr<SoundEvent>& e) { return !held(e.get()); }),
                          removed_events_.end());
    made_scapes_.erase(std::remove_if(made_scapes_.begin(), made_scapes_.end(),
                                      [&](const std::unique_ptr<SoundScape>& s) {
                                          return s.get() != scape_ && !(player_ && player_->sound_scape == s.get());
                                      }),
                       made_scapes_.end());
}

void ScreenSoundScapeEditor::OnUpdate(float dt) {
    const bool valid = SelectedLine() >= 0;
    Screens().SetCompEnabled(GetComp("RemoveSelectedEvent"), valid);
    Screens().SetCompEnabled(GetComp("DuplicateSelectedEvent"), valid);
    UIComp* timeline = GetComp("Timeline");
    if (scape_ && timeline && playing_ && player_) {
        if (scape_->length_in_seconds > 0.0f) {
            Screens().SetSliderValue(timeline, player_->timeline / scape_->length_in_seconds);
        }
        player_->Update(dt);
        // The update has rebuilt the player's event list when the scape changed.
        if (!removed_events_.empty()) FreeUnused();
    }
}

// ---- Drawing. ----

void ScreenSoundScapeEditor::OnDraw() {
    DrawComponents();
    draw_values::Alpha(1.0f);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    dr->graphics->DR_Graphics_SetBlend(1);
}

void ScreenSoundScapeEditor::OnDrawComp(UIComp* comp) {
    if (!scape_ || !Named(comp, "Timeline") || comp->type != UICompSlider::kType) return;
    const UICompSlider* slider = static_cast<const UICompSlider*>(comp);
    const float a = comp->GetFinalAlpha();
    comp->PushTransform();
    const float depth = 0.0f;
    dr->graphics->DR_Graphics_SetDepthDefault(&depth);
    draw_values::Alpha(a);
    const float height = comp->height_before_scaling;
    const float start = slider->padding_start;
    const float w = comp->width_before_scaling - slider->padding_start - slider->padding_end;
    const float length = scape_->length_in_seconds;
    if (length > 0.0f) {
        const int selected_line = SelectedLine();
        for (int i = 0; i < scape_->events.Count(); i++) {
            const SoundEvent* event = scape_->events[i];
            const float x = start + w * event->time_key / length;
            draw_values::Alpha(i == selected_line ? a : a * 0.35f);
            draw_values::Color(1.0f, 1.0f, 1.0f);
            draw_values::Rect(x, 1.0f, 2.0f, height - 2.0f);
            if (event->delay_random > 0.0f) {
                draw_values::Alpha(a * 0.1f);
                draw_values::Rect(x, 7.0f, w * event->delay_random / length, height - 14.0f);
            }
        }
    }
    draw_values::Alpha(a);
    draw_values::TextAlign(12);
    if (dr_font_t* font = GetEngineResources().small_font) {
        const float x = start + w * slider->value, y = -10.0f;
        dr->graphics->DR_Graphics_DrawText(font, &x, &y, "%.2f", static_cast<double>(slider->value * length));
    }
    comp->PopTransform();
    Screens().ResetLineWidth();
}

// ---- Life cycle. ----

void ScreenSoundScapeEditor::NewScape() {
    made_scapes_.push_back(std::make_unique<SoundScape>());
    scape_ = made_scapes_.back().get();
    scape_->length_in_seconds = kNewScapeLength;
    selected_ = nullptr;
}

void ScreenSoundScapeEditor::OnEnter() {
    Screens().SetSliderValue(GetComp("Timeline"), 0.0f);
    if (!scape_) NewScape();
    selected_ = nullptr;
    written_.Forget();
    RefreshEventList();
    if (UICompListbox* list = GetComp<UICompListbox>("Events")) list->SetSelectedIndex(0);
    RefreshPanel();
}

void ScreenSoundScapeEditor::OnLeave() {
    DeletePlayer();
    scape_ = nullptr;
    selected_ = nullptr;
    pending_ = Pending::kNone;
    FreeUnused();
}

void ScreenSoundScapeEditor::OnBackAction() { LeaveWithPrompt(); }

void ScreenSoundScapeEditor::OnBecameTop() { RefreshPanel(); }

void ScreenSoundScapeEditor::OnScreenPointer(const char* key, void* value) {
    if (!Is(key, "SoundScape")) return;
    scape_ = static_cast<SoundScape*>(value);
    selected_ = nullptr;
    FreeUnused();
}

void ScreenSoundScapeEditor::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "AddSound")) {
        // The picker's "no file" answers without a path: nothing to add.
        if (!selected_ || !value || !*value) return;
        const String name = DR_Audio_SoundNameOfFile(value);
        // A counted reference, as the sounds of a loaded scape hold one each.
        dr_sound_t* sound = dr->audio->DR_Audio_LoadSound(name.c_str());
        if (!sound) return;
        if (selected_->sounds.Count() == 0) selected_->sounds_counted = true;
        selected_->sounds.Add(sound);
        RefreshPanel();
        if (UICompDropDownList* sounds = GetComp<UICompDropDownList>("Event_sounds")) {
            sounds->SetSelectedIndex(sounds->GetLineCount() - 1);
        }
        return;
    }
    if (Is(key, "OpenSoundScape")) {
        if (!value || !*value) return;
        SoundScape* opened = SoundScape::Get(value);
        if (!opened) return;
        scape_ = opened;
        selected_ = nullptr;
        FreeUnused();
        RefreshPanel();
    }
}

// ---- Files and prompts. ----

bool WriteSoundScapeFile(const SoundScape& scape, const char* path) {
    if (!path || !*path) return false;
    // The project's content is read-only to the file system; in a development environment the
    // editor writes scape files there all the same, as the stage editor writes stages: the file
    // beside its source is replaced once the whole new text is made.
    const int scheme = DRI_GetPathScheme(path);
    bool resource = scheme == DRI_SCHEME_RES;
    if (scheme == DRI_SCHEME_RELATIVE) {
        int index = -1;
        const String native = DRI_FindInSearchPaths(path, &index);
        resource = !native.IsEmpty() && index == DRI_SCHEME_RES;
    }
    if (!resource || !ProgramInfo::ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT")) {
        return scape.SaveToFile(path);
    }
    if (!EndsWithXml(path)) return false;
    DMDatabase* database = scape.SaveToDatabase();
    dr_buffer_t* text = database->SerializeToXml();
    const bool written =
        text && DRI_ReplaceGeneratedResource(DRI_GetPathRest(path), text->data, static_cast<size_t>(text->length));
    if (text) DR_ReleaseBuffer(text);
    delete database;
    return written;
}

bool ScreenSoundScapeEditor::WriteTo(const char* path) {
    if (!WriteSoundScapeFile(*scape_, path)) {
        EditorConsolePrintf(1, "Sound Scape '%s' could not be saved.", path);
        return false;
    }
    EditorConsolePrintf(0, "Sound Scape '%s' saved.", path);
    // The next read of the scape's file, under either of its names, reads what was written.
    DataManager& data = DataManager::GetProgramInstance();
    data.UnloadDatabaseByName(path);
    if (HasName(scape_)) data.UnloadDatabaseByName(Text(scape_->name));
    return true;
}

bool ScreenSoundScapeEditor::SaveAs() {
    if (!scape_ || !dr->fs->DR_FileSystem_ShowNativeFileSelectDialog) return false;
    const char* chosen = dr->fs->DR_FileSystem_ShowNativeFileSelectDialog("res://data/sound-scapes/", "*.xml",
                                                                          kDialogSave);
    if (!chosen) return false;
    String name;
    const String path = SoundScapeSavePath(chosen, &name);
    scape_->name = name;
    const bool written = WriteTo(Text(path));
    RefreshPanel();
    return written;
}

bool ScreenSoundScapeEditor::Save() {
    if (!scape_) return false;
    const String path = HasName(scape_) ? FindFileInSearchPaths(Text(scape_->name)) : String();
    if (path.IsEmpty()) return SaveAs();
    return WriteTo(Text(path));
}

void ScreenSoundScapeEditor::OnPromptReply(const char* chosen, void* editor) {
    static_cast<ScreenSoundScapeEditor*>(editor)->HandlePromptReply(chosen);
}

void ScreenSoundScapeEditor::HandlePromptReply(const char* chosen) {
    const Pending action = pending_;
    pending_ = Pending::kNone;
    // Only a written file lets a "Save" go on; "Leave" and "Discard" go on as they are.
    if (Is(chosen, "Save")) {
        if (Save()) RunPending(action);
    } else if (Is(chosen, "Leave") || Is(chosen, "Discard")) {
        RunPending(action);
    }
}

void ScreenSoundScapeEditor::RunPending(Pending action) {
    switch (action) {
        case Pending::kLeave:
            Screens().PopScreen(this);
            break;
        case Pending::kNewScape:
            DeletePlayer();
            NewScape();
            RefreshPanel();
            break;
        case Pending::kOpenScape:
            ScreenFilePicker::Show("sound-scapes", "*.xml", true, "OpenSoundScape", false);
            break;
        case Pending::kNone:
            break;
    }
}

bool ScreenSoundScapeEditor::ConfirmReplacing(Pending action) {
    // A scape without a name exists only here: its events would be lost.
    if (!scape_ || HasName(scape_) || scape_->events.Count() == 0) return true;
    pending_ = action;
    ScreenEditorPopup::Show("Save Changes?", kUnnamedText, "Save,Discard,Cancel", nullptr, nullptr, OnPromptReply,
                            this);
    return false;
}

void ScreenSoundScapeEditor::LeaveWithPrompt() {
    ApplyFields();
    if (HasName(scape_) && scape_->IsModified()) {
        pending_ = Pending::kLeave;
        const String text = String::Format(
            "File '%s' has unsaved changes.\n\nLeaving this screen will keep the changes in memory, but does not "
            "save them to disk.",
            Text(scape_->name));
        ScreenEditorPopup::Show("Save Changes?", text.c_str(), "Save,Leave,Cancel", nullptr, nullptr, OnPromptReply,
                                this);
        return;
    }
    if (ConfirmReplacing(Pending::kLeave)) Screens().PopScreen(this);
}

// ---- Clicks and keys. ----

bool ScreenSoundScapeEditor::OnClick(UIComp* comp) {
    if (!comp) return true;
    if (Named(comp, "Back") || Named(comp, "fader")) {
        LeaveWithPrompt();
        return true;
    }
    if (Named(comp, "NewSoundScape")) {
        if (ConfirmReplacing(Pending::kNewScape)) RunPending(Pending::kNewScape);
    } else if (Named(comp, "OpenSoundScape")) {
        if (ConfirmReplacing(Pending::kOpenScape)) RunPending(Pending::kOpenScape);
    } else if (Named(comp, "ReloadSoundScape")) {
        if (scape_ && HasName(scape_)) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(Text(scape_->name));
            scape_->Load(Text(scape_->name));
            selected_ = nullptr;
            written_.Forget();
        }
        RefreshPanel();
        return true;
    } else if (Named(comp, "SaveSoundScapeAs")) {
        SaveAs();
    } else if (Named(comp, "SaveSoundScape")) {
        Save();
        return true;
    } else if (Named(comp, "SoundScapeFilename")) {
        if (HasName(scape_) && dr->fs->DR_FileSystem_IsPathValid(Text(scape_->name)) &&
            dr->fs->DR_FileSystem_FileExists(Text(scape_->name))) {
            editor_entry_points::OpenPath(Text(scape_->name));
        }
        return true;
    } else if (Named(comp, "Events")) {
        RefreshEventList();
        RefreshPanel();
    } else if (Named(comp, "Timeline")) {
        if (player_ && scape_) player_->timeline = Screens().GetSliderValue(comp) * scape_->length_in_seconds;
    } else if (Named(comp, "Play")) {
        StartPlayback();
    } else if (Named(comp, "Stop")) {
        StopPlayback();
    } else if (Named(comp, "Event_SetTimeKeyFromTimelineMarker")) {
        if (selected_) {
            selected_->time_key = GetMarkerTime();
            RefreshPanel();
        }
    } else if (Named(comp, "Event_Edit")) {
        if (selected_) {
            playing_ = false;
            DeletePlayer();
            ScreenSoundEventEditor::Show(selected_, false);
            RefreshPanel();
        }
    } else if (Named(comp, "Event_AddSound")) {
        ScreenFilePicker::Show("sfx/", "*.*", true, "AddSound", true);
    } else if (Named(comp, "Event_RemoveSound")) {
        UICompDropDownList* sounds = GetComp<UICompDropDownList>("Event_sounds");
        const int i = sounds ? sounds->GetSelectedIndex() : -1;
        if (selected_ && i >= 0 && i < selected_->sounds.Count()) {
            dr_sound_t* removed = selected_->sounds[i];
            selected_->sounds.RemoveAt(i);
            if (selected_->sounds_counted && removed) dr->audio->DR_Audio_ReleaseSound(removed);
            RefreshPanel();
            sounds->SetSelectedIndex(i - 1);
        }
    }

    ApplyFields();
    UICompListbox* list = GetComp<UICompListbox>("Events");
    if (Named(comp, "AddEvent")) {
        if (scape_) {
            SoundEvent* event = new SoundEvent();
            event->id = String::Format("id%d", scape_->events.Count());
            event->time_key = GetMarkerTime();
            scape_->events.Add(event);
            scape_->generation++;  // every player of the scape rebuilds its event list
            selected_ = event;
            RefreshEventList();
            RefreshPanel();
            if (list) list->SelectLineById(Text(event->id));
            RefreshPanel();
        }
    } else if (Named(comp, "RemoveSelectedEvent")) {
        const int line = SelectedLine();
        if (line >= 0) {
            // Kept until no player of the screen holds it; the other players of the scape drop
            // it at their next update, as the scape's generation changes.
            removed_events_.emplace_back(scape_->events[line]);
            scape_->events.RemoveAt(line);
            scape_->generation++;
            selected_ = nullptr;
            RefreshPanel();
            FreeUnused();
        }
    } else if (Named(comp, "DuplicateSelectedEvent")) {
        const int line = SelectedLine();
        if (line >= 0) {
            SoundEvent* copy = new SoundEvent();
            copy->CopyFrom(*scape_->events[line]);
            copy->id = MakeUniqueSoundEventId(*scape_, Text(scape_->events[line]->id));
            copy->time_key = GetMarkerTime();
            scape_->events.Add(copy);
            scape_->generation++;
            if (list) list->SetSelectedIndex(scape_->events.Count() - 1);
            RefreshPanel();
        }
    } else if (Named(comp, "SortEvents")) {
        if (scape_ && scape_->events.Count() >= 2) {
            std::stable_sort(scape_->events.begin(), scape_->events.end(),
                             [](const SoundEvent* a, const SoundEvent* b) { return a->time_key < b->time_key; });
            scape_->generation++;
            RefreshPanel();
        }
    }
    return true;
}

void ScreenSoundScapeEditor::OnEditboxChanged(UICompEditbox* editbox) {
    (void)editbox;
    if (writing_) return;
    ApplyFields();
    RefreshEventList();
}

bool ScreenSoundScapeEditor::OnEvent(const dr_event_t* event) {
    if (!event) return true;
    if (event->type == DR_EVENT_KEY_DOWN || event->type == DR_EVENT_CHARACTER) {
        ApplyFields();
        RefreshEventList();
    }
    if (event->type == DR_EVENT_KEY_DOWN && (event->key.key == kKeySpace || event->key.key == kKeyControl)) {
        OnClick(GetComp(playing_ ? "Stop" : "Play"));
    }
    return true;
}
