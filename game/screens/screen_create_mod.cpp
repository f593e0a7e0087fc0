// The mod creation screen "CreateMod": shows what a chosen mod-info.xml holds, makes a new mod's
// skeleton in the mods folder and links to the mods folder, the modding web site and publishing.
#include "game/screens/screen_create_mod.h"

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "tools/common/jpeg_encode.h"

namespace {

const char kCreateTitle[] = "Create Mod";
// The preview a new mod starts with: a plain picture the author replaces.
const int kPreviewWidth = 256;
const int kPreviewHeight = 144;
const int kPreviewQuality = 90;

bool Equal(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

String ModsFolder() { return CobaltfernFramework::Instance().mods.GetModsFolder(); }

String ProgramId() {
    if (!DRI_Program) return String();
    return String::Format("%.*s", static_cast<int>(strnlen(DRI_Program->id, sizeof DRI_Program->id)), DRI_Program->id);
}

bool HasFileSystem() { return dr && dr->fs; }

// Writes the bytes as a new file through the file system.
bool WriteNewFile(const String& path, const void* data, size_t size) {
    if (!HasFileSystem()) return false;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path.c_str(), "wb");
    if (!file) return false;
    const size_t written = size > 0 ? dr->fs->DR_FileSystem_WriteFile(data, size, file) : 0;
    dr->fs->DR_FileSystem_CloseFile(file);
    return written == size;
}

// A mod-info.xml that passes validation: the title is the mod's name.
bool WriteModInfo(const String& path, const char* name) {
    DMDatabase database;
    if (!database.AddArray("INFO")) return false;
    const String program_id = ProgramId();
    const struct {
        const char* node;
        const char* value;
    } values[] = {{"title", name},
                  {"author", "Unknown Author"},
                  {"description", "Describe here what the mod changes."},
                  {"mod_version", "1.0.0"},
                  {"required_program_id", program_id.c_str()},
                  {"required_mod_api_version", "1"},
                  {"tags", ""}};
    for (const auto& entry : values) database.SetNodeValue("INFO", entry.node, "value", entry.value);
    dr_buffer_t* xml = database.SerializeToXml();
    if (!xml) return false;
    const bool written = xml->length >= 0 && WriteNewFile(path, xml->data, static_cast<size_t>(xml->length));
    if (dr->DR_ReleaseBuffer) dr->DR_ReleaseBuffer(xml);
    return written;
}

// A dark diagonal gradient as the starting preview.
bool WritePreview(const String& path) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kPreviewWidth) * kPreviewHeight * 4);
    for (int y = 0; y < kPreviewHeight; y++) {
        for (int x = 0; x < kPreviewWidth; x++) {
            uint8_t* pixel = &rgba[(static_cast<size_t>(y) * kPreviewWidth + x) * 4];
            const int shade = (x * 64) / kPreviewWidth + (y * 64) / kPreviewHeight;
            pixel[0] = static_cast<uint8_t>(40 + shade);
            pixel[1] = static_cast<uint8_t>(24 + shade / 2);
            pixel[2] = static_cast<uint8_t>(56 + shade);
            pixel[3] = 255;
        }
    }
    const std::string jpeg = tool_jpeg::EncodeRgba(kPreviewWidth, kPreviewHeight, rgba.data(), kPreviewQuality);
    return !jpeg.empty() && WriteNewFile(path, jpeg.data(), jpeg.size());
}

void OnModInfoPicked(const char* picked_file, void* data) {
    Screen* screen = static_cast<Screen*>(data);
    if (picked_file) ScreenManager::Instance().SendScreenMessage(screen, "SelectedFolder", picked_file);
}

}  // namespace

ScreenCreateMod::ScreenCreateMod() { SetName(kName); }

bool ScreenCreateMod::OnLoad() {
    LoadUI("editor/ui");
    return true;
}

void ScreenCreateMod::OnUpdate(float dt) {
    (void)dt;
    Refresh();
}

void ScreenCreateMod::OnEnter() { Refresh(); }

void ScreenCreateMod::OnLeave() {}

