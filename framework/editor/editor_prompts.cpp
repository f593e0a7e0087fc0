// The editors' questions: the platform's queued answers first, then the editor popup's text entry
// and the file picker screen.
#include "framework/editor/editor_prompts.h"

#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_file_picker.h"

namespace {

// The answer of the one file question open at a time; a newer question replaces it.
EditorAnswer g_file_answer;

void AnswerFile(const char* picked_file, void* data) {
    (void)data;
    EditorAnswer answer = std::move(g_file_answer);
    g_file_answer = nullptr;
    // An empty pick ("select none") is no file.
    if (answer && picked_file && *picked_file) answer(picked_file);
}

// The wildcard items as the picker lists them: ';' between them.
std::string PickerWildcards(const char* wildcards) {
    std::string items = wildcards && *wildcards ? wildcards : "*.*";
    for (char& c : items) {
        if (c == ',') c = ';';
    }
    return items;
}

}  // namespace

int EditorPlatformAnswerWaiting() {
    const char* said = dr && dr->DR_Call ? dr->DR_Call("PromptAnswerWaiting", nullptr) : nullptr;
    if (!said) return -1;
    return strcmp(said, "1") == 0 ? 1 : 0;
}

void EditorAskValue(const char* command, const char* current, EditorAnswer answer) {
    if (!command) return;
    if (EditorPlatformAnswerWaiting() == 0 && ScreenEditorPopup::Exists()) {
        const char* question = strchr(command, ':');
        question = question ? question + 1 : command;
        while (*question == ' ') question++;
        ScreenEditorPopup::ShowTextEntry(question, current, std::move(answer));
        return;
    }
    const char* said = dr && dr->DR_Call ? dr->DR_Call(command, current) : nullptr;
    if (!said) return;
    // The platform's reply stays valid only until its next question: the answer gets a copy.
    const String copy(said);
    if (answer) answer(copy.c_str());
}

void EditorChooseFile(const char* start_folder, const char* wildcards, int mode, const char* name,
                      EditorAnswer answer) {
    ScreenFilePicker* picker = ScreenFilePicker::Find();
    if (EditorPlatformAnswerWaiting() == 0 && picker && !picker->disabled) {
        g_file_answer = std::move(answer);
        const std::string items = PickerWildcards(wildcards);
        // The native dialog's content folder "res://data/" is the content's root here.
        std::string folder = start_folder && *start_folder ? start_folder : "res://";
        if (folder.rfind("res://data/", 0) == 0) folder = "res://" + folder.substr(strlen("res://data/"));
        if (mode == kEditorChooseSave) {
            ScreenFilePicker::ShowForSave(folder.c_str(), items.c_str(), name, AnswerFile, nullptr);
        } else {
            ScreenFilePicker::ShowWithCallback(folder.c_str(), items.c_str(), true, false, AnswerFile, nullptr);
        }
        return;
    }
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_ShowNativeFileSelectDialog) return;
    const char* chosen = dr->fs->DR_FileSystem_ShowNativeFileSelectDialog(start_folder, wildcards, mode);
    if (!chosen) return;
    const String copy(chosen);
    if (answer) answer(copy.c_str());
}
