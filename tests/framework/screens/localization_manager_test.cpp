// The localization manager: the language list, lookups, formats, language switches, the language
// file's encodings and escapes, the bracket check, the new-strings file, the collection of script
// texts and the refusal of language codes that are not installed.
#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/services/app_delegate.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/project_resources.h"
#include "tests/support/memory_files.h"
#include "tests/support/profile_services.h"
#include "tests/support/recorded_messages.h"

namespace localization_manager_test {

using test_support::MessageKind;

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

bool g_developer = true;
bool DeveloperMode() { return g_developer; }

std::vector<std::string> g_added_search_paths;
std::vector<std::string> g_removed_search_paths;

dr_string_list_t* NewList(const std::vector<std::string>& texts) {
    dr_string_list_t* list = new dr_string_list_t{nullptr, static_cast<int>(texts.size())};
    if (!texts.empty()) list->items = new char*[texts.size()];
    for (size_t i = 0; i < texts.size(); i++) list->items[i] = strdup(texts[i].c_str());
    return list;
}

// Every in-memory file below the folder whose name ends with the wildcard (one plain name).
dr_string_list_t* FindMemoryFiles(const char* path, const char* wildcards, bool) {
    std::vector<std::string> found;
    std::lock_guard<std::mutex> lock(test_support::MemoryFiles().mutex);
    for (const auto& file : test_support::MemoryFiles().files) {
        const std::string& name = file.first;
        if (name.rfind(path, 0) == 0 && name.size() >= strlen(wildcards) &&
            name.compare(name.size() - strlen(wildcards), std::string::npos, wildcards) == 0) {
            found.push_back(name);
        }
    }
    return NewList(found);
}

// One search path, the empty one: relative paths are found as they are.
dr_string_list_t* OneSearchPath() { return NewList({""}); }
void RecordAddSearchPath(const char* path, bool) { g_added_search_paths.push_back(path); }
void RecordRemoveSearchPath(const char* path) { g_removed_search_paths.push_back(path); }

std::string LanguageFile(const char* encoding, const std::string& nodes) {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n<root>\n<array id=\"STRINGS\">\n" +
           nodes + "</array>\n</root>\n";
}

std::string InfoFile(const char* enabled) {
    std::string text = PROLOG "<root>\n<array id=\"INFO\">\n";
    if (enabled) text += std::string("<node id=\"enabled\" value=\"") + enabled + "\" />\n";
    return text + "<node id=\"name\" value=\"N\" />\n</array>\n</root>\n";
}

int CountPopups(const std::string& part) {
    int count = 0;
    for (const test_support::RecordedMessage& message : test_support::Messages(MessageKind::kPopup)) {
        if (message.text.find(part) != std::string::npos) count++;
    }
    return count;
}

std::string Text(const char* text) { return text ? text : "(null)"; }

class LocalizationTest : public testing::Test {
public:
    void SetUp() override {
        g_developer = true;
        g_added_search_paths.clear();
        g_removed_search_paths.clear();
        services_.Start(DeveloperMode);
        dr_file_system_api_t* fs = services_.engine->Patch(&dr_api_t::fs);
        fs->DR_FileSystem_FindFiles = FindMemoryFiles;
        fs->DR_FileSystem_GetSearchPaths = OneSearchPath;
        fs->DR_FileSystem_AddSearchPath = RecordAddSearchPath;
        fs->DR_FileSystem_RemoveSearchPath = RecordRemoveSearchPath;
        services_.StartScreenManager(kTemplates);
        program_.parameters.locale = "en";
        DRI_Program = &program_;
        Profile::SetCurrent(&profile_);
    }

    void TearDown() override {
        manager().Shutdown();
        // The program's DataManager outlives the test; the next test reads its own mappings.
        DataManager& data = DataManager::GetProgramInstance();
        data.UnloadDatabaseByName("localization-mappings.xml");
        data.UnloadDatabaseByName("OLD_LOCALIZED_TEXTS_MAPPING");
        services_.Stop();
        Profile::SetCurrent(nullptr);
        DRI_Program = saved_program_;
    }

    static LocalizationManager& manager() { return LocalizationManager::Instance(); }
    static std::map<std::string, std::string>& Files() { return test_support::MemoryFiles().files; }

