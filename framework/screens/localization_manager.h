// The localization manager: the selected language's string table, the installed languages, numbers
// and times in the language's style, and the new-strings file that lists what translators still lack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

struct dr_bitmap_t;
struct dr_file_t;
struct dr_mutex_t;
class DMDatabase;
class XmlReader;

// One row of the string table. Rows read from the language file have from_language_file 1; rows
// added at run time are new strings, comment rows (only comment set) and blank-line rows
// (comment "@"). Every text is owned (malloc'd) by the row.
struct LocalizationEntry {
    char* source = nullptr;       // the lookup key, with its optional leading context marker
    int32_t hash = 0;             // h = h * 37 + byte over the source; 0 without one
    char* reference = nullptr;    // what the source means in the reference language
    char* translation = nullptr;  // the shown text
    char* comment = nullptr;      // comment rows only; "@" is a blank line
    uint8_t from_language_file = 0;
    uint8_t explicit_reference = 0;  // the file gave "rf" for a source without marker
    int32_t use_count = 0;
};

// One installed language, from localizations/<code>/info.xml.
struct LanguageInfo {
    String code;
    String name;
    String localized_name;
    String author;
};

// The hash of a source text (0 for null).
int32_t LocalizationHash(const char* text);
// Fills hash, reference and translation of a row whose source is set (null becomes empty): the
// reference is the source without its leading context marker ("{:menu}Play", "{tip=...}"), else
// the given reference (then explicit), else the source; the translation defaults to the reference.
void CompleteLocalizationEntry(LocalizationEntry* entry, const char* reference, const char* translation);
// Frees the row and its texts.
void FreeLocalizationEntry(LocalizationEntry* entry);
// A language code that may name a folder and a file: letters, optionally followed by '-' and
// letters or digits ("en", "pt-BR"), at most 15 characters.
bool IsValidLanguageCode(const char* code);
// In the languages whose letters capitalize by the ASCII rule (and while none is selected), the
// byte at index becomes upper case when its low seven bits are 96..126. Changes the text in place;
// returns it (null for null).
char* CapitalizeLetterForLanguage(char* text, int index);
// Whether a text is worth translating: letters remain once markup ("|...|") and bracket groups
// ("[...]") are gone, and the text is longer than one character.
bool IsWorthLocalizing(const char* text);

// Lock order: the manager's mutex before the DataManager's and the file system's locks. Lookups,
// appends and removals of rows all take it; a language switch runs on the main thread.
class LocalizationManager {
public:
    static LocalizationManager& Instance();

    // The translation as the components take it: a copy made under the lock. A null translation
    // gives a String whose text is null.
    static String Localize(const char* source, const char* reference = nullptr);
    // The mapped text of a text id (localization-mappings.xml), translated.
    static String GetTextById(const char* text_id);
    // The mapped text of a text id with each "{name}" of it replaced by its value (fields holds
    // name, value, name, value, ...; a value is never searched again); the English text stands in
    // while no mapping gives the id a text (before the mappings are read) and for a null id. Values
    // are shown as they are, so a translation cannot make a format out of them.
    static String FormatTextById(const char* text_id, const char* english, const char* const* fields, int count);

    // Enables the manager when the engine resolved a locale, builds the language list and
    // selects the profile's language or the locale's (the first installed one when neither is).
    void Init();
    // Frees every row and the mutex.
    void Shutdown();
    // Selects an installed language: reads its file, sets the separators and fonts, and refreshes
    // the preloaded screens. False when disabled, refused, or already selected without force.
    bool SetLanguage(const char* code, bool force);
    // Translate and TranslateId are Localize and GetTextById returning the row's own text, which
    // stays valid until the language changes or the manager shuts down.
    const char* Translate(const char* source, const char* reference = nullptr);
    const char* TranslateId(const char* text_id);
    // Developer reload: reads localization-mappings.xml again when its file changed.
    void ReloadMappingsIfModified();

