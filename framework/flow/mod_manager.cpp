// The mod list, the player's enabled states in "active-mods.xml", the search paths of the
// enabled mods and their start scripts; a mod's description and its checks.
#include "framework/flow/mod_manager.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "framework/script/squirrel_manager.h"

namespace {

const char* const kInfoFile = "mod-info.xml";
const char* const kLocalizationTag = "LOCALIZATION";
const char* const kRequiredModApiVersion = "1";

bool Equal(const String& text, const char* other) { return strcmp(text.c_str(), other ? other : "") == 0; }

bool HasFileSystem() { return dr && dr->fs; }

bool FileExists(const String& path) {
    return HasFileSystem() && !path.IsEmpty() && dr->fs->DR_FileSystem_FileExists(path.c_str());
}

// The descriptor's fixed-size texts need not end in a zero.
String ProgramId() {
    return DRI_Program ? String::Format("%.*s", static_cast<int>(sizeof DRI_Program->id), DRI_Program->id) : String();
}

String ProgramTitle() {
    return DRI_Program ? String::Format("%.*s", static_cast<int>(sizeof DRI_Program->title), DRI_Program->title)
                       : String();
}

String WithoutTrailingSlash(const char* folder) {
    String text(folder);
    if (text.Length() > 0 && text.c_str()[text.Length() - 1] == '/') text = text.Substring(0, text.Length() - 1);
    return text;
}

// "1.0.0": three parts split at '.', each only digits; an empty part passes.
bool IsThreePartVersion(const String& version) {
    if (version.IsEmpty()) return false;
    int parts = 1;
    for (const char* c = version.c_str(); *c; c++) {
        if (*c == '.') {
            parts++;
        } else if (*c < '0' || *c > '9') {
            return false;
        }
    }
    return parts == 3;
}

char* CopyText(const String& text) { return strdup(text.c_str()); }

char* CopyTextUnlessEmpty(const String& text) { return text.IsEmpty() ? nullptr : CopyText(text); }

}  // namespace

// ---- ModInfo ----

ModInfo::ModInfo() { Reset(); }

void ModInfo::Reset() {
    id = title = author = description = tags = mod_version = "";
    required_program_id = content_folder = source_folder = launch_stage = "";
    required_mod_api_version = kRequiredModApiVersion;
    is_local = false;
    mounted = false;
    visibility = 2;
    subscribe_after_upload = true;
    item = nullptr;
    localization_only = false;
}

bool ModInfo::LoadFromFolder(const char* folder) {
    if (!folder) return false;
    return LoadFromFile(String::Format("%s/%s", WithoutTrailingSlash(folder).c_str(), kInfoFile).c_str());
}

bool ModInfo::LoadFromFile(const char* path) {
    if (!path) return false;
    // A record read before must not lend its texts to a mod without a description.
    Reset();
    // A database of its own, outside the manager's registry, so every read sees the file anew
    // and no one else's database is unloaded.
    DMDatabase database;
    if (!HasFileSystem() || !dr->fs->DR_FileSystem_FileExists(path) || !database.Load(path)) return false;
    const DMArray* info = database.FindArray("INFO");
    if (!info) return false;
    auto value = [info](const char* node) { return String(info->GetNodeValue(node, "value")); };
    title = value("title");
    author = value("author");
    description = value("description");
    mod_version = value("mod_version");
    required_program_id = value("required_program_id");
    required_mod_api_version = value("required_mod_api_version");
    tags = value("tags");
    // Only the last "mod-info.xml" goes: a folder may carry the same text in its name.
    const char* last = nullptr;
    for (const char* found = strstr(path, kInfoFile); found; found = strstr(found + 1, kInfoFile)) last = found;
    const String whole(path);
    const int at = last ? static_cast<int>(last - path) : whole.Length();
    const int after = last ? at + static_cast<int>(strlen(kInfoFile)) : whole.Length();
    source_folder = whole.Substring(0, at) + whole.Substring(after, -1);
    const DMArray* play = database.FindArray("PLAY");
    launch_stage = play ? String(play->GetNodeValue("launch_stage", "value")) : String();
    return true;
}

