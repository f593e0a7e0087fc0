// The new-strings side of the localization manager: run-time rows (new strings, comments, blank
// lines), the new-strings file translators work from, and the developer's collection of every text.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "framework/screens/achievement_services.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/app_delegate.h"

namespace {

const char* const kMappingsFile = "localization-mappings.xml";
const size_t kEscapeBufferSize = 2048;

bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsCommentRow(const LocalizationEntry* entry) { return entry && entry->comment && strcmp(entry->comment, "@") != 0; }
bool IsBlankRow(const LocalizationEntry* entry) { return entry && entry->comment && strcmp(entry->comment, "@") == 0; }

// The escaped form of a text: tab, newline and carriage return as \t, \n and \r; a double quote
// and a backslash get a backslash in front.
std::string Escape(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; p++) {
        switch (*p) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default: out += *p; break;
        }
    }
    return out;
}

int CountWords(const char* text) {
    int words = 0;
    bool in_word = false;
    for (const char* p = text ? text : ""; *p; p++) {
        if (IsBlank(*p)) {
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            words++;
        }
    }
    return words;
}

}  // namespace

bool IsWorthLocalizing(const char* text) {
    if (!text) return false;
    std::string copy(text);
    // Markup runs between '|' (an unclosed one takes the rest), then bracket groups.
    for (size_t open; (open = copy.find('|')) != std::string::npos;) {
        const size_t close = copy.find('|', open + 1);
        copy.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
    }
    for (size_t open = 0; (open = copy.find('[', open)) != std::string::npos;) {
        const size_t close = copy.find(']', open + 1);
        if (close == std::string::npos) break;
        copy.erase(open, close - open + 1);
    }
    bool letters = false;
    for (char c : copy) letters = letters || isalpha(static_cast<unsigned char>(c));
    return letters && strlen(text) > 1;
}

const char* LocalizationManager::AddNewString(const char* source, const char* reference, const char* translation) {
    LocalizationEntry* entry = new LocalizationEntry();
    entry->source = strdup(source ? source : "");
    CompleteLocalizationEntry(entry, reference, translation);
    entry->use_count = 1;
    if (DeveloperMode() && !IsWorthLocalizing(entry->reference)) {
        SERVICE_POPUP(1, "The following string should probably not be localized:\n\n%s", entry->reference);
    }
    Lock();
    entries.Add(entry);
    WriteNewStringsFile();
    Unlock();
    return entry->translation;
}

void LocalizationManager::AddNewStringsBlankLine() {
    if (!enabled) return;
    LocalizationEntry* entry = new LocalizationEntry();
    entry->comment = strdup("@");
    AppendEntry(entry);
}

void LocalizationManager::AddNewStringsComment(const char* text) {
    if (!enabled || !text) return;
    LocalizationEntry* entry = new LocalizationEntry();
    entry->comment = strdup(text);
    AppendEntry(entry);
}

int LocalizationManager::GetEntryCount() {
    Lock();
    const int count = entries.Count();
    Unlock();
    return count;
}

LocalizationEntry* LocalizationManager::GetEntry(int index) {
    Lock();
    LocalizationEntry* entry = index >= 0 && index < entries.Count() ? entries[index] : nullptr;
    Unlock();
    return entry;
}

void LocalizationManager::RemoveLastEntry() {
    Lock();
    if (entries.Count() > 0) {
        FreeLocalizationEntry(entries[entries.Count() - 1]);
        entries.RemoveAt(entries.Count() - 1);
    }
    Unlock();
}

bool LocalizationManager::RemoveTrailingNewStringsEntries(const char* comment, int n) {
    if (!comment) return false;
    Lock();
    const LocalizationEntry* last = entries.Count() > 0 ? entries[entries.Count() - 1] : nullptr;
    const bool match = IsCommentRow(last) && strcmp(last->comment, comment) == 0;
    if (match) {
        for (int i = 0; i < n && entries.Count() > 0; i++) RemoveLastEntry();
    }
    Unlock();
    return match;
}

void LocalizationManager::WriteEscaped(dr_file_t* file, const char* text) {
    const std::string escaped = Escape(text);
    if (escaped.size() >= kEscapeBufferSize) {
        SERVICE_POPUP(1, "Localization string '%s' is longer than 2047 characters.", text ? text : "");
    }
    dr->fs->DR_FileSystem_WriteFile(escaped.data(), escaped.size(), file);
}

