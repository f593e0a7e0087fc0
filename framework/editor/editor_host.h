// What the editors ask of the framework's start-up, which registers the one host before any
// editor screen runs: notices on its message console, the stage editor's entry and the batch
// stage save, the mods folder and the detail presets. Without a host (a program or test built
// without the start-up) an idle one answers: notices are dropped, requests do nothing, the
// stage save fails and the mods folder is empty.
#pragma once

#include "engine/core/string.h"

class EditorHost {
public:
    virtual ~EditorHost() = default;
    // Shows the text on the message console for 5 seconds; level 1 marks a warning.
    virtual void AddConsoleText(int level, const char* text) = 0;
    // 1: restart the stage in the editor; 2: edit the current stage; other modes nothing.
    virtual void OpenStageEditor(int mode) = 0;
    // Loads the stage, saves it to its file and re-saves its chunks; false when either failed.
    virtual bool LoadAndSaveStage(const char* path) = 0;
    // Sends the screen message unless that screen is disabled.
    virtual void SendMessageUnlessDisabled(const char* screen, const char* key, const char* text) = 0;
    // The folder the mods are read from.
    virtual String GetModsFolder() const = 0;
    // Hands the detail preset's name to the active delegate.
    virtual void ApplyDetailLevel(const char* level) = 0;
};

// Null goes back to the idle host.
void SetEditorHost(EditorHost* host);
// The registered host, else the idle one.
EditorHost& GetEditorHost();

// Formats into 2048 bytes and shows the text on the console for 5 seconds.
void EditorConsolePrintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
