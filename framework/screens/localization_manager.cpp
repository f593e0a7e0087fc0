// The localization manager: start-up, language selection, the language file, lookups and the
// number and time formats.
#include "framework/screens/localization_manager.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/core/program.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/xml_reader.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/app_delegate.h"
#include "framework/ui/ui_texts.h"

namespace {

const char* const kMappingsFile = "localization-mappings.xml";
const char* const kLanguageFileName = "language.xml";
const char* const kFontsFile = "localizations/localizations.xml";
const char* const kSelectedLanguageSetting = "USER_SELECTED_LANGUAGE";

// The selected language is one of the profile manager's global settings.
const char* GetSetting(const char* key) { return ProfileServicesGetSetting(key); }
// A null text removes the setting.
void SetSetting(const char* key, const char* text) { ProfileServicesSetSetting(key, text); }

bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

bool FileExists(const char* path) {
    return path && *path && dr && dr->fs && dr->fs->DR_FileSystem_FileExists &&
           dr->fs->DR_FileSystem_FileExists(path);
}

const char* EngineLocale() {
    return DRI_Program && DRI_Program->parameters.locale ? DRI_Program->parameters.locale : "";
}

// The length of a leading context marker ("{tip=...}" or "{:...}"), 0 when there is none.
size_t ContextMarkerLength(const char* source) {
    if (!source || (strncmp(source, "{tip=", 5) != 0 && strncmp(source, "{:", 2) != 0)) return 0;
    const char* close = strchr(source, '}');
    return close ? static_cast<size_t>(close - source) + 1 : 0;
}

// Every "[...]" text of a string, without the brackets.
void CollectBracketTexts(const char* text, Array<String>* out) {
    while ((text = strchr(text, '['))) {
        const char* close = strchr(text + 1, ']');
        if (!close) return;
        out->Add(String(text + 1).Substring(0, static_cast<int>(close - text - 1)));
        text = close + 1;
    }
}

// One of four buffers of the calling thread: formats from several threads never share one.
char* NextFormatBuffer(int which) {
    thread_local char buffers[2][4][64];
    thread_local int next[2] = {0, 0};
    char* buffer = buffers[which][next[which]];
    next[which] = (next[which] + 1) & 3;
    return buffer;
}

}  // namespace

void CompleteLocalizationEntry(LocalizationEntry* entry, const char* reference, const char* translation) {
    if (!entry->source) entry->source = strdup("");
    entry->hash = LocalizationHash(entry->source);
    const size_t marker = ContextMarkerLength(entry->source);
    if (marker) {
        entry->reference = strdup(entry->source + marker);
    } else if (reference) {
        entry->reference = strdup(reference);
        entry->explicit_reference = 1;
    } else {
        entry->reference = strdup(entry->source);
    }
    entry->translation = strdup(translation ? translation : entry->reference);
}

void FreeLocalizationEntry(LocalizationEntry* entry) {
    if (!entry) return;
    free(entry->source);
    free(entry->reference);
    free(entry->translation);
    free(entry->comment);
    delete entry;
}

int32_t LocalizationHash(const char* text) {
    if (!text) return 0;
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) h = h * 37 + *p;
    return static_cast<int32_t>(h);
}

bool IsValidLanguageCode(const char* code) {
    if (!code || !isalpha(static_cast<unsigned char>(code[0]))) return false;
    const size_t length = strlen(code);
    if (length > 15) return false;
    size_t i = 0;
    while (i < length && isalpha(static_cast<unsigned char>(code[i]))) i++;
    if (i == length) return true;
    if (code[i] != '-' || i + 1 == length) return false;
    for (i++; i < length; i++) {
        if (!isalnum(static_cast<unsigned char>(code[i]))) return false;
    }
    return true;
}

char* CapitalizeLetterForLanguage(char* text, int index) {
    if (!text) return nullptr;
    static const char* const kLanguages[] = {"fi", "en", "es", "de", "it", "fr", "pt-BR", "se"};
    const char* code = LocalizationManager::Instance().GetCurrentLanguage();
    bool capitalizes = code[0] == '\0';
    for (const char* language : kLanguages) capitalizes = capitalizes || strcmp(code, language) == 0;
    if (!capitalizes || index < 0 || static_cast<size_t>(index) >= strlen(text)) return text;
    const unsigned char c = static_cast<unsigned char>(text[index]);
    if ((c & 0x7F) >= 96 && (c & 0x7F) <= 126) text[index] = static_cast<char>(c - 32);
    return text;
}

