// The sound scape editor's entry point: edits a sound scape (a looping timeline of sound
// events), the shared cached scape itself, so edits show wherever it plays. For now only the
// request is kept.
#pragma once

class SoundScape;

// What the sound scape editor was asked to edit.
struct ScreenSoundScapeEditorRequest {
    bool shown = false;
    SoundScape* scape = nullptr;  // null: a new, empty scape
};

// stand-in(content_editors): the sound scape editor screen does not exist yet; it keeps one
// request until it is closed.
class ScreenSoundScapeEditor {
public:
    static void Show(SoundScape* scape);
    static const ScreenSoundScapeEditorRequest& GetRequest();
    static void Close();
};