    void AddLanguage(const std::string& code, const std::string& language_xml, const char* enabled = "1") {
        Files()["localizations/" + code + "/info.xml"] = InfoFile(enabled);
        Files()["localizations/" + code + "/language.xml"] = language_xml;
    }

    // The project's own two languages and mappings.
    void AddProjectLanguages() {
        for (const char* name : {"localizations/en/info.xml", "localizations/en/language.xml",
                                 "localizations/fi/info.xml", "localizations/fi/language.xml",
                                 "localization-mappings.xml"}) {
            Files()[name] = ProjectResource(name);
            ASSERT_FALSE(Files()[name].empty()) << name;
        }
        // Finnish offered here even where a build switches it off.
        Files()["localizations/fi/info.xml"] = InfoFile("1");
    }

    const char* SelectedSetting() const { return profile_.GetValue("!SETTINGS", "USER_SELECTED_LANGUAGE", "value"); }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* saved_program_ = DRI_Program;
    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
    // The selected language is a global setting, kept here in the profile's own database.
    test_support::ProfileSettingsOver settings_{&profile_database_};
};

TEST_F(LocalizationTest, LanguageListComesFromEnabledInfoFilesWithALanguageFile) {
    const std::string empty = LanguageFile("UTF-8", "");
    AddLanguage("en", empty);
    AddLanguage("fi", empty, "true");
    AddLanguage("pt-BR", empty, nullptr);  // no "enabled" node: enabled
    AddLanguage("de", empty, "0");
    AddLanguage("en_US", empty);  // not a language code
    Files()["localizations/sv/info.xml"] = InfoFile("1");  // no language.xml
    Files()["localizations/xx/info.xml"] = PROLOG "<root><array id=\"OTHER\"></array></root>";
    // A code found again in a later folder is not repeated.
    Files()["localizations/old/en/info.xml"] = InfoFile("1");
    Files()["localizations/old/en/language.xml"] = empty;
    manager().Init();
    std::vector<std::string> codes;
    for (int i = 0; i < manager().GetLanguageCount(); i++) codes.push_back(manager().GetLanguageCode(i));
    EXPECT_EQ(codes, (std::vector<std::string>{"en", "fi", "pt-BR"}));
    EXPECT_EQ(manager().GetLanguageCode(3), nullptr);
    EXPECT_EQ(CountPopups("Localization 'sv' is missing translated strings file 'language.xml'."), 1);
    EXPECT_EQ(CountPopups("is missing array 'INFO'."), 1);
    EXPECT_STREQ(manager().GetCurrentLanguage(), "en");

    // Without any installed language the list is "en" alone.
    manager().Shutdown();
    test_support::ResetMemoryFiles();
    manager().Init();
    ASSERT_EQ(manager().GetLanguageCount(), 1);
    EXPECT_STREQ(manager().GetLanguageCode(0), "en");
}

TEST_F(LocalizationTest, LocalizeRules) {
    AddLanguage("en", LanguageFile("UTF-8", "<node id=\"Play\" to=\"Pelaa\" />\n"
                                            "<node id=\"{:menu}Play\" rf=\"ignored\" to=\"Valikko\" />\n"
                                            "<node id=\"Continue\" rf=\"Go on\" />\n"));
    manager().Init();
    struct Case {
        const char* source;
        const char* reference;
        const char* expected;  // null: a null result
    };
    const Case cases[] = {
        {"Play", nullptr, "Pelaa"},
        {"{:menu}Play", nullptr, "Valikko"},
        {"Continue", nullptr, "Go on"},       // no "to": the reference is the translation
        {"{:tip=x}New", nullptr, "New"},      // a new text loses its context marker
        {"Other", "Given", "Given"},          // a new text takes the given reference
        {"@hidden", nullptr, nullptr},
        {" ", nullptr, " "},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(manager().Translate(c.source, c.reference)), Text(c.expected)) << c.source;
    }
    EXPECT_EQ(LocalizationManager::Localize("@hidden").text, nullptr);
    EXPECT_STREQ(LocalizationManager::Localize("Play").c_str(), "Pelaa");
    EXPECT_EQ(CountPopups("'localizations/en/language.xml' is missing 'to' attribute for text id 'Continue'."), 1);

