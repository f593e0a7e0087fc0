// The new-stage dialog: defaults on entry, the checks, the creation (and for multichunk stages
// the folder and the index file) and the restart of the stage editor.
#include "framework/editor/screen_stage_editor_new_stage.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/path_rules.h"
#include "engine/data/search_paths.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage.h"

namespace {

// The new stage's folder. The project's content takes no folders through the file system; in a
// development environment the folder is made where the stage's files will be written, as the
// stage writer writes them there.
void CreateStageFolder(const char* directory) {
    if (dr && dr->fs && dr->fs->DR_FileSystem_CreateDirectory && dr->fs->DR_FileSystem_CreateDirectory(directory)) {
        return;
    }
    const int scheme = DRI_GetPathScheme(directory);
    if ((scheme == DRI_SCHEME_RELATIVE || scheme == DRI_SCHEME_RES) &&
        ProgramInfo::ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT")) {
        DRI_CreateGeneratedResourceDirectory(directory);
    }
}

const int kKeyEnter = 13;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}

// A field's decimal integer; a missing field or a text that does not start with a number is 0.
int ReadInt(const Screen* screen, const char* name) {
    const String text = Screens().GetCompText(screen->GetComp(name), "");
    return static_cast<int>(strtol(text.c_str(), nullptr, 10));
}

void ShowPopup(const char* title, const char* text) {
    ScreenEditorPopup::Show(title, text, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool IsPathValid(const char* path) {
    return dr && dr->fs && dr->fs->DR_FileSystem_IsPathValid && dr->fs->DR_FileSystem_IsPathValid(path);
}

bool FileExists(const char* path) {
    return dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path);
}

}  // namespace

ScreenStageEditorNewStage::ScreenStageEditorNewStage() { SetName(kName); }

bool ScreenStageEditorNewStage::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    return true;
}

void ScreenStageEditorNewStage::OnEnter() {
    ScreenManager& screens = Screens();
    screens.SetCompText(GetComp("StageWidth"), "%s", kDefaultSize);
    screens.SetCompText(GetComp("StageHeight"), "%s", kDefaultSize);
    screens.SetKeyboardFocusComp(GetComp("StageWidth"));
    screens.SetCheckboxValue(GetComp("IsMultichunk"), false);
    screens.SetCompText(GetComp("Filename"), "%s", kDefaultFolder);
}

void ScreenStageEditorNewStage::OnUpdate(float dt) {
    (void)dt;
    ScreenManager& screens = Screens();
    screens.SetCompVisible(GetComp("marker_streamable_details"),
                           screens.GetCheckboxValue(GetComp("IsMultichunk"), false));
}

void ScreenStageEditorNewStage::OnBackAction() { Screens().PopScreen(this); }

bool ScreenStageEditorNewStage::OnClick(UIComp* comp) {
    if (Named(comp, "Create")) {
        Create();
        return true;
    }
    if (Named(comp, "Back")) {
        Screens().PopScreen(this);
        return true;
    }
    return false;
}

bool ScreenStageEditorNewStage::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN || event->key.key != kKeyEnter) return false;
    // The fields are read as they stand, also the one still being typed in.
    Create();
    return true;
}

String ScreenStageEditorNewStage::IndexFileFor(const char* folder) {
    String path(folder ? folder : "");
    const char* text = path.c_str();
    const size_t length = strlen(text);
    if (length == 0 || text[length - 1] != '/') path = String::Format("%s/", text);
    return String::Format("%s%s", path.c_str(), kIndexName);
}

bool ScreenStageEditorNewStage::Create() {
    ScreenManager& screens = Screens();
    const int width = ReadInt(this, "StageWidth");
    const int height = ReadInt(this, "StageHeight");
    if (width < 1 || height < 1) {
        if (dr && dr->DR_Popup) dr->DR_Popup(1, "Invalid dimensions %dx%d.", width, height);
        return false;
    }
    const String folder = screens.GetCompText(GetComp("Filename"), "");
    const bool multichunk = screens.GetCheckboxValue(GetComp("IsMultichunk"), false);
    String index_file;
    if (multichunk) {
        const String chunk_text = String::Format("One chunk size is %dx%d. Stage size needs to be a multiple of that.",
                                                 kChunkCells, kChunkCells);
        if (width < kChunkCells || height < kChunkCells) {
            ShowPopup("Too small", chunk_text.c_str());
            return false;
        }
        if (width % kChunkCells != 0 || height % kChunkCells != 0) {
            ShowPopup("Stage size mismatch", chunk_text.c_str());
            return false;
        }
        // The path check also refuses "..", a leading "/" and doubled slashes, so the folder
        // stays below its scheme's base directory.
        if (!IsPathValid(folder.c_str())) {
            const String title = String::Format("Filename not '%s' valid.", folder.c_str());
            ShowPopup(title.c_str(), folder.c_str());
            return false;
        }
        index_file = IndexFileFor(folder.c_str());
        // A folder holding a stage already would get its index overwritten, with its old chunk
        // files left beside the new ones.
        if (FileExists(index_file.c_str())) {
            const String text = String::Format("'%s' already exists. Choose another folder.", index_file.c_str());
            ShowPopup("Stage already exists", text.c_str());
            return false;
        }
    }
    Stage* stage = Stage::GetActive();
    if (!stage) return false;
    stage->Initialize(width, height, multichunk, kGroundSubdivisions);
    if (multichunk) {
        const char* text = index_file.c_str();
        const char* slash = strrchr(text, '/');
        const String directory = slash ? index_file.Substring(0, static_cast<int>(slash - text)) : String();
        CreateStageFolder(directory.c_str());
        // The chunk files are written beside the index, which they find through the file name.
        stage->filename = index_file;
        if (!stage->Save(index_file.c_str(), false)) {
            // The new stage stays in memory; it names no file that was never written.
            stage->filename = String();
            const String text = String::Format(
                "'%s' could not be written. The new stage is not saved; make sure its folder exists and save it "
                "from the editor.",
                index_file.c_str());
            ShowPopup("Stage not saved", text.c_str());
        }
    }
    screens.SendScreenMessageByName(ScreenStageEditor::kName, "EnterMode", "RESTART_STAGE");
    screens.SendScreenMessageByName(ScreenStageEditor::kName, "CenterStage", "");
    if (ScreenStageEditor* editor = ScreenStageEditor::Get()) editor->RefreshStageObjectList();
    screens.PopScreen(this);
    return true;
}