LocalizationManager& LocalizationManager::Instance() {
    static LocalizationManager manager;
    return manager;
}

namespace {

// The components translate their texts through these lookups, registered before main.
[[maybe_unused]] const bool kUITextLookupsRegistered =
    (SetUITextLookups(UITextLookups{[](const char* source) { return LocalizationManager::Localize(source); },
                                    [](const char* text_id) { return LocalizationManager::GetTextById(text_id); }}),
     true);

}  // namespace

LocalizationManager::LocalizationManager() : language_file_path("none.xml"), new_strings_path("none-new.xml") {}

void LocalizationManager::Lock() {
    if (mutex) dr->threading->DR_Threading_LockMutex(mutex);
}

void LocalizationManager::Unlock() {
    if (mutex) dr->threading->DR_Threading_UnlockMutex(mutex);
}

void LocalizationManager::AppendEntry(LocalizationEntry* entry) {
    Lock();
    entries.Add(entry);
    Unlock();
}

void LocalizationManager::ClearEntries() {
    Lock();
    for (int i = 0; i < entries.Count(); i++) FreeLocalizationEntry(entries[i]);
    entries.Clear();
    Unlock();
}

String LocalizationManager::Localize(const char* source, const char* reference) {
    LocalizationManager& manager = Instance();
    manager.Lock();
    String result(manager.Translate(source, reference));
    manager.Unlock();
    return result;
}

String LocalizationManager::GetTextById(const char* text_id) {
    LocalizationManager& manager = Instance();
    manager.Lock();
    String result(manager.TranslateId(text_id));
    manager.Unlock();
    return result;
}

String LocalizationManager::FormatTextById(const char* text_id, const char* english, const char* const* fields,
                                           int count) {
    const String mapped = text_id ? GetTextById(text_id) : String();
    const bool found = mapped.c_str() && *mapped.c_str() && strcmp(mapped.c_str(), text_id) != 0;
    const char* text = found ? mapped.c_str() : (english ? english : "");
    std::string result;
    while (*text) {
        const char* value = nullptr;
        size_t length = 0;
        for (int i = 0; *text == '{' && i + 1 < count && !value; i += 2) {
            length = fields[i] ? strlen(fields[i]) : 0;
            if (length && strncmp(text + 1, fields[i], length) == 0 && text[length + 1] == '}') {
                value = fields[i + 1] ? fields[i + 1] : "";
            }
        }
        if (value) {
            result += value;
            text += length + 2;
        } else {
            result += *text++;
        }
    }
    return String(result.c_str());
}

void LocalizationManager::Init() {
    thousands_separator = ',';
    hour_separator = ':';
    minute_separator = ':';
    if (!mutex && dr && dr->threading) mutex = dr->threading->DR_Threading_CreateMutex(nullptr);
    const char* locale = EngineLocale();
    enabled = locale[0] != '\0';
    if (!enabled) {
        LoadMappings();
        return;
    }
    SERVICE_DEBUG("Initializing language translation.");
    MountLocalizationPackage();
    ScanLanguages();
    // The profile's choice and the locale go into file and folder names: only an installed
    // language of a well-formed code is taken, else the first installed one.
    const char* code = GetSetting(kSelectedLanguageSetting);
    if (!IsLanguageInstalled(code)) code = locale;
    if (!IsLanguageInstalled(code)) code = languages[0].code.c_str();
    const String chosen(code);
    SetLanguage(chosen.c_str(), false);
}

void LocalizationManager::Shutdown() {
    if (enabled) SERVICE_DEBUG("LocalizationManager::Shutdown");
    ClearEntries();
    if (!language_folder.IsEmpty() && dr && dr->fs) dr->fs->DR_FileSystem_RemoveSearchPath(language_folder.c_str());
    language_folder = "";
    // The mappings database belongs to the DataManager; only the pointer is dropped.
    mappings = nullptr;
    languages.Clear();
    current_language = "";
    language_file_path = "none.xml";
    new_strings_path = "none-new.xml";
    encoding = "";
    // The separators came with the language: the next one starts from the defaults.
    thousands_separator = ',';
    hour_separator = ':';
    minute_separator = ':';
    enabled = false;
    if (mutex) dr->threading->DR_Threading_DestroyMutex(mutex);
    mutex = nullptr;
}