    // A new text is added once; its row keeps the reference.
    const int rows = manager().GetEntryCount();
    manager().Translate("{:tip=x}New");
    EXPECT_EQ(manager().GetEntryCount(), rows);
    const LocalizationEntry* row = nullptr;
    for (int i = 0; i < rows; i++) {
        const LocalizationEntry* entry = manager().GetEntry(i);
        if (entry->source && strcmp(entry->source, "{:tip=x}New") == 0) row = entry;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->reference, "New");
    EXPECT_EQ(row->use_count, 2);

    // Disabled, every text is its own translation (the reference when given).
    manager().Shutdown();
    EXPECT_STREQ(manager().Translate("Play", nullptr), "Play");
    EXPECT_STREQ(manager().Translate("ID", "Text"), "Text");
}

TEST_F(LocalizationTest, NoTextLanguageNumbersEveryNewText) {
    AddLanguage("no-text", LanguageFile("UTF-8", ""));
    program_.parameters.locale = "no-text";
    manager().Init();
    const int rows = manager().GetEntryCount();
    EXPECT_EQ(Text(manager().Translate("Hello")), "==" + std::to_string(rows));
}

TEST_F(LocalizationTest, FormatsFollowTheLanguage) {
    AddLanguage("en", LanguageFile("UTF-8", ""));
    AddLanguage("fi", LanguageFile("UTF-8", "<node id=\"THOUSANDS_SEPARATOR\" to=\" \" />\n"
                                            "<node id=\"TIME_FORMAT\" to=\"HH.MM.SS\" />\n"));
    AddLanguage("de", LanguageFile("UTF-8", "<node id=\"THOUSANDS_SEPARATOR\" to=\"\" />\n"
                                            "<node id=\"TIME_FORMAT\" to=\"MM.SS\" />\n"));
    manager().Init();
    struct Case {
        const char* language;
        int32_t number;
        const char* integer;
        int64_t milliseconds;
        const char* time;
    };
    const Case cases[] = {
        {"en", -100, "-100", 3599999, "59:59"},
        {"en", 1000, "1,000", 3600000, "01:00:00"},
        {"en", -1234567, "-1,234,567", 0, "00:00"},
        // Five characters: the hour separator is '.', the minute separator stays ':'.
        {"de", 1000, "1000", 3723000, "01.02:03"},
        {"fi", 1234567, "1 234 567", 3723000, "01.02.03"},
        {"fi", 999, "999", 61000, "01.01"},
    };
    for (const Case& c : cases) {
        manager().SetLanguage(c.language, false);
        EXPECT_STREQ(manager().FormatInteger(c.number), c.integer) << c.language;
        EXPECT_STREQ(manager().FormatTime(c.milliseconds), c.time) << c.language;
    }
    // Four results of each format stay valid together.
    const char* a = manager().FormatInteger(1);
    const char* b = manager().FormatInteger(2);
    const char* c = manager().FormatInteger(3);
    const char* d = manager().FormatInteger(4);
    EXPECT_EQ(std::string(a) + b + c + d, "1234");
}

TEST_F(LocalizationTest, InvalidThousandsSeparatorIsReportedAndUsed) {
    AddLanguage("en", LanguageFile("UTF-8", "<node id=\"THOUSANDS_SEPARATOR\" to=\"x\" />\n"));
    manager().Init();
    EXPECT_EQ(CountPopups("Language 'en' has invalid thousand separator character (code: 120 = 0x78)"), 1);
    EXPECT_STREQ(manager().FormatInteger(1000), "1x000");
}