void LocalizationManager::WriteNewStringsFile() {
    // Only developers write it: players' copies of the program never create files for translators.
    if (!enabled || new_strings_path.IsEmpty() || !DeveloperMode()) return;
    Lock();
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(new_strings_path.c_str(), "w");
    if (!file) {
        // A read-only location fails once and stays silent until the next language switch.
        new_strings_path = "";
        Unlock();
        return;
    }
    ResetSpecialCharacters();
    FilePrintf(file, "<?xml version=\"1.0\" encoding=\"%s\"?>\n", encoding.IsEmpty() ? "ISO-8859-1" : encoding.c_str());
    FilePrintf(file, "<root>\n");
    FilePrintf(file, "<array id=\"STRINGS\">\n");
    int words = 0, strings = 0;
    for (int i = 0; i < entries.Count(); i++) {
        const LocalizationEntry* entry = entries[i];
        if (entry->from_language_file) continue;
        if (IsBlankRow(entry)) {
            FilePrintf(file, "\n");
        } else if (entry->comment) {
            FilePrintf(file, " <!-- ");
            WriteEscaped(file, entry->comment);
            FilePrintf(file, " -->\n");
        } else if (entry->source) {
            FilePrintf(file, " <node\n  id = \"");
            WriteEscaped(file, entry->source);
            FilePrintf(file, "\"\n");
            if (entry->explicit_reference) {
                FilePrintf(file, "  rf = \"");
                WriteEscaped(file, entry->reference);
                FilePrintf(file, "\"\n");
            }
            FilePrintf(file, "  to = \"");
            WriteEscaped(file, entry->translation);
            FilePrintf(file, "\" />\n");
            words += CountWords(entry->reference);
            strings++;
        }
    }
    FilePrintf(file, "\n\n");
    FilePrintf(file, " <!-- %d ref words in total. -->\n", words);
    FilePrintf(file, " <!-- %d ref strings in total. -->\n", strings);
    FilePrintf(file, "</array>\n");
    FilePrintf(file, "</root>\n");
    dr->fs->DR_FileSystem_CloseFile(file);
    Unlock();
}

void LocalizationManager::RegisterMappingTexts() {
    Lock();
    DMArray* array = mappings && mappings->GetArrayCount() > 0 ? mappings->GetArrayAt(0) : nullptr;
    if (array && array->GetNodeCount() > 0) {
        AddNewStringsComment(String::Format("Texts in localization mapping file '%s'.", kMappingsFile).c_str());
        for (int i = 0; i < array->GetNodeCount(); i++) {
            const DMNode* node = array->GetNodeAt(i);
            if (node->GetValue("comment")) AddNewStringsComment(node->GetValue("comment"));
            if (node->GetValue("text") && node->GetId()) Translate(node->GetId(), node->GetValue("text"));
        }
    }
    Unlock();
}

void LocalizationManager::CollectAllStrings(bool keep) {
    if (!enabled) return;
    // Without keep every text counts as new, so the file lists everything in use; the old rows
    // live on until the end, as texts handed out may point into them.
    Array<LocalizationEntry*> remembered;
    if (!keep) {
        Lock();
        remembered.Swap(entries);
        Unlock();
    }
    SetUpSeparators();
    ResetSpecialCharacters();
    RegisterMappingTexts();
    AppDelegate* app_delegate = GetAppDelegate();
    if (app_delegate) app_delegate->OnLocalizationLoaded();
    // The achievement names and descriptions.
    if (GetAchievementServices().collect_texts) GetAchievementServices().collect_texts();

    ScreenManager& screens = ScreenManager::Instance();
    Screen* head = Screen::GetFirstScreen();
    for (Screen* screen = head; screen;) {
        AddNewStringsBlankLine();
        char title[512];
        snprintf(title, sizeof(title), "Strings in screen '%s':", screen->GetName());
        AddNewStringsComment(title);
        const int before = GetEntryCount();
        screen->CollectStrings();
        screens.RefreshScreenLocalizations(screen);
        if (GetEntryCount() > before) {
            snprintf(title, sizeof(title), "End of strings in screen '%s':", screen->GetName());
            AddNewStringsComment(title);
            AddNewStringsBlankLine();
        } else {
            const LocalizationEntry* last = GetEntry(GetEntryCount() - 1);
            if (last && last->comment && strncmp(last->comment, "Strings in screen", 17) == 0) {
                RemoveLastEntry();
                const LocalizationEntry* before_title = GetEntry(GetEntryCount() - 1);
                if (before_title && before_title->comment) RemoveLastEntry();
            }
        }
        screen = screen->next_screen == head ? nullptr : screen->next_screen;
    }

    const struct {
        const char* folder;
        const char* wildcards;
    } kSources[] = {{"res://data", "*.nut"}, {"project://src/progs", "*.cpp;*.h"}};
    for (const auto& source : kSources) {
        dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(source.folder, source.wildcards, true);
        for (int i = 0; files && i < files->count; i++) ScanFileForLocalizations(files->items[i]);
        if (files) dr->DR_ReleaseStringList(files);
    }

    screens.RefreshAllScreenLocalizations();
    if (app_delegate) app_delegate->OnLanguageChanged(current_language.c_str());
    for (int i = 0; i < remembered.Count(); i++) FreeLocalizationEntry(remembered[i]);
}