void LocalizationManager::MountLocalizationPackage() {
    const String unpacked = String::Format("res://data-localizations/%s", kFontsFile);
    if (FileExists(unpacked.c_str())) {
        DataManager::GetProgramInstance().GetDatabase(unpacked.c_str());
        dr->fs->DR_FileSystem_AddSearchPath("res://data-localizations/", true);
    } else if (FileExists("res://data-localizations.pak")) {
        dr->fs->DR_FileSystem_AddSearchPath("res://data-localizations/", true);
    }
}

void LocalizationManager::ScanLanguages() {
    languages.Clear();
    // A code found twice keeps its first (higher priority) folder.
    dr_string_list_t* found = dr->fs->DR_FileSystem_FindFiles("localizations/", "info.xml", true);
    for (int i = 0; found && i < found->count; i++) AddLanguageFromInfoFile(found->items[i]);
    if (found) dr->DR_ReleaseStringList(found);
    if (languages.Count() == 0) {
        LanguageInfo english;
        english.code = "en";
        languages.Add(english);
    }
}

void LocalizationManager::AddLanguageFromInfoFile(const char* path) {
    DataManager& data = DataManager::GetProgramInstance();
    DMDatabase* info = data.GetDatabase(path);
    if (!info) return;
    if (!info->FindArray("INFO")) {
        SERVICE_POPUP(1, "Localization info file '%s' is missing array 'INFO'.", path);
        data.UnloadDatabase(info);
        return;
    }
    const char* on = info->GetNodeValue("INFO", "enabled", "value");
    if (on && strcmp(on, "1") != 0 && strcmp(on, "true") != 0 && strcmp(on, "TRUE") != 0) {
        data.UnloadDatabase(info);
        return;
    }
    // The code is the folder the info file lies in.
    const char* file = strrchr(path, '/');
    const size_t folder_end = file ? static_cast<size_t>(file - path) : 0;
    size_t code_start = folder_end;
    while (code_start > 0 && path[code_start - 1] != '/') code_start--;
    String code(String(path).Substring(static_cast<int>(code_start),
                                       static_cast<int>(folder_end - code_start)).c_str());
    // A folder whose name cannot be a language code is never offered (it would name paths).
    if (!IsValidLanguageCode(code.c_str())) {
        SERVICE_DEBUG("Localization folder '%s' is not a language code; skipped.", code.c_str());
        data.UnloadDatabase(info);
        return;
    }
    for (int i = 0; i < languages.Count(); i++) {
        if (strcmp(languages[i].code.c_str(), code.c_str()) == 0) {
            data.UnloadDatabase(info);
            return;
        }
    }
    String language_path(path);
    language_path.Replace("info.xml", kLanguageFileName);
    if (FileExists(language_path.c_str())) {
        LanguageInfo language;
        language.code = code;
        language.name = info->GetNodeValue("INFO", "name", "value");
        language.localized_name = info->GetNodeValue("INFO", "name_localized", "value");
        language.author = info->GetNodeValue("INFO", "author", "value");
        languages.Add(language);
    } else {
        SERVICE_POPUP(1, "Localization '%s' is missing translated strings file '%s'.", code.c_str(),
                      kLanguageFileName);
    }
    data.UnloadDatabase(info);
}

const char* LocalizationManager::GetLanguageCode(int index) const {
    return index >= 0 && index < languages.Count() ? languages[index].code.c_str() : nullptr;
}

dr_bitmap_t* LocalizationManager::GetLanguageIcon(int index) const {
    const char* code = GetLanguageCode(index);
    if (!code || !*code || !dr->graphics || !dr->graphics->DR_Graphics_GetBitmap) return nullptr;
    return dr->graphics->DR_Graphics_GetBitmap(String::Format("localizations/%s/icon.png", code).c_str());
}