TEST_F(LocalizationTest, LanguageFilesOfBothEncodingsWithEscapes) {
    AddProjectLanguages();
    manager().Init();
    struct Case {
        const char* language;
        const char* encoding;
        const char* press_any_key;
        const char* quit_confirm;
    };
    const Case cases[] = {
        {"en", "UTF-8", "Press any key", "Quit \"Gloomkin\"?\nUnsaved progress is lost."},
        {"fi", "ISO-8859-1", "Paina mit\xe4 tahansa n\xe4pp\xe4int\xe4",
         "Lopetetaanko \"Gloomkin\"?\nTallentamaton edistyminen menetet\xe4\xe4n."},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(manager().SetLanguage(c.language, true));
        EXPECT_STREQ(manager().encoding.c_str(), c.encoding);
        EXPECT_STREQ(LocalizationManager::Localize("Press any key").c_str(), c.press_any_key);
        EXPECT_STREQ(LocalizationManager::GetTextById("QUIT_CONFIRM").c_str(), c.quit_confirm);
    }
    EXPECT_EQ(CountPopups("Unsupported xml encoding"), 0);
    // The selected language's folder is a search path while it is selected.
    EXPECT_EQ(g_added_search_paths.back(), "localizations/fi/");
    EXPECT_EQ(g_removed_search_paths.back(), "localizations/en/");

    // Every escape of the format, in a UTF-8 file.
    AddLanguage("fi", LanguageFile("UTF-8", "<node id=\"E\" to=\"a\\tb\\nc\\rd\\\"e\\\\f\\qg \xc3\xa4\" />\n"));
    ASSERT_TRUE(manager().SetLanguage("fi", true));
    EXPECT_STREQ(manager().Translate("E"), "a\tb\nc\rd\"e\\fg \xc3\xa4");
}

TEST_F(LocalizationTest, ChangedMappingsAreReloadedUnderANewFileAndTheOldOneKept) {
    AddLanguage("en", LanguageFile("UTF-8", ""));
    const char* const mappings = "localization-mappings.xml";
    Files()[mappings] = PROLOG "<root><array id=\"TEXTS\"><node id=\"OLD_ID\" text=\"Old\" /></array></root>";
    test_support::MemoryFiles().stamps[mappings] = 5;
    manager().Init();
    DMDatabase* first = manager().mappings;
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(LocalizationManager::GetTextById("OLD_ID").c_str(), "Old");

    manager().ReloadMappingsIfModified();  // unchanged: nothing happens
    EXPECT_EQ(manager().mappings, first);

    Files()[mappings] = PROLOG "<root><array id=\"TEXTS\"><node id=\"ADDED_ID\" text=\"Added\" "
                               "comment=\"A note\" /></array></root>";
    test_support::MemoryFiles().stamps[mappings] = 6;
    manager().ReloadMappingsIfModified();
    ASSERT_NE(manager().mappings, nullptr);
    EXPECT_NE(manager().mappings, first);
    EXPECT_STREQ(first->GetFileName(), "OLD_LOCALIZED_TEXTS_MAPPING");
    EXPECT_STREQ(LocalizationManager::GetTextById("ADDED_ID").c_str(), "Added");
    EXPECT_STREQ(LocalizationManager::GetTextById("OLD_ID").c_str(), "Old");  // its row stays
}

TEST_F(LocalizationTest, LanguageSwitchRefreshesPreloadedScreens) {
    AddProjectLanguages();
    Files()["ui/title.xml"] = ProjectResource("ui/title.xml");
    manager().Init();
    ScreenManager& screens = ScreenManager::Instance();
    std::unique_ptr<ScreenTemplate> title(screens.CreateScreenFromUIFile("LocalizedTitle", "ui/title.xml"));
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(screens.PreloadScreen(title.get()));
    screens.all_screens_preloaded = true;
    struct Reset {
        ~Reset() { ScreenManager::Instance().all_screens_preloaded = false; }
    } reset;
    auto* text = static_cast<UICompTextbox*>(title->ui_set->FindComponent("press_to_start"));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetShownText(), "Press any key");
    ASSERT_TRUE(manager().SetLanguage("fi", false));
    EXPECT_STREQ(text->GetShownText(), "Paina mit\xe4 tahansa n\xe4pp\xe4int\xe4");
    EXPECT_FALSE(manager().SetLanguage("fi", false));  // already selected
}

// The installed application delegate hears of every language that takes effect, and registers
// its own texts when every text is collected.
class LanguageDelegate : public AppDelegate {
public:
    void OnLanguageChanged(const char* language) override { heard.push_back(language ? language : "(null)"); }
    void OnLocalizationLoaded() override {
        collected++;
        LocalizationManager::Localize("Delegate's own text");
    }
    std::vector<std::string> heard;
    int collected = 0;
};