void LocalizationManager::ScanFileForLocalizations(const char* path) {
    if (!path || strstr(path, "/framework/")) return;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "r");
    if (!file) return;
    std::string text;
    char chunk[65536];
    size_t got;
    while ((got = dr->fs->DR_FileSystem_ReadFile(chunk, sizeof(chunk), file)) > 0) text.append(chunk, got);
    dr->fs->DR_FileSystem_CloseFile(file);
    CollectScriptStrings(text.c_str(), path);
}

void LocalizationManager::CollectScriptStrings(const char* text, const char* file_name) {
    if (!text) return;
    const char* name = file_name ? file_name : "?";
    const std::string copy(text);
    const char* const start = copy.c_str();
    bool first = true;
    for (const char* p = start; (p = strstr(p, "LOC_"));) {
        const char* macro_start = p;
        p += 4;
        // Inside a longer identifier (MY_LOC_TEXT): passed over.
        if (macro_start > start && (isalnum(static_cast<unsigned char>(macro_start[-1])) || macro_start[-1] == '_')) {
            continue;
        }
        const char* paren = strchr(macro_start, '(');
        const char* name_end = paren ? paren : macro_start + strlen(macro_start);
        std::string macro(macro_start, static_cast<size_t>(name_end - macro_start));
        if (macro.size() > 2047) macro.resize(2047);
        while (!macro.empty() && IsBlank(macro.back())) macro.pop_back();
        bool plain = true;
        for (char c : macro) plain = plain && (isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (!plain) {
            SERVICE_DEBUG("Found Localizations macro use '%s' in '%s', but it doesn't seem to be related to localization.",
                          macro.c_str(), name);
            continue;
        }
        if (!paren) {
            SERVICE_POPUP(1, "Localizations macro '%s' in '%s' is not formatted properly. Should use format "
                             "LOC_TEXT(\"My string\"), LOC_COMMENT(\"My string\"), or LOC_NEW_LINE()",
                          macro.c_str(), name);
            continue;
        }
        const bool is_text = macro == "LOC_TEXT", is_comment = macro == "LOC_COMMENT";
        if (!is_text && !is_comment && macro != "LOC_NEW_LINE") {
            SERVICE_POPUP(1, "Only LOC_TEXT, LOC_COMMENT and LOC_NEW_LINE macros are supported for now (not '%s') in '%s'.",
                          macro.c_str(), name);
            continue;
        }
        const char* q = paren + 1;
        while (IsBlank(*q)) q++;
        if (!is_text && !is_comment) {
            if (*q == ')') {
                AddNewStringsBlankLine();
            } else {
                SERVICE_POPUP(1, "LOC_NEW_LINE macros should not have any parameters for now in '%s'.", name);
            }
            continue;
        }
        const char* close = *q == '"' ? strchr(q + 1, '"') : nullptr;
        if (!close) {
            SERVICE_POPUP(1, "Localizations macro '%s' in '%s' is not formatted properly. Should use format "
                             "LOC_TEXT(\"My string\").",
                          macro.c_str(), name);
            continue;
        }
        const std::string string(q + 1, static_cast<size_t>(close - q - 1));
        p = close + 1;
        if (is_text) {
            if (string.empty() || string == " ") continue;
            bool known = false;
            const int32_t hash = LocalizationHash(string.c_str());
            Lock();
            for (int i = 0; i < entries.Count() && !known; i++) {
                const LocalizationEntry* entry = entries[i];
                known = entry->hash == hash && entry->source && entry->translation &&
                        strcmp(entry->source, string.c_str()) == 0;
            }
            Unlock();
            if (known) continue;
        }
        SERVICE_DEBUG("Got '%s' with '%s'", macro.c_str(), string.c_str());
        if (first) {
            SERVICE_DEBUG("ScanForLocalizations '%s'", name);
            AddNewStringsComment(name);
            first = false;
        }
        if (is_text) {
            Translate(string.c_str(), nullptr);
        } else {
            AddNewStringsComment(string.c_str());
        }
    }
}