bool LocalizationManager::IsLanguageInstalled(const char* code) const {
    if (!IsValidLanguageCode(code)) return false;
    for (int i = 0; i < languages.Count(); i++) {
        if (strcmp(languages[i].code.c_str(), code) == 0) return true;
    }
    return false;
}

bool LocalizationManager::SetLanguage(const char* code, bool force) {
    if (!enabled) return false;
    // Only installed languages: the code names a folder, a search path and a written file.
    if (!IsLanguageInstalled(code)) {
        SERVICE_POPUP(1, "Localizations for language '%s' not found.", code ? code : "");
        return false;
    }
    if (strcmp(code, EngineLocale()) == 0) {
        SetSetting(kSelectedLanguageSetting, nullptr);
    } else {
        SetSetting(kSelectedLanguageSetting, code);
    }
    if (strcmp(current_language.c_str(), code) == 0 && !force) return false;
    const String new_code(code);  // code may point into state changed below
    const bool had_language = !current_language.IsEmpty();

    Lock();
    ClearEntries();
    if (!language_folder.IsEmpty()) dr->fs->DR_FileSystem_RemoveSearchPath(language_folder.c_str());
    language_folder = "";
    current_language = new_code;
    language_file_path.AssignFormat("localizations/%s/%s", new_code.c_str(), kLanguageFileName);
    new_strings_path.AssignFormat("res://language-new-strings-%s.xml", new_code.c_str());
    const String found = FindFileInSearchPaths(language_file_path.c_str());
    const char* slash = strrchr(found.c_str(), '/');
    if (slash) {
        language_folder = found.Substring(0, static_cast<int>(slash - found.c_str()) + 1);
        dr->fs->DR_FileSystem_AddSearchPath(language_folder.c_str(), true);
    }
    Unlock();

    ReadLanguageFile(language_file_path.c_str());
    SetUpSeparators();
    LoadFonts(had_language);
    if (!mappings) {
        LoadMappings();
        RegisterMappingTexts();
    }
    ScreenManager::Instance().RefreshAllScreenLocalizations();
    if (AppDelegate* app_delegate = GetAppDelegate()) app_delegate->OnLanguageChanged(current_language.c_str());
    return true;
}

void LocalizationManager::LoadMappings() {
    if (mappings || !FileExists(kMappingsFile)) return;
    mappings = DataManager::GetProgramInstance().GetDatabase(kMappingsFile);
}

void LocalizationManager::LoadFonts(bool refresh) {
    if (!FileExists(kFontsFile) || !dr->graphics || !dr->graphics->DR_Graphics_GetFont) return;
    DMArray* fonts = DataManager::GetProgramInstance().GetArray(kFontsFile, "FONTS");
    if (!fonts) return;
    dr_font_t* last = nullptr;
    const char* last_name = nullptr;
    for (int i = 0; i < fonts->GetNodeCount(); i++) {
        const char* name = fonts->GetNodeAt(i)->GetId();
        if (!name) continue;
        dr_font_t* font = dr->graphics->DR_Graphics_GetFont(name);
        if (!font) continue;
        if (refresh && dr->graphics->DR_Graphics_RefreshFont) dr->graphics->DR_Graphics_RefreshFont(font);
        last = font;
        last_name = name;
    }
    if (!last || !DeveloperMode() || !dr->graphics->DR_Graphics_FontSupportsText) return;
    Lock();
    for (int i = 0; i < entries.Count(); i++) {
        const LocalizationEntry* entry = entries[i];
        if (!entry->translation || dr->graphics->DR_Graphics_FontSupportsText(last, entry->translation)) continue;
        SERVICE_POPUP(1, "Language '%s' font '%s' doesn't have glyphs to render reference string:\n\n%s",
                      current_language.c_str(), last_name, entry->reference ? entry->reference : "");
    }
    Unlock();
}

bool LocalizationManager::ReadLanguageFile(const char* path) {
    XmlReader reader(XML_READER_GAME);
    if (!reader.OpenFile(path)) {
        SERVICE_DEBUG("Language file not found. Starting with no strings.");
        return false;
    }
    ReadLanguageXml(&reader, path);
    return true;
}