TEST_F(LocalizationTest, ApplicationDelegateHearsLanguageChangesAndAddsItsTexts) {
    AddProjectLanguages();
    manager().Init();
    LanguageDelegate app_delegate;
    SetAppDelegate(&app_delegate);
    struct Uninstall {
        ~Uninstall() { SetAppDelegate(nullptr); }
    } uninstall;
    struct Case {
        const char* code;
        bool force;
        bool changes;
    } cases[] = {{"fi", false, true}, {"fi", false, false}, {"fi", true, true}, {"xx", true, false}, {"en", false, true}};
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.force ? " forced" : ""));
        EXPECT_EQ(c.changes, manager().SetLanguage(c.code, c.force));
        if (c.changes) expected.push_back(c.code);
        EXPECT_EQ(expected, app_delegate.heard);
    }
    EXPECT_EQ(0, app_delegate.collected);

    manager().CollectAllStrings(true);
    EXPECT_EQ(1, app_delegate.collected);
    expected.push_back("en");
    EXPECT_EQ(expected, app_delegate.heard);
    bool found = false;
    for (int i = 0; i < manager().GetEntryCount(); i++) {
        const LocalizationEntry* entry = manager().GetEntry(i);
        if (entry && entry->source && strcmp(entry->source, "Delegate's own text") == 0) found = true;
    }
    EXPECT_TRUE(found);
}

TEST_F(LocalizationTest, BracketCheckReportsTranslationsWithUnknownBracketTexts) {
    AddLanguage("en", LanguageFile("UTF-8",
                                   "<node id=\"A\" rf=\"[HERO] wins\" to=\"[NAME] voittaa\" />\n"
                                   "<node id=\"B\" rf=\"[HERO] in [LOCATION]\" to=\"[NAME]\" />\n"
                                   "<node id=\"C\" rf=\"[HERO] and [FOE]\" to=\"[FOE] ja [HERO]\" />\n"
                                   "<node id=\"D\" rf=\"[HERO]\" to=\"[HERO2]\" />\n"
                                   "<node id=\"E\" rf=\"[X] of [RECIPE_NAME_1]\" to=\"[Y]\" />\n"));
    manager().Init();
    EXPECT_EQ(CountPopups("Found 2 errors with [] brackets in 'en' localization strings."), 1);
    EXPECT_EQ(CountPopups("Bracket error #0: 'A'"), 1);
    EXPECT_EQ(CountPopups("Bracket error #1: 'D'"), 1);
    EXPECT_EQ(manager().CheckBrackets(), 2);
    g_developer = false;
    EXPECT_EQ(manager().CheckBrackets(), 0);
}

