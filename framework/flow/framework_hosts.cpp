#include "framework/flow/framework_hosts.h"

#include "framework/editor/editor_host.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/screen_filter_chain.h"

namespace {

CobaltfernFramework& Framework() { return CobaltfernFramework::Instance(); }

class FrameworkEditorHost : public EditorHost {
public:
    void AddConsoleText(int level, const char* text) override { Framework().console.AddText(level, text); }
    void OpenStageEditor(int mode) override { Framework().OpenStageEditor(mode); }
    bool LoadAndSaveStage(const char* path) override { return Framework().LoadAndSaveStage(path); }
    void SendMessageUnlessDisabled(const char* screen, const char* key, const char* text) override {
        Framework().SendMessageUnlessDisabled(screen, key, text);
    }
    String GetModsFolder() const override { return Framework().mods.GetModsFolder(); }
    void ApplyDetailLevel(const char* level) override { Framework().ApplyDetailLevel(level); }
};

class FrameworkScreenFilterChain : public ScreenFilterChain {
public:
    Array<CobaltfernFilter*>& GetFilters() override { return Framework().screen_filters; }
    CobaltfernFilter* GetFilter(const char* name) const override { return Framework().GetScreenFilter(name); }
    dr_bitmap_t* Apply(dr_bitmap_t* source) override { return Framework().ApplyScreenFilters(source); }
    void Load() override { Framework().LoadScreenFilters(); }
    void Save() override { Framework().SaveScreenFilters(); }
};

}  // namespace

void RegisterFrameworkHosts() {
    // Kept for the whole process: a screen torn down at exit may still send its notice.
    static EditorHost* const editor_host = new FrameworkEditorHost();
    static ScreenFilterChain* const screen_filter_chain = new FrameworkScreenFilterChain();
    SetEditorHost(editor_host);
    SetScreenFilterChain(screen_filter_chain);
}