String ModInfo::Validate() const {
    String messages;
    if (!Equal(required_mod_api_version, kRequiredModApiVersion)) {
        messages.AppendFormat("-Required_mod_api_version should be set to '%s'.\n", kRequiredModApiVersion);
    }
    const String program_id = ProgramId();
    if (required_program_id.IsEmpty() || !Equal(required_program_id, program_id.c_str())) {
        messages.AppendFormat("-Required_program_id value should be set to '%s'.\n", program_id.c_str());
    }
    if (!IsThreePartVersion(mod_version)) {
        messages.AppendFormat(
            "-mod_version value should be set to three part version string (MAJOR.MINOR.PATCH) like 1.0.0.\n");
    }
    // Without a source folder there is nothing to look for (a bare name would be looked up
    // through the search paths and could find the program's own file).
    if (source_folder.IsEmpty() || !FileExists(String::Format("%smod-info.xml", source_folder.c_str()))) {
        messages.AppendFormat("-Missing /mod-info.xml file.\n");
    }
    if (source_folder.IsEmpty() || !FileExists(String::Format("%spreview.jpg", source_folder.c_str()))) {
        messages.AppendFormat("-Missing /preview.jpg file.\n");
    }
    if (title.Length() < 2) messages.AppendFormat("-Title needs to be at least 2 charactes.\n");
    if (description.Length() < 8) {
        messages.AppendFormat("-Description is too short. At least 8 characters required.\n");
    }
    if (author.Length() < 2) {
        messages.AppendFormat("-Author string is too short. Need to have at least 2 characters.\n");
    }
    if (source_folder.Length() < 5) messages.AppendFormat("-Source path is not valid.\n");
    return messages;
}

dr_ugc_item_t* ModInfo::CreatePublishDescription() const {
    dr_ugc_item_t* description_record = static_cast<dr_ugc_item_t*>(calloc(1, sizeof(dr_ugc_item_t)));
    if (!description_record) return nullptr;
    description_record->visibility = 2;
    description_record->subscribe_after_upload = 0;
    description_record->reserved = 0;
    description_record->title = CopyText(title);
    description_record->description = CopyText(description);
    description_record->id = CopyTextUnlessEmpty(id);
    description_record->tags = CopyTextUnlessEmpty(tags);
    description_record->content_folder = CopyTextUnlessEmpty(content_folder);
    description_record->source_folder = CopyTextUnlessEmpty(source_folder);
    return description_record;
}

void ModInfo::FreePublishDescription(dr_ugc_item_t* description_record) {
    if (!description_record) return;
    free(description_record->id);
    free(description_record->title);
    free(description_record->description);
    free(description_record->tags);
    free(description_record->content_folder);
    free(description_record->source_folder);
    free(description_record);
}

bool ModInfo::IsLocalizationFile(const char* relative_path) {
    if (!relative_path) return false;
    if (strcmp(relative_path, kInfoFile) == 0 || strcmp(relative_path, "preview.jpg") == 0 ||
        strcmp(relative_path, "localizations/localizations.xml") == 0) {
        return true;
    }
    const char* const kFolder = "localizations/";
    if (strncmp(relative_path, kFolder, strlen(kFolder)) != 0) return false;
    const char* code = relative_path + strlen(kFolder);
    const char* slash = strchr(code, '/');
    if (!slash || slash == code) return false;
    const char* name = slash + 1;
    const char* const kNames[] = {"info.xml", "language.xml", "icon.png", "icon.pix"};
    for (const char* allowed : kNames) {
        if (strcmp(name, allowed) == 0) return true;
    }
    return false;
}

bool ModInfo::HoldsOnlyLocalizationFiles() const {
    if (!Equal(tags, kLocalizationTag) || content_folder.IsEmpty() || !HasFileSystem()) return false;
    const String folder = WithoutTrailingSlash(content_folder.c_str()) + "/";
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(folder.c_str(), "*", true);
    if (!files) return false;
    bool only = files->count > 0;
    for (int i = 0; only && i < files->count; i++) {
        const char* path = files->items[i];
        only = path && strncmp(path, folder.c_str(), static_cast<size_t>(folder.Length())) == 0 &&
               IsLocalizationFile(path + folder.Length());
    }
    dr->DR_ReleaseStringList(files);
    return only;
}

// ---- ModManager ----

String ModManager::GetModsFolder() const {
    String folder("docs://[PROGRAM_NAME] Mods");
    folder.Replace("[PROGRAM_NAME]", ProgramTitle().c_str());
    return folder;
}

String ModManager::GetActiveModsPath() const { return GetModsFolder() + "/active-mods.xml"; }