TEST_F(LocalizationTest, NewStringsFileListsRunTimeRowsOnly) {
    AddLanguage("en", LanguageFile("UTF-8", "<node id=\"Known\" to=\"Tunnettu\" />\n"));
    manager().Init();
    manager().Translate("Known");
    manager().Translate("Tab\there \"quoted\" back\\slash");
    manager().AddNewStringsComment("Texts of the test");
    manager().Translate("MAPPED_ID", "Mapped text");
    manager().Translate("{:menu}Play");
    const std::string golden = SourceTreeFile("tests/framework/screens/golden", "language_new_strings.xml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(Files()["res://language-new-strings-en.xml"], golden);

    // The file reads back as a language file.
    AddLanguage("fi", golden);
    manager().ScanLanguages();
    ASSERT_TRUE(manager().SetLanguage("fi", false));
    EXPECT_STREQ(manager().Translate("Tab\there \"quoted\" back\\slash"), "Tab\there \"quoted\" back\\slash");
    EXPECT_STREQ(manager().Translate("MAPPED_ID"), "Mapped text");
    EXPECT_EQ(manager().GetEntry(1)->from_language_file, 1);
}

TEST_F(LocalizationTest, NewStringsFileIsWrittenOnlyInDeveloperModeAndOnlyUntilAWriteFails) {
    AddLanguage("en", LanguageFile("UTF-8", ""));
    g_developer = false;
    manager().Init();
    manager().Translate("Player text");
    EXPECT_EQ(Files().count("res://language-new-strings-en.xml"), 0u);

    g_developer = true;
    test_support::MemoryFiles().read_only = true;
    manager().Translate("First");
    EXPECT_TRUE(manager().new_strings_path.IsEmpty());
    const int opens = test_support::MemoryFiles().open_calls;
    manager().Translate("Second");
    EXPECT_EQ(test_support::MemoryFiles().open_calls, opens);
}

TEST_F(LocalizationTest, LongStringsAreReportedAndWrittenWhole) {
    AddLanguage("en", LanguageFile("UTF-8", ""));
    manager().Init();
    const std::string fits(2047, 'a');
    const std::string too_long = std::string(2046, 'b') + "\n";  // 2048 once escaped
    manager().Translate(fits.c_str());
    EXPECT_EQ(CountPopups("is longer than 2047 characters."), 0);
    manager().Translate(too_long.c_str());
    EXPECT_EQ(CountPopups("is longer than 2047 characters."), 2);  // source and translation
    EXPECT_NE(Files()["res://language-new-strings-en.xml"].find(std::string(2046, 'b') + "\\n\""), std::string::npos);
}

TEST_F(LocalizationTest, UILoadBracketsItsNewStringsAndLeavesNoTraceWithoutThem) {
    AddLanguage("en", LanguageFile("UTF-8", ""));
    Files()["ui/empty_screen.xml"] = kTemplates;
    Files()["ui/title.xml"] = ProjectResource("ui/title.xml");
    manager().Init();
    ScreenManager& screens = ScreenManager::Instance();
    const int rows = manager().GetEntryCount();
    std::unique_ptr<ScreenTemplate> empty(screens.CreateScreenFromUIFile("LocEmpty", "ui/empty_screen.xml"));
    ASSERT_TRUE(screens.PreloadScreen(empty.get()));
    EXPECT_EQ(manager().GetEntryCount(), rows);
    std::unique_ptr<ScreenTemplate> title(screens.CreateScreenFromUIFile("LocTitle", "ui/title.xml"));
    ASSERT_TRUE(screens.PreloadScreen(title.get()));
    std::vector<std::string> added;
    for (int i = rows; i < manager().GetEntryCount(); i++) {
        const LocalizationEntry* entry = manager().GetEntry(i);
        added.push_back(entry->comment ? entry->comment : entry->source);
    }
    EXPECT_EQ(added, (std::vector<std::string>{"@", "Strings in UI file 'ui/title.xml':", "Gloomkin", "Start",
                                               "Press any key", "End of strings in UI file 'ui/title.xml':", "@"}));
}

TEST_F(LocalizationTest, ScriptTextsAreCollectedFromTheMacros) {
    AddLanguage("en", LanguageFile("UTF-8", "<node id=\"Known\" to=\"K\" />\n"));
    manager().Init();
    const int rows = manager().GetEntryCount();
    manager().CollectScriptStrings("a = LOC_TEXT(  \"Spaced\");\n"
                                   "b = MY_LOC_TEXT(\"Skipped\");\n"
                                   "LOC_COMMENT(\"A note\") LOC_NEW_LINE()\n"
                                   "c = LOC_TEXT(\"Known\") + LOC_TEXT(\" \") + LOC_TEXT(\"\");\n"
                                   "LOC_OTHER(\"x\"); LOC_TEXT(12); LOC_NEW_LINE(1);\n",
                                   "data/a.nut");
    std::vector<std::string> added;
    for (int i = rows; i < manager().GetEntryCount(); i++) {
        const LocalizationEntry* entry = manager().GetEntry(i);
        added.push_back(entry->comment ? entry->comment : entry->source);
    }
    EXPECT_EQ(added, (std::vector<std::string>{"data/a.nut", "Spaced", "A note", "@"}));
    EXPECT_EQ(CountPopups("Only LOC_TEXT, LOC_COMMENT and LOC_NEW_LINE macros are supported for now (not 'LOC_OTHER')"), 1);
    EXPECT_EQ(CountPopups("Should use format LOC_TEXT(\"My string\")."), 1);
    EXPECT_EQ(CountPopups("LOC_NEW_LINE macros should not have any parameters"), 1);
}

TEST(IsWorthLocalizingTest, Table) {
    struct Case {
        const char* text;
        bool worth;
    };
    const Case cases[] = {
        {"a", false}, {"123 + 4", false}, {"|#ff0000|", false}, {"|#ff0000|Fire|#ffffff|", true},
        {"[NAME]", false}, {"Hello", true}, {"|unclosed Hello", false}, {nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWorthLocalizing(c.text), c.worth) << Text(c.text);
}

TEST_F(LocalizationTest, CapitalizationFollowsTheLanguage) {
    AddLanguage("en", LanguageFile("UTF-8", ""));
    AddLanguage("ru", LanguageFile("UTF-8", ""));
    struct Case {
        const char* language;  // null: none selected
        const char* text;
        int index;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "hello", 0, "Hello"},
        {"en", "a \xe4iti", 2, "a \xc4iti"},  // ISO-8859-1 letters too
        {"en", "hello", 5, "hello"},           // outside the text
        {"en", "1x", 0, "1x"},
        {"ru", "hello", 0, "hello"},
    };
    for (const Case& c : cases) {
        if (c.language && !manager().IsEnabled()) manager().Init();
        if (c.language) manager().SetLanguage(c.language, false);
        std::string text(c.text);
        CapitalizeLetterForLanguage(&text[0], c.index);
        EXPECT_EQ(text, c.expected) << Text(c.language) << " " << c.text;
    }
    EXPECT_EQ(CapitalizeLetterForLanguage(nullptr, 0), nullptr);
}

TEST_F(LocalizationTest, ProfileKeepsTheChoiceUnlessItIsTheLocalesLanguage) {
    AddProjectLanguages();
    manager().Init();
    ASSERT_TRUE(manager().SetLanguage("fi", false));
    EXPECT_STREQ(SelectedSetting(), "fi");
    ASSERT_TRUE(manager().SetLanguage("en", false));
    EXPECT_EQ(SelectedSetting(), nullptr);
}

TEST_F(LocalizationTest, OnlyInstalledWellFormedLanguageCodesAreSelected) {
    AddProjectLanguages();
    struct Case {
        const char* setting;  // USER_SELECTED_LANGUAGE
        const char* locale;
        const char* selected;
    };
    const Case cases[] = {
        {"fi", "en", "fi"},
        {"../../secret", "en", "en"},
        {"de", "en", "en"},           // not installed
        {nullptr, "fi", "fi"},
        {nullptr, "../fi", "en"},     // the first installed language
        {"fi/../en", "x y", "en"},
    };
    for (const Case& c : cases) {
        profile_.SetValue("!SETTINGS", "USER_SELECTED_LANGUAGE", "value", c.setting);
        program_.parameters.locale = c.locale;
        manager().Init();
        EXPECT_STREQ(manager().GetCurrentLanguage(), c.selected) << Text(c.setting) << " " << c.locale;
        manager().Shutdown();
    }
    program_.parameters.locale = "en";
    manager().Init();
    for (const char* code : {"../en", "en/x", "fi\n", "", "de"}) {
        EXPECT_FALSE(manager().SetLanguage(code, true)) << code;
    }
    EXPECT_STREQ(manager().GetCurrentLanguage(), "en");
    for (const auto& opened : test_support::MemoryFiles().opens) {
        EXPECT_EQ(opened.first.find(".."), std::string::npos) << opened.first;
    }
    for (const std::string& path : g_added_search_paths) EXPECT_EQ(path.find(".."), std::string::npos) << path;
}

TEST(LanguageCodeTest, Form) {
    for (const char* code : {"en", "fi", "pt-BR", "zh-Hans", "es-419"}) EXPECT_TRUE(IsValidLanguageCode(code)) << code;
    for (const char* code : {"", "-en", "en-", "en_US", "../en", "en/fi", "e n", "en-B-R", "abcdefghijklmnop"}) {
        EXPECT_FALSE(IsValidLanguageCode(code)) << code;
    }
    EXPECT_FALSE(IsValidLanguageCode(nullptr));
}

TEST_F(LocalizationTest, LookupsAndFormatsFromSeveralThreads) {
    AddLanguage("en", LanguageFile("UTF-8", "<node id=\"Play\" to=\"P\" />\n"));
    manager().Init();
    const int rows = manager().GetEntryCount();
    const int kThreads = 4, kTexts = 40;
    std::vector<std::thread> threads;
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < kTexts; i++) {
                // Every thread adds the same texts, so each is added once whoever comes first.
                const std::string text = "Text " + std::to_string(i);
                if (LocalizationManager::Localize(text.c_str()).c_str() != text) wrong[t]++;
                if (strcmp(LocalizationManager::Localize("Play").c_str(), "P") != 0) wrong[t]++;
                const int32_t n = 1000 * (t + 1) + i;
                const char* formatted = manager().FormatInteger(n);
                const std::string expected = std::to_string(t + 1) + "," + (i < 10 ? "00" : "0") + std::to_string(i);
                if (formatted != expected) wrong[t]++;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; t++) EXPECT_EQ(wrong[t], 0) << t;
    EXPECT_EQ(manager().GetEntryCount(), rows + kTexts);
}