    // Rebuilds the language list from localizations/*/info.xml ("en" alone when none is found).
    void ScanLanguages();
    int GetLanguageCount() const { return languages.Count(); }
    const char* GetLanguageCode(int index) const;
    dr_bitmap_t* GetLanguageIcon(int index) const;
    bool IsLanguageInstalled(const char* code) const;
    const char* GetCurrentLanguage() const { return current_language.c_str(); }
    bool IsEnabled() const { return enabled; }

    // "%d" with the thousands separator between groups of three digits. Both formats return one
    // of four buffers of the calling thread, valid until its fourth next call.
    const char* FormatInteger(int32_t n);
    // "MM:SS" below an hour, "HH:MM:SS" from an hour on, with the language's separators.
    const char* FormatTime(int64_t milliseconds);

    // Reads a language file into the table (rows appended under the mutex, in file order); false
    // when it cannot be opened. ReadLanguageXml reads from an opened reader; path names it.
    bool ReadLanguageFile(const char* path);
    void ReadLanguageXml(XmlReader* reader, const char* path);
    // Bracket texts of translations that their reference lacks: the number of rows in error,
    // each reported (developer mode, bracket check on).
    int CheckBrackets();

    // ---- New strings and string collection (new_strings.cpp). ----
    // Appends a new string (use count 1) and rewrites the new-strings file; returns the
    // translation (the reference when none is given).
    const char* AddNewString(const char* source, const char* reference, const char* translation);
    void AddNewStringsBlankLine();
    void AddNewStringsComment(const char* text);
    int GetEntryCount();
    // The row, or null; it stays until removed, the language changes or shutdown.
    LocalizationEntry* GetEntry(int index);
    void RemoveLastEntry();
    // Removes the last n rows when the last one is the comment row of exactly that text.
    bool RemoveTrailingNewStringsEntries(const char* comment, int n);
    // Writes every run-time row to the new-strings file (developer mode only).
    void WriteNewStringsFile();
    // The comments and texts of the mappings file, as new strings when the table lacks them.
    void RegisterMappingTexts();
    // Developer command (also called ScanForLocalizations): collects the texts of every screen,
    // the mappings, the scripts and the program sources; without keep the table is emptied first.
    void CollectAllStrings(bool keep);
    void ScanFileForLocalizations(const char* path);
    // Registers the LOC_TEXT, LOC_COMMENT and LOC_NEW_LINE uses of a script or source text.
    void CollectScriptStrings(const char* text, const char* file_name);

    // The state below is the manager's; tests read it.
    Array<LocalizationEntry*> entries;  // the string table, in order
    String language_file_path;
    String new_strings_path;
    String language_folder;  // a search path while its language is selected; empty when none
    char thousands_separator = ',';  // 0: none
    char hour_separator = ':';
    char minute_separator = ':';
    String special_characters;  // the SPECIAL_CHARACTERS translation; stays empty
    bool enabled = false;
    String current_language;  // empty until the first selection
    Array<LanguageInfo> languages;
    bool bracket_check = true;
    DMDatabase* mappings = nullptr;  // localization-mappings.xml, or null
    dr_mutex_t* mutex = nullptr;
    String encoding;  // the declared encoding of the current language file

private:
    LocalizationManager();
    LocalizationManager(const LocalizationManager&) = delete;
    LocalizationManager& operator=(const LocalizationManager&) = delete;

    void Lock();
    void Unlock();
    // Appends a completed row under the mutex.
    void AppendEntry(LocalizationEntry* entry);
    // Frees every row; under the mutex.
    void ClearEntries();
    void SetUpSeparators();
    void ResetSpecialCharacters();
    void LoadMappings();
    void LoadFonts(bool refresh);
    void MountLocalizationPackage();
    // Appends the language of one info file when it is enabled, new and has its language file.
    void AddLanguageFromInfoFile(const char* path);
    // Writes text escaped for the new-strings file.
    void WriteEscaped(dr_file_t* file, const char* text);
};