void ModManager::Initialize() {
    if (initialized || !HasFileSystem()) return;
    dr->fs->DR_FileSystem_CreateDirectory(GetModsFolder().c_str());
    const String path = GetActiveModsPath();
    DataManager& data = DataManager::GetProgramInstance();
    active_mods = dr->fs->DR_FileSystem_FileExists(path.c_str()) ? data.GetDatabase(path.c_str())
                                                                 : data.CreateDatabase(path.c_str());
    if (!active_mods) return;
    if (!active_mods->FindArray("MODS")) active_mods->AddArray("MODS");
    initialized = true;
    // The list is still empty: no mod counts as applied, so no script has run.
    applied = GetEnabledModFolders();
}

void ModManager::Shutdown() {
    UnmountAll();
    // The list's database goes too: a later start reads the file again.
    if (active_mods) DataManager::GetProgramInstance().UnloadDatabase(active_mods);
    initialized = false;
    active_mods = nullptr;
    applied.Clear();
    mods.Clear();
    mounts_.Clear();
}

void ModManager::RefreshModList() {
    if (!initialized) return;
    const int count = dr->ugc ? dr->ugc->DR_UGC_GetItemCount() : 0;
    mods.Clear();
    for (int i = 0; i < count; i++) {
        dr_ugc_item_t* item = dr->ugc->DR_UGC_GetItem(i);
        // An item without an id could never be enabled or told apart.
        if (!item || !item->id || !item->id[0]) continue;
        ModInfo mod;
        mod.LoadFromFolder(item->content_folder);
        mod.id = item->id;
        mod.content_folder = item->content_folder;
        mod.item = item;
        mod.localization_only = mod.HoldsOnlyLocalizationFiles();
        mods.Add(mod);
    }
    AddLocalMods();
}

void ModManager::AddLocalMods() {
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(GetModsFolder().c_str(), kInfoFile, true);
    for (int i = 0; files && i < files->count; i++) {
        const char* path = files->items[i];
        if (!path) continue;
        const char* slash = strrchr(path, '/');
        const String folder = slash ? String(path).Substring(0, static_cast<int>(slash - path)) : String();
        ModInfo mod;
        mod.LoadFromFolder(folder.c_str());
        mod.title = String::Format("[LOCAL] %s", mod.title.c_str());
        mod.content_folder = folder;
        mod.id = folder;
        mod.is_local = true;
        mod.localization_only = mod.HoldsOnlyLocalizationFiles();
        mods.Add(mod);
    }
    if (files) dr->DR_ReleaseStringList(files);
}

ModInfo* ModManager::GetMod(int32_t index) {
    if (index < 0 || index >= mods.Count()) return nullptr;
    return &mods[index];
}

int ModManager::FindMod(const char* mod_id) const {
    for (int i = 0; mod_id && i < mods.Count(); i++) {
        if (Equal(mods[i].id, mod_id)) return i;
    }
    return -1;
}

const char* ModManager::GetStoredState(const char* mod_id) const {
    if (!initialized || !active_mods || !mod_id) return nullptr;
    return active_mods->GetNodeValue("MODS", mod_id, "enabled");
}

bool ModManager::IsModEnabled(const char* mod_id) const {
    if (!initialized || !mod_id) return false;
    if (const char* stored = GetStoredState(mod_id)) {
        return strcmp(stored, "1") == 0 || strcmp(stored, "true") == 0 || strcmp(stored, "TRUE") == 0;
    }
    // Nothing stored: the player has not agreed to this mod. Only a translation that cannot
    // shadow anything but texts and language pictures is on by default.
    const int index = FindMod(mod_id);
    return index >= 0 && Equal(mods[index].tags, kLocalizationTag) && mods[index].localization_only;
}

void ModManager::SetModEnabled(const char* mod_id, bool enabled) {
    if (!initialized || !active_mods || !mod_id || !mod_id[0]) return;
    DMArray* list = active_mods->FindArray("MODS");
    if (!list) list = active_mods->AddArray("MODS");
    if (DMNode* node = list ? list->GetOrAddNode(mod_id) : nullptr)
        node->SetValue("enabled", enabled ? "true" : "false");
}

void ModManager::SaveActiveMods() {
    if (!initialized || !active_mods) return;
    active_mods->Save(GetActiveModsPath().c_str(), 0);
}

