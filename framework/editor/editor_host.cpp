#include "framework/editor/editor_host.h"

#include <cstdarg>
#include <cstdio>

namespace {

// What the editors get while no start-up registered its host.
class IdleEditorHost : public EditorHost {
public:
    void AddConsoleText(int, const char*) override {}
    void OpenStageEditor(int) override {}
    bool LoadAndSaveStage(const char*) override { return false; }
    void SendMessageUnlessDisabled(const char*, const char*, const char*) override {}
    String GetModsFolder() const override { return String(); }
    void ApplyDetailLevel(const char*) override {}
};

IdleEditorHost g_idle_editor_host;
EditorHost* g_editor_host = nullptr;

}  // namespace

void SetEditorHost(EditorHost* host) { g_editor_host = host; }

EditorHost& GetEditorHost() { return g_editor_host ? *g_editor_host : g_idle_editor_host; }

void EditorConsolePrintf(int level, const char* format, ...) {
    if (!format) return;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    GetEditorHost().AddConsoleText(level, buffer);
}