void LocalizationManager::ReadLanguageXml(XmlReader* reader, const char* path) {
    if (!path) path = "";
    encoding = reader->GetEncoding() ? reader->GetEncoding() : "";
    if (DeveloperMode() && strcasecmp(encoding.c_str(), "UTF-8") != 0 &&
        strcasecmp(encoding.c_str(), "ISO-8859-1") != 0) {
        SERVICE_POPUP(1, "Unsupported xml encoding '%s' in '%s'\n\nSupported encodings are: '%s' and '%s'",
                      encoding.c_str(), path, "UTF-8", "ISO-8859-1");
    }
    // The reader has already turned the attributes' backslash escapes (\n, \r, \t, \", \\) into
    // their characters.
    while (XmlBlock* block = reader->ReadNextBlock()) {
        if (!block->name || block->end_tag || strcmp(block->name, "node") != 0) continue;
        const char *id = nullptr, *rf = nullptr, *to = nullptr;
        for (int i = 0; i < block->count; i++) {
            if (!block->keys[i]) continue;
            if (strcmp(block->keys[i], "id") == 0) id = block->values[i];
            else if (strcmp(block->keys[i], "rf") == 0) rf = block->values[i];
            else if (strcmp(block->keys[i], "to") == 0) to = block->values[i];
        }
        if (!id) {
            SERVICE_POPUP(1, "'%s' node is missing 'id' attribute.", path);
            continue;
        }
        if (!to) SERVICE_POPUP(1, "'%s' is missing 'to' attribute for text id '%s'.", path, id);
        LocalizationEntry* entry = new LocalizationEntry();
        entry->source = strdup(id);
        CompleteLocalizationEntry(entry, rf, to);
        entry->from_language_file = 1;
        AppendEntry(entry);
    }
    ResetSpecialCharacters();
    if (DeveloperMode()) CheckBrackets();
}

int LocalizationManager::CheckBrackets() {
    if (!bracket_check || !DeveloperMode()) return 0;
    Array<int> errors;
    Lock();
    for (int i = 0; i < entries.Count(); i++) {
        const LocalizationEntry* entry = entries[i];
        if (!entry->reference || !entry->translation) continue;
        Array<String> reference_texts, translation_texts;
        CollectBracketTexts(entry->reference, &reference_texts);
        CollectBracketTexts(entry->translation, &translation_texts);
        bool free_text = false;
        for (const String& text : reference_texts) {
            free_text = free_text || strstr(text.c_str(), "LOCATION") || strstr(text.c_str(), "RECIPE_NAME");
        }
        if (free_text) continue;
        for (const String& text : translation_texts) {
            bool known = false;
            for (const String& wanted : reference_texts) known = known || strcmp(wanted.c_str(), text.c_str()) == 0;
            if (!known) {
                errors.Add(i);
                break;
            }
        }
    }
    Array<String> sources;
    for (int i = 0; i < errors.Count(); i++) sources.Add(String(entries[errors[i]]->source));
    Unlock();
    // Reported outside the lock: a popup may wait for the developer while loading threads look up.
    if (sources.Count() > 0) {
        SERVICE_POPUP(2, "Found %d errors with [] brackets in '%s' localization strings. Will output them separately next.",
                      sources.Count(), current_language.c_str());
        for (int i = 0; i < sources.Count(); i++) SERVICE_POPUP(2, "Bracket error #%d: '%s'", i, sources[i].c_str());
    }
    return sources.Count();
}

void LocalizationManager::ResetSpecialCharacters() {
    Lock();
    for (int i = 0; i < entries.Count(); i++) {
        LocalizationEntry* entry = entries[i];
        if (!entry->source || strcmp(entry->source, "SPECIAL_CHARACTERS") != 0) continue;
        free(entry->translation);
        entry->translation = strdup(special_characters.c_str());
    }
    Unlock();
}