void ModManager::AddMount(ModInfo* mod) {
    const char* folder = mod->content_folder.c_str();
    bool ours = false;
    for (const Mount& mount : mounts_) ours = ours || Equal(mount.folder, folder);
    // A search path someone else added ("res://" among them) is neither taken over nor
    // removed later.
    if (!ours && dr->fs->DR_FileSystem_SearchPathExists(folder)) return;
    dr->fs->DR_FileSystem_AddSearchPath(folder, true);
    mod->mounted = dr->fs->DR_FileSystem_SearchPathExists(folder);
    if (mod->mounted && !ours) mounts_.Add(Mount{mod->content_folder, mod->localization_only});
}

void ModManager::RemoveMount(const char* folder) {
    for (int i = 0; folder && i < mounts_.Count(); i++) {
        if (!Equal(mounts_[i].folder, folder)) continue;
        if (dr->fs->DR_FileSystem_SearchPathExists(folder)) dr->fs->DR_FileSystem_RemoveSearchPath(folder);
        mounts_.RemoveAt(i);
        return;
    }
}

bool ModManager::ApplyMods() {
    if (!initialized) return false;
    SaveActiveMods();
    if (mods.Count() == 0 && mounts_.Count() == 0) return false;
    // Taking away anything but a translation changes game data. The mounts are kept apart from
    // the records, so a rebuilt list still knows what was mounted.
    bool reload = false;
    for (const Mount& mount : mounts_) reload = reload || !mount.translation;
    UnmountAll();
    for (int i = 0; i < mods.Count(); i++) {
        ModInfo& mod = mods[i];
        // A default-on translation stays on only while its folder holds nothing else, and only
        // such a translation leaves the game data as it was.
        mod.localization_only = mod.HoldsOnlyLocalizationFiles();
        if (!IsModEnabled(mod.id.c_str())) continue;
        if (!mod.localization_only) reload = true;
        ModInfo& first = mods[FindMod(mod.id.c_str())];
        if (!first.content_folder.IsEmpty() && !first.mounted) AddMount(&first);
    }
    return reload;
}

void ModManager::UnmountAll() {
    if (!initialized) return;
    while (mounts_.Count() > 0) RemoveMount(mounts_[mounts_.Count() - 1].folder.c_str());
    for (int i = 0; i < mods.Count(); i++) mods[i].mounted = false;
}

Array<String> ModManager::GetEnabledModFolders() const {
    Array<String> folders;
    for (int i = 0; i < mods.Count(); i++) {
        if (!mods[i].content_folder.IsEmpty() && IsModEnabled(mods[i].id.c_str())) folders.Add(mods[i].content_folder);
    }
    return folders;
}

bool ModManager::HaveEnabledModsChanged() const {
    if (!initialized) return false;
    const Array<String> enabled = GetEnabledModFolders();
    if (enabled.Count() != applied.Count()) return true;
    for (int i = 0; i < enabled.Count(); i++) {
        if (enabled[i].Length() != applied[i].Length() || !Equal(enabled[i], applied[i].c_str())) return true;
    }
    return false;
}

void ModManager::RunModScripts() {
    if (!initialized) return;
    applied = GetEnabledModFolders();
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM vm = scripts.GetMainVM();
    for (int i = 0; i < mods.Count(); i++) {
        const ModInfo& mod = mods[i];
        // Only a mod the player switched on runs code; a default-on translation holds no script.
        const char* stored = GetStoredState(mod.id.c_str());
        if (!stored || !IsModEnabled(mod.id.c_str()) || mod.content_folder.IsEmpty()) continue;
        const String script =
            String::Format("%s/mod-autoexec.nut", WithoutTrailingSlash(mod.content_folder.c_str()).c_str());
        if (!dr->fs->DR_FileSystem_FileExists(script.c_str())) continue;
        // A machine owned by a menu may use the commands closed to mod scripts.
        if (!vm || scripts.GetVMOwner(vm)) {
            dr->DR_Log(1, "Mod script '%s' not run: the main script machine is not a mod script machine.",
                       script.c_str());
            continue;
        }
        dr->DR_Log(3, "Running mod script '%s' of the mod in '%s'.", script.c_str(), mod.content_folder.c_str());
        scripts.ExecFile(vm, script.c_str());
    }
}

void ModManager::UnsubscribeMod(const char* mod_id) {
    if (!initialized || !mod_id) return;
    const int index = FindMod(mod_id);
    if (index >= 0) {
        RemoveMount(mods[index].content_folder.c_str());
        mods[index].mounted = false;
    }
    SetModEnabled(mod_id, false);
    if (dr->ugc) dr->ugc->DR_UGC_UnsubscribeItem(mod_id);
    if (index >= 0) mods.RemoveAt(index);
}
