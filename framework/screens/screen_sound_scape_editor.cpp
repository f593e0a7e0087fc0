// The sound scape editor's kept request.
#include "framework/screens/screen_sound_scape_editor.h"

namespace {

ScreenSoundScapeEditorRequest g_sound_scape_editor;

}  // namespace

void ScreenSoundScapeEditor::Show(SoundScape* scape) {
    g_sound_scape_editor.shown = true;
    g_sound_scape_editor.scape = scape;
}

const ScreenSoundScapeEditorRequest& ScreenSoundScapeEditor::GetRequest() { return g_sound_scape_editor; }

void ScreenSoundScapeEditor::Close() {
    g_sound_scape_editor.shown = false;
    g_sound_scape_editor.scape = nullptr;
}