void LocalizationManager::SetUpSeparators() {
    AddNewStringsBlankLine();
    const char* separator = Translate("THOUSANDS_SEPARATOR");
    const char c = separator ? separator[0] : '\0';
    if (c != '\0' && c != ' ' && c != ',' && c != '.') {
        const int code = static_cast<signed char>(c);
        SERVICE_POPUP(2, "Language '%s' has invalid thousand separator character (code: %d = 0x%x)",
                      current_language.c_str(), code, static_cast<unsigned>(code));
    }
    thousands_separator = c;
    AddNewStringsBlankLine();
    AddNewStringsComment("Time unit separator customization. You can change the ':' character to '.' for example.");
    const char* format = Translate("TIME_FORMAT");
    if (!format) format = "HH:MM:SS";
    const size_t length = strlen(format);
    if (length >= 3) hour_separator = format[2];
    if (length >= 6) minute_separator = format[5];
    AddNewStringsBlankLine();
}

const char* LocalizationManager::Translate(const char* source, const char* reference) {
    if (!enabled) return reference ? reference : source;
    if (!source || !*source) return source;
    if (source[0] == '@') return nullptr;
    if (source[0] == ' ' && source[1] == '\0') return source;
    const int32_t hash = LocalizationHash(source);
    Lock();
    for (int i = 0; i < entries.Count(); i++) {
        LocalizationEntry* entry = entries[i];
        if (entry->hash != hash || !entry->source || !entry->translation || strcmp(entry->source, source) != 0) {
            continue;
        }
        entry->use_count++;
        const char* translation = entry->translation;
        Unlock();
        return translation;
    }
    // A miss becomes a new string, under the same lock so that two threads add it once.
    const char* translation = nullptr;
    char numbered[32];
    if (strcmp(source, "THOUSANDS_SEPARATOR") == 0) {
        translation = ",";
    } else if (strcmp(source, "TIME_FORMAT") == 0) {
        translation = "HH:MM:SS";
    } else if (strcmp(source, "SPECIAL_CHARACTERS") == 0) {
        translation = special_characters.c_str();
    } else if (strcmp(current_language.c_str(), "no-text") == 0) {
        snprintf(numbered, sizeof(numbered), "%s%d", "==", entries.Count());
        translation = numbered;
    }
    const char* result = AddNewString(source, reference, translation);
    Unlock();
    return result;
}

const char* LocalizationManager::TranslateId(const char* text_id) {
    if (!text_id) return nullptr;
    Lock();
    const char* result = nullptr;
    DMArray* array = mappings && mappings->GetArrayCount() > 0 ? mappings->GetArrayAt(0) : nullptr;
    DMNode* node = array ? array->FindNode(text_id) : nullptr;
    if (node && node->GetValue("text")) {
        result = Translate(text_id, node->GetValue("text"));
    } else {
        if (node) SERVICE_POPUP(1, "Localized text for id '%s' not found in '%s'.", text_id, kMappingsFile);
        result = Translate(text_id, nullptr);
    }
    Unlock();
    return result;
}

void LocalizationManager::ReloadMappingsIfModified() {
    if (!mappings || !mappings->IsFileModified()) return;
    Lock();
    // The old database stays loaded under another name: texts handed out may point into it.
    mappings->SetFileName("OLD_LOCALIZED_TEXTS_MAPPING");
    mappings = nullptr;
    Unlock();
    LoadMappings();
    RegisterMappingTexts();
}

const char* LocalizationManager::FormatInteger(int32_t n) {
    char digits[16];
    const int length = snprintf(digits, sizeof(digits), "%d", n);
    char* out = NextFormatBuffer(0);
    int o = 0;
    for (int i = 0; i < length; i++) {
        out[o++] = digits[i];
        const int rest = length - 1 - i;
        if (thousands_separator && digits[i] != '-' && rest > 0 && rest % 3 == 0) out[o++] = thousands_separator;
    }
    out[o] = '\0';
    return out;
}

const char* LocalizationManager::FormatTime(int64_t milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    const long long seconds = milliseconds / 1000;
    char* out = NextFormatBuffer(1);
    if (milliseconds >= 3600000) {
        snprintf(out, 64, "%.2lld%c%.2lld%c%.2lld", static_cast<long long>(milliseconds / 3600000), hour_separator,
                 (seconds / 60) % 60, minute_separator, seconds % 60);
    } else {
        snprintf(out, 64, "%.2lld%c%.2lld", seconds / 60, minute_separator, seconds % 60);
    }
    return out;
}
