// The editor bench's steps for the sound event and sound scape editors:
//   sound-editors LABEL   what both editors hold: the scape (name, length, playing, the
//                         player's time, the slider), each of its events, the sound event
//                         editor's event, and the sound channels playing now with their sound
//                         and volume
#include <string.h>

#include <string>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/audio_input_services/audio/sound_scape.h"
#include "framework/editor/screen_sound_event_editor.h"
#include "framework/editor/screen_sound_scape_editor.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

const char* Text(const String& text) { return text.text ? text.text : ""; }

std::string SoundNames(const SoundEvent& event) {
    std::string names;
    for (int i = 0; i < event.sounds.Count(); i++) {
        if (i > 0) names += ";";
        names += event.sounds[i] && event.sounds[i]->name ? event.sounds[i]->name : "";
    }
    return names;
}

void LogEvent(const char* label, const char* kind, const SoundEvent& e) {
    BenchLog("Editor host [%s] %s: %s|%g|%g|%g|%g..%g|%g..%g|%g..%g|%g..%g|%d|%d|%g|%g|%g|%s", label, kind,
             BenchOneLine(Text(e.id)).c_str(), e.time_key, e.delay_random, e.play_probability, e.volume_range.x,
             e.volume_range.y, e.frequency_range.x, e.frequency_range.y, e.pan_range.x, e.pan_range.y,
             e.radius_inner_outer.x, e.radius_inner_outer.y, e.looping ? 1 : 0, e.play_as_positional ? 1 : 0,
             e.fade_in_duration, e.fade_out_duration, e.play_duration, SoundNames(e).c_str());
}

std::string LogSoundEditors(const char* rest) {
    const std::string label = rest && *rest ? rest : "sound";
    const char* l = label.c_str();
    const ScreenManager& manager = ScreenManager::Instance();
    Screen* top = manager.GetScreenFromTop(0);
    BenchLog("Editor host [%s] top: %s", l, top ? top->GetName() : "(none)");

    auto* scapes = dynamic_cast<ScreenSoundScapeEditor*>(Screen::FindScreen(ScreenSoundScapeEditor::kName));
    const SoundScape* scape = scapes ? scapes->GetScape() : nullptr;
    if (scape) {
        const SoundScapePlayer* player = scapes->GetPlayer();
        const UIComp* timeline = scapes->GetComp("Timeline");
        BenchLog("Editor host [%s] scape: %s|%g|%d|playing=%d|player=%s|slider=%.3f|marker=%.2f", l, Text(scape->name),
                 scape->length_in_seconds, scape->events.Count(), scapes->IsPlaying() ? 1 : 0,
                 player ? std::to_string(player->timeline).c_str() : "none",
                 timeline ? manager.GetSliderValue(timeline) : -1.0f, scapes->GetMarkerTime());
        for (int i = 0; i < scape->events.Count(); i++) LogEvent(l, "scape event", *scape->events[i]);
        const SoundEvent* selected = scapes->GetSelectedEvent();
        const std::string id = selected ? BenchOneLine(Text(selected->id)) : "(none)";
        BenchLog("Editor host [%s] selected event: %s", l, id.c_str());
    } else {
        BenchLog("Editor host [%s] scape: (none)", l);
    }

    auto* events = dynamic_cast<ScreenSoundEventEditor*>(Screen::FindScreen(ScreenSoundEventEditor::kName));
    if (events && events->GetEvent()) {
        LogEvent(l, "sound event", *events->GetEvent());
    } else {
        BenchLog("Editor host [%s] sound event: (none)", l);
    }

    // The channels that sound now; a fading one shows the volume it has reached.
    const dr_audio_state_t* state = DRI_SOUNDS_GetAudioState();
    std::string playing;
    for (int i = 0; state && i < state->count; i++) {
        const dr_sound_channel_t& channel = state->channels[i];
        if (!channel.sound || !channel.started || !DR_Audio_IsChannelPlaying(channel.id)) continue;
        char entry[256];
        snprintf(entry, sizeof entry, "%s%s@%.2f%s", playing.empty() ? "" : ",",
                 channel.sound->name ? channel.sound->name : "", channel.volume, channel.sliding ? "~" : "");
        playing += entry;
    }
    BenchLog("Editor host [%s] playing: %s", l, playing.empty() ? "(none)" : playing.c_str());
    return "";
}

BenchVerbRegistration sound_editors("sound-editors", LogSoundEditors);

}  // namespace
