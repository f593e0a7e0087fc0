// The actor type editor's steps on the editor bench:
//   ate-log LABEL             the editor as it stands: "ate type: FILE" (or "(none)"), "ate
//                             mass: %g", "ate flags: %u", "ate hit points: %g", "ate unsaved:
//                             1" when the editor counts unsaved changes (else 0), "ate queue: N"
//                             (types still to validate), "ate preview: 1" with a preview stage
//                             (else 0), "ate actor: 1" with a focus actor (else 0), "ate
//                             thought: N", the focus actor's key value "thought" (-1 without),
//                             "ate thinks: N", how often the focus actor thought, "ate thinking
//                             stage: 1" when the preview stage lets its actors think (else 0)
//                             and "ate top: NAME", the top screen's name
//   ate-pixels LABEL          after the next frame, "Preview" cut into 8 x 8 cells, row by row:
//                             "ate cell: R,G,B" each, the cell's mean colour
//   ate-dismiss LABEL         an editor popup on top: "ate popup: TITLE|TEXT" (one line) and it
//                             leaves without a choice; "ate popup: (none)" without one
//   ate-file LABEL FILE WORD  the file of the res copy as the file system reads it: "ate file:
//                             EXISTS|CONTAINS" (1 or 0 each; CONTAINS: the text holds WORD)
#include <stdio.h>
#include <string.h>

#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/screen_actor_type_editor.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

// The first word of the step and the rest after it.
bool Split(const char* rest, std::string* first, std::string* tail) {
    const std::string text = rest ? rest : "";
    const size_t space = text.find(' ');
    *first = text.substr(0, space);
    *tail = space == std::string::npos ? "" : text.substr(space + 1);
    return !first->empty();
}

std::string LogEditor(const char* rest) {
    const char* label = rest && *rest ? rest : "editor";
    ScreenActorTypeEditor* editor = ScreenActorTypeEditor::Get();
    if (!editor) return "there is no actor type editor";
    const ActorType* type = editor->actor_type;
    BenchLog("Editor host [%s] ate type: %s", label, type ? type->file_name.c_str() : "(none)");
    if (type) {
        BenchLog("Editor host [%s] ate mass: %g", label, type->attributes.mass);
        BenchLog("Editor host [%s] ate flags: %u", label, type->attributes.actor_flags);
        BenchLog("Editor host [%s] ate hit points: %g", label, type->attributes.max_hit_points);
        BenchLog("Editor host [%s] ate unsaved: %d", label, editor->HasUnsavedChanges() ? 1 : 0);
    }
    BenchLog("Editor host [%s] ate queue: %d", label, editor->validation_queue.Count());
    BenchLog("Editor host [%s] ate preview: %d", label, editor->preview.GetStage() ? 1 : 0);
    const SOActor* actor = editor->preview.GetFocusActor();
    BenchLog("Editor host [%s] ate actor: %d", label, actor ? 1 : 0);
    const int32_t minus_one = -1;
    BenchLog("Editor host [%s] ate thought: %d", label,
             actor ? actor->key_values.GetKeyValueInteger("thought", minus_one) : -1);
    BenchLog("Editor host [%s] ate thinks: %d", label, actor ? actor->think_count : 0);
    const Stage* stage = editor->preview.GetStage();
    BenchLog("Editor host [%s] ate thinking stage: %d", label, stage && !stage->preview ? 1 : 0);
    const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    BenchLog("Editor host [%s] ate top: %s", label, top ? top->name.c_str() : "(none)");
    return "";
}

std::string DismissPopup(const char* rest) {
    const char* label = rest && *rest ? rest : "popup";
    ScreenManager& screens = ScreenManager::Instance();
    Screen* top = screens.GetScreenFromTop(0);
    if (!top || strcmp(top->name.c_str(), "EditorPopup") != 0) {
        BenchLog("Editor host [%s] ate popup: (none)", label);
        return "";
    }
    const std::string title = screens.GetCompText(top->GetComp("Title"), "").c_str();
    const std::string text = screens.GetCompText(top->GetComp("Text"), "").c_str();
    BenchLog("Editor host [%s] ate popup: %s|%s", label, BenchOneLine(title.c_str()).c_str(),
             BenchOneLine(text.c_str()).c_str());
    top->OnBackAction();
    return "";
}

std::string LogFile(const char* rest) {
    std::string label, tail, file, word;
    if (!Split(rest, &label, &tail) || !Split(tail.c_str(), &file, &word)) return "it needs a label and a file";
    std::string text;
    bool exists = false;
    if (dr && dr->fs && dr->fs->DR_FileSystem_OpenFile) {
        if (dr_file_t* handle = dr->fs->DR_FileSystem_OpenFile(file.c_str(), "rb")) {
            exists = true;
            char chunk[4096];
            for (size_t got; (got = dr->fs->DR_FileSystem_ReadFile(chunk, sizeof chunk, handle)) > 0;) {
                text.append(chunk, got);
            }
            dr->fs->DR_FileSystem_CloseFile(handle);
        }
    }
    const bool contains = exists && !word.empty() && text.find(word) != std::string::npos;
    BenchLog("Editor host [%s] ate file: %d|%d", label.c_str(), exists ? 1 : 0, contains ? 1 : 0);
    return "";
}

std::string MeasurePreview(const char* rest) {
    const std::string label = rest && *rest ? rest : "preview";
    const UIComp* comp = BenchFindShownComp("Preview");
    if (!comp) return "no preview is shown";
    float left = 0.0f, top = 0.0f;
    comp->GetTopLeft(&left, &top);
    const float width = comp->width, height = comp->height;
    BenchAfterNextDraw([label, left, top, width, height]() {
        const int kCells = 8;
        for (int row = 0; row < kCells; row++) {
            for (int column = 0; column < kCells; column++) {
                const int l = static_cast<int>(left + width * column / kCells);
                const int t = static_cast<int>(top + height * row / kCells);
                const int r = static_cast<int>(left + width * (column + 1) / kCells);
                const int b = static_cast<int>(top + height * (row + 1) / kCells);
                const BenchPixels pixels = BenchMeasurePixels(l, t, r, b, true);
                BenchLog("Editor host [%s] ate cell: %.1f,%.1f,%.1f", label.c_str(), pixels.mean[0], pixels.mean[1],
                         pixels.mean[2]);
            }
        }
    });
    return "";
}

BenchVerbRegistration log_editor("ate-log", LogEditor);
BenchVerbRegistration log_file("ate-file", LogFile);
BenchVerbRegistration dismiss_popup("ate-dismiss", DismissPopup);
BenchVerbRegistration measure_preview("ate-pixels", MeasurePreview);

}  // namespace