// A text of an id with named fields: the language's text with each field filled in once, the
// English text while no mapping gives the id one, and for a null id.
TEST_F(LocalizationTest, TextsByIdFillTheirNamedFields) {
    AddProjectLanguages();
    manager().Init();
    const char* const fields[] = {"file", "save://0/profile.xml", "kept", "{backup}.xml", "backup", "b.xml"};
    const char* const english = "{{file}} stays {unknown}: {file}";
    struct Case {
        const char* language;
        const char* id;
        const char* expected;
    } cases[] = {
        {"en", "SAVES_KEPT", "save://0/profile.xml could not be read. It was kept as {backup}.xml."},
        {"fi", "SAVES_KEPT", "Tiedostoa save://0/profile.xml ei voitu lukea. Se s\xe4ilytettiin nimell\xe4 {backup}.xml."},
        {"fi", "SAVES_RESTORED", "Tiedosto save://0/profile.xml puuttui. Varmuuskopio b.xml palautettiin."},
        {"fi", "NO_SUCH_ID", "{save://0/profile.xml} stays {unknown}: save://0/profile.xml"},
        {"fi", nullptr, "{save://0/profile.xml} stays {unknown}: save://0/profile.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.id));
        ASSERT_TRUE(manager().SetLanguage(c.language, true));
        EXPECT_STREQ(LocalizationManager::FormatTextById(c.id, english, fields, 6).c_str(), c.expected);
    }
}

// Every Finnish text keeps what the program fills into its English one: the printf conversions in
// their order, the button pictures ("{USE}"), and for a text id every named field ("{file}").
TEST_F(LocalizationTest, FinnishTextsKeepTheirFormatsAndFields) {
    AddProjectLanguages();
    manager().Init();
    // The English texts as the English file gives them (an id's row has its text there).
    ASSERT_TRUE(manager().SetLanguage("en", true));
    std::map<std::string, std::string> english_texts;
    for (int i = 0; i < manager().GetEntryCount(); i++) {
        const LocalizationEntry* entry = manager().GetEntry(i);
        if (entry && entry->from_language_file && entry->source && entry->translation) {
            english_texts[entry->source] = entry->translation;
        }
    }
    ASSERT_TRUE(manager().SetLanguage("fi", true));
    const std::regex conversion("%[-+ #0-9.]*[a-zA-Z%]");
    const std::regex tag("\\{([^{}]*)\\}");
    auto all = [](const std::string& text, const std::regex& pattern, bool upper_only) {
        std::vector<std::string> found;
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
            const std::string part = it->size() > 1 ? (*it)[1].str() : (*it)[0].str();
            const bool upper = part.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos &&
                               part.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
            if (!upper_only || upper) found.push_back(part);
        }
        return found;
    };
    int rows = 0;
    for (int i = 0; i < manager().GetEntryCount(); i++) {
        const LocalizationEntry* entry = manager().GetEntry(i);
        if (!entry || !entry->from_language_file || !entry->source || !entry->translation) continue;
        rows++;
        const auto in_english = english_texts.find(entry->source);
        const std::string english = in_english != english_texts.end() ? in_english->second
                                    : entry->reference                ? entry->reference
                                                                      : entry->source;
        const std::string finnish = entry->translation;
        SCOPED_TRACE(entry->source);
        EXPECT_EQ(all(english, conversion, false), all(finnish, conversion, false));
        std::vector<std::string> english_tags = all(english, tag, !entry->explicit_reference);
        std::vector<std::string> finnish_tags = all(finnish, tag, !entry->explicit_reference);
        std::sort(english_tags.begin(), english_tags.end());
        std::sort(finnish_tags.begin(), finnish_tags.end());
        english_tags.erase(std::unique(english_tags.begin(), english_tags.end()), english_tags.end());
        finnish_tags.erase(std::unique(finnish_tags.begin(), finnish_tags.end()), finnish_tags.end());
        EXPECT_EQ(english_tags, finnish_tags);
    }
    EXPECT_GT(rows, 500);
}

}  // namespace localization_manager_test
