// The editor bench's steps for the particle effect editor (the registered "ParticleEffectEditor"):
//   particle-log LABEL      what the editor edits and shows: "Editor host [LABEL] KIND: TEXT" with
//                           the kinds effect (file name or "(none)"), level, components, selected,
//                           line (each component line's text and right-hand text, "TEXT|RIGHT"),
//                           particles (live particles of the preview stage), spawn ("%.1f,%.1f,%.1f"),
//                           preview (1 while the preview stage is loaded) and, for each file name
//                           given after the label, "file NAME" with 1 when the search paths find it
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/file_text.h"
#include "framework/editor/screen_particle_effect_editor.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/render/particles/particle_system.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

ScreenParticleEffectEditor* Editor() {
    return dynamic_cast<ScreenParticleEffectEditor*>(Screen::FindScreen(ScreenParticleEffectEditor::kName));
}

std::string Log(const char* rest) {
    char label[128] = {0};
    int used = 0;
    if (sscanf(rest, "%127s %n", label, &used) < 1) return "it needs a label";
    ScreenParticleEffectEditor* editor = Editor();
    if (!editor) return "the particle effect editor is not registered";
    BenchLog("Editor host [%s] effect: %s", label, editor->effect ? editor->effect->file_name.c_str() : "(none)");
    BenchLog("Editor host [%s] level: %d", label, editor->detail_level);
    const Array<ParticleEffectComponent*>* list = editor->GetCurrentList();
    BenchLog("Editor host [%s] components: %d", label, list ? list->Count() : 0);
    const UICompListbox* listbox = editor->GetComp<UICompListbox>("EffectComponents");
    BenchLog("Editor host [%s] selected: %d", label, listbox ? listbox->GetSelectedIndex() : -1);
    for (int i = 0; listbox && i < listbox->GetLineCount(); i++) {
        const UICompListbox::Line* line = listbox->GetLine(i);
        BenchLog("Editor host [%s] line: %s|%s", label, BenchOneLine(line->text.c_str()).c_str(),
                 BenchOneLine(line->right_text.c_str()).c_str());
    }
    Stage* stage = editor->preview.GetStage();
    BenchLog("Editor host [%s] preview: %d", label, stage ? 1 : 0);
    BenchLog("Editor host [%s] particles: %d", label,
             stage && stage->particle_system ? stage->particle_system->GetParticleCount() : -1);
    BenchLog("Editor host [%s] spawn: %.1f,%.1f,%.1f", label, editor->spawn_position[0], editor->spawn_position[1],
             editor->spawn_position[2]);
    const char* files = rest + used;
    char name[512];
    int consumed = 0;
    while (sscanf(files, "%511s %n", name, &consumed) == 1) {
        const String found = FindFileInSearchPaths(name);
        BenchLog("Editor host [%s] file %s: %d", label, name, found.IsEmpty() ? 0 : 1);
        files += consumed;
    }
    return "";
}

BenchVerbRegistration log_step("particle-log", Log);

}  // namespace
