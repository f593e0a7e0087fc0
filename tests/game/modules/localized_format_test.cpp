// Localised texts formatted with their arguments: a translation is the format only when its
// conversions are the ones the arguments were given for; otherwise the reference text is, and
// the mismatch is logged once; a text that fits nothing is shown as it stands.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/screens/localization_manager.h"
#include "game/modules/localized_format.h"
#include "tests/framework/ui/ui_test_services.h"

namespace localized_format_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

// Each id's reference text, and its translation (null: the language file lacks it).
const struct Text {
    const char* id;
    const char* reference;
    const char* translation;
} kTexts[] = {
    {"MATCHING", "Level %d / %d", "Taso %d / %d"},
    {"STRING_FOR_NUMBER", "Level %d / %d", "Taso %s / %d"},
    {"EXTRA", "Level %d / %d", "Taso %d / %d / %d"},
    // The reports are kept for the run: each test reports ids of its own.
    {"EXTRA_AGAIN", "Level %d / %d", "Taso %d / %d / %d"},
    {"MISSING", "Level %d / %d", "Taso %d"},
    {"PERCENT", "Level %d / %d", "Taso %d / %d (100%%)"},
    {"WRITES", "Level %d / %d", "Taso %d / %d%n"},
    {"STAR_WIDTH", "Level %d / %d", "Taso %*d"},
    {"OTHER_INTEGERS", "Level %d / %d", "Taso %i / %x"},
    {"WIDTHS", "Level %d / %d", "Taso %02d / %-3d|"},
    {"LONG", "Level %d / %d", "Taso %d / %ld"},
    {"UNTRANSLATED", "Level %d / %d", nullptr},
    {"WORDS", "Level %s", "Taso %s"},
};

class LocalizedFormatTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        services_.StartScreenManager(PROLOG "<root><array id=\"COMPONENTS\"></array></root>");
        std::string mappings = PROLOG "<root><array id=\"TEXTS\">";
        std::string language = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"STRINGS\">";
        for (const Text& text : kTexts) {
            mappings += std::string("<node id=\"") + text.id + "\" text=\"" + text.reference + "\"/>";
            if (text.translation) language += std::string("<node id=\"") + text.id + "\" to=\"" + text.translation + "\"/>";
        }
        ui_test::UIServices::Files()["localization-mappings.xml"] = mappings + "</array></root>";
        ui_test::UIServices::Files()["localizations/en/language.xml"] = language + "</array></root>";
        program_.parameters.locale = "en";
        DRI_Program = &program_;
        Profile::SetCurrent(&profile_);
        LocalizationManager::Instance().Init();
        ASSERT_STREQ(LocalizationManager::Instance().GetCurrentLanguage(), "en");
        ASSERT_NE(LocalizationManager::Instance().mappings, nullptr);
    }
    void TearDown() override {
        LocalizationManager::Instance().Shutdown();
        DataManager::GetProgramInstance().UnloadDatabaseByName("localization-mappings.xml");
        Profile::SetCurrent(nullptr);
        DRI_Program = saved_program_;
        services_.Stop();
    }

    static int Logged(const std::string& piece) {
        int count = 0;
        for (const std::string& text : test_support::Texts(test_support::MessageKind::kLog)) {
            if (text.find(piece) != std::string::npos) count++;
        }
        return count;
    }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* saved_program_ = DRI_Program;
    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
};

TEST_F(LocalizedFormatTest, ATranslationIsTheFormatOnlyWhenItsConversionsFitTheArguments) {
    const struct {
        const char* id;
        const char* conversions;
        const char* expected;
        bool reported;
    } cases[] = {
        {"MATCHING", "dd", "Taso 3 / 7", false},
        {"MATCHING", nullptr, "Taso 3 / 7", false},  // the reference text's own conversions
        {"STRING_FOR_NUMBER", "dd", "Level 3 / 7", true},
        {"EXTRA", "dd", "Level 3 / 7", true},
        {"MISSING", "dd", "Level 3 / 7", true},
        {"PERCENT", "dd", "Taso 3 / 7 (100%)", false},
        {"WRITES", "dd", "Level 3 / 7", true},
        {"STAR_WIDTH", nullptr, "Level 3 / 7", true},
        {"OTHER_INTEGERS", "dd", "Taso 3 / 7", false},
        {"WIDTHS", "dd", "Taso 03 / 7  |", false},
        {"LONG", "dd", "Level 3 / 7", true},  // a long where an int is given
        {"UNTRANSLATED", "dd", "Level 3 / 7", false},
        // Texts that fit no list of the arguments are shown as they stand.
        {"NO_SUCH_ID", "dd", "NO_SUCH_ID", false},
        {"MATCHING", "sd", "Level %d / %d", false},
        {"MATCHING", "dq", "Level %d / %d", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << (c.conversions ? c.conversions : "(reference)"));
        test_support::ClearMessages();
        EXPECT_EQ(std::string(FormatLocalized(c.id, c.conversions, 3, 7).c_str()), c.expected);
        // Once per id, however often the text is shown.
        FormatLocalized(c.id, c.conversions, 3, 7);
        const std::string report = std::string("The translation of '") + c.id + "' does not match";
        EXPECT_EQ(Logged(report), c.reported ? 1 : 0);
    }
}

TEST_F(LocalizedFormatTest, AMismatchIsLoggedOnceAtLevelOneAndTextsOfAnyLengthAreFormatted) {
    EXPECT_STREQ(FormatLocalized("EXTRA_AGAIN", "dd", 1, 2).c_str(), "Level 1 / 2");
    EXPECT_STREQ(FormatLocalized("EXTRA_AGAIN", "dd", 1, 2).c_str(), "Level 1 / 2");
    int reports = 0;
    for (const test_support::RecordedMessage& message : test_support::Messages()) {
        if (message.text.find("'EXTRA_AGAIN'") == std::string::npos) continue;
        reports++;
        EXPECT_EQ(message.kind, test_support::MessageKind::kLog);
        EXPECT_EQ(message.level, 1);
    }
    EXPECT_EQ(reports, 1);
    const std::string name(1000, 'x');
    EXPECT_EQ(std::string(FormatLocalized("WORDS", "s", name.c_str()).c_str()), "Taso " + name);
}

TEST(FormatConversionsTest, TheConversionsOfAFormatAreReadInOrder) {
    const struct {
        const char* format;
        bool fits;
        const char* conversions;
    } cases[] = {
        {"", true, ""},
        {"Level %d / %d", true, "dd"},
        {"%s took %5.1f%% of %u", true, "sfd"},
        {"%-+ #08.3e %c %p %lld %zu %hhx", true, "fdplldzdhhd"},
        {"100%%", true, ""},
        {"%d%n", false, ""},
        {"%*d", false, ""},
        {"%.*s", false, ""},
        {"%1$d", false, ""},
        {"%q", false, ""},
        {"ends in %", false, ""},
        {"ends in %5", false, ""},
    };
    for (const auto& c : cases) {
        String conversions;
        EXPECT_EQ(GetFormatConversions(c.format, &conversions), c.fits) << c.format;
        if (c.fits) {
            EXPECT_STREQ(conversions.c_str(), c.conversions) << c.format;
        }
    }
}

}  // namespace localized_format_test