void ScreenCreateMod::Refresh() {
    ScreenManager& screens = ScreenManager::Instance();
    screens.SetCompText(GetComp("ModFolder"), "%s", mod.source_folder.c_str());
    screens.SetCompText(GetComp("ModTitle"), "%s", mod.title.c_str());
    screens.SetCompText(GetComp("ModAuthor"), "%s", mod.author.c_str());
    screens.SetCompText(GetComp("ModDesc"), "%s", mod.description.c_str());
    screens.SetCompEnabled(GetComp("Publish"), mod.source_folder.Length() > 4);
}

bool ScreenCreateMod::OnClick(UIComp* comp) {
    if (!comp || comp->name.IsEmpty()) return false;
    const char* name = comp->name.c_str();
    if (Equal(name, "SelectFolder")) {
        SelectFolder();
    } else if (Equal(name, "Refresh")) {
        // The record is reset by the read, so the folder is kept apart first.
        const String folder = mod.source_folder;
        mod.LoadFromFolder(folder.c_str());
    } else if (Equal(name, "OpenMyDocuments")) {
        OpenModsFolder();
    } else if (Equal(name, "OpenWebsite")) {
        if (dr && dr->DR_Call) dr->DR_Call("OpenURL", kModdingWebsite);
    } else if (Equal(name, "NewMod")) {
        const String new_name = ScreenManager::Instance().GetCompText(GetComp("NewModName"), "");
        CreateModSkeleton(new_name.c_str());
    } else if (Equal(name, "Publish")) {
        OpenPublishing();
    } else if (Equal(name, "Back")) {
        Close();
    } else {
        return false;
    }
    return true;
}

bool ScreenCreateMod::OnEvent(const dr_event_t* event) {
    (void)event;
    return true;
}

void ScreenCreateMod::OnScreenMessage(const char* key, const char* value) {
    if (!Equal(key, "SelectedFolder")) return;
    mod.LoadFromFile(value);
    Refresh();
}

void ScreenCreateMod::SelectFolder() {
    ScreenFilePicker::ShowWithCallback(ModsFolder().c_str(), "mod-info.xml", true, false, OnModInfoPicked, this);
}

void ScreenCreateMod::OpenModsFolder() {
    const String folder = ModsFolder();
    if (HasFileSystem()) dr->fs->DR_FileSystem_CreateDirectory(folder.c_str());
    CobaltfernFramework::Instance().OpenPath(folder.c_str());
}

void ScreenCreateMod::OpenPublishing() {
    if (mod.source_folder.Length() <= 4) return;
    ScreenManager& screens = ScreenManager::Instance();
    screens.SendScreenMessageByName(ScreenPublishMod::kName, "ModFolder", mod.source_folder.c_str());
    screens.PushScreenByName(ScreenPublishMod::kName);
}

bool ScreenCreateMod::IsValidModName(const char* name) {
    if (!name || !name[0] || strstr(name, "..")) return false;
    const size_t length = strlen(name);
    if (length > static_cast<size_t>(kMaxModNameLength)) return false;
    for (size_t i = 0; i < length; i++) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

bool ScreenCreateMod::CreateModSkeleton(const char* name) {
    if (!IsValidModName(name)) {
        ShowModPublishPopup(&popups_shown, kCreateTitle,
                            "A mod's name must have 1 to 64 characters without '..', '/', '\\' or ':'.");
        return false;
    }
    const String mods_folder = ModsFolder();
    const String folder = String::Format("%s/%s/", mods_folder.c_str(), name);
    const String info_path = folder + "mod-info.xml";
    if (!HasFileSystem()) return false;
    // An existing mod is never written over.
    if (dr->fs->DR_FileSystem_FileExists(info_path.c_str())) {
        ShowModPublishPopup(&popups_shown, kCreateTitle, "A mod of that name is already in the mods folder.");
        return false;
    }
    // The folders may be there already; a folder that cannot be made fails the writes below.
    dr->fs->DR_FileSystem_CreateDirectory(mods_folder.c_str());
    dr->fs->DR_FileSystem_CreateDirectory(String::Format("%s/%s", mods_folder.c_str(), name).c_str());
    if (!WriteModInfo(info_path, name) || !WritePreview(folder + "preview.jpg")) {
        ShowModPublishPopup(&popups_shown, kCreateTitle, "The new mod could not be written to the mods folder.");
        return false;
    }
    mod.LoadFromFile(info_path.c_str());
    Refresh();
    return true;
}

void ScreenCreateMod::Close() { ScreenManager::Instance().PopScreen(this, true); }
