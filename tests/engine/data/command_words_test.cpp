#include "engine/data/command_words.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::ClearMessages;
using test_support::MessageKind;

// The popups as "level text", and the warnings (level-1 log lines), in order.
std::vector<std::string> Popups() { return test_support::LeveledTexts(MessageKind::kPopup); }
std::vector<std::string> Warnings() { return test_support::Texts(MessageKind::kLog, 1); }

class CommandWordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        ClearCommandWords();
    }
    void TearDown() override {
        ClearCommandWords();
    }

    test_support::TestEngine engine_;
};

std::string Text(const String& text) { return text.text ? text.text : "(absent)"; }

// The declared parameters as "TYPE:key" (key "(none)" when absent), joined by " ".
std::string Parameters(const CommandWord* word) {
    std::string result;
    for (int i = 0; i < word->parameters->GetCount(); i++) {
        const KeyValue* value = word->parameters->GetKeyValueAt(i);
        if (!result.empty()) result += " ";
        result += value->GetTypeName();
        result += ":";
        result += value->GetName() ? value->GetName() : "(none)";
    }
    return result;
}

TEST_F(CommandWordsTest, IdsAreRegistrationPositionsAndNamesLookUpBothWays) {
    const char* names[] = {"null", "play_animation", "play_sound", "run_script", "Play_Sound", "play"};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(GetCommandWordCount(), i);
        EXPECT_EQ(RegisterCommandWord(names[i], "help"), i) << names[i];
    }
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(GetCommandWordId(names[i]), i) << names[i];
        EXPECT_STREQ(GetCommandWordName(static_cast<uint16_t>(i)), names[i]);
        ASSERT_NE(GetCommandWord(static_cast<uint16_t>(i)), nullptr);
        EXPECT_EQ(GetCommandWord(static_cast<uint16_t>(i))->id, i);
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(CommandWordsTest, UnknownAndNullNamesAndAnEmptyRegistryGiveIdZero) {
    EXPECT_EQ(GetCommandWordId("null"), 0);
    EXPECT_EQ(GetCommandWordId(nullptr), 0);
    RegisterCommandWord("null", "Null command. Never sent.");
    RegisterCommandWord("play_sound", "");
    struct Case {
        const char* name;
    } cases[] = {{"missing"}, {"play_sound "}, {"play"}, {"PLAY_SOUND"}, {""}, {nullptr}};
    for (const Case& c : cases) EXPECT_EQ(GetCommandWordId(c.name), 0) << (c.name ? c.name : "(null)");
}

TEST_F(CommandWordsTest, IdsOutsideTheRegistryHaveNoNameOrRecord) {
    RegisterCommandWord("null", "");
    EXPECT_EQ(GetCommandWordName(1), nullptr);
    EXPECT_EQ(GetCommandWord(1), nullptr);
    EXPECT_EQ(GetCommandWordName(65535), nullptr);
}

TEST_F(CommandWordsTest, RegisteringANameAgainGivesItsIdWarnsAndKeepsTheFirstHelp) {
    RegisterCommandWord("null", "Null command. Never sent.");
    EXPECT_EQ(RegisterCommandWord("play_sound", "Plays [STRING sound]."), 1);
    EXPECT_EQ(RegisterCommandWord("play_sound", "Other [FLOAT volume]."), 1);
    EXPECT_EQ(GetCommandWordCount(), 2);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], "Command word 'play_sound' already registered!");
    EXPECT_EQ(Text(GetCommandWord(1)->help), "Plays |#11ffff|STRING sound|#ffffff|.");
    EXPECT_EQ(Parameters(GetCommandWord(1)), "STRING:sound");
}

TEST_F(CommandWordsTest, RegisteringNullAgainAddsASecondRecordThatLooksUpAsZero) {
    EXPECT_EQ(RegisterCommandWord("null", "Null command. Never sent."), 0);
    EXPECT_EQ(RegisterCommandWord("null", "again"), 1);
    EXPECT_EQ(GetCommandWordCount(), 2);
    EXPECT_EQ(GetCommandWordId("null"), 0);
    EXPECT_STREQ(GetCommandWordName(1), "null");
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(CommandWordsTest, ANullNameRegistersNothing) {
    RegisterCommandWord("null", "");
    EXPECT_EQ(RegisterCommandWord(nullptr, "help"), 0);
    EXPECT_EQ(GetCommandWordCount(), 1);
}

TEST_F(CommandWordsTest, HelpIsStoredWithMarkupAndDeclaresItsTypedParameters) {
    struct Case {
        const char* help;
        const char* stored;
        const char* parameters;
        bool declared_only;
    } cases[] = {
        {"Stops playing animation with id [STRING animation_id] with fade out duration [FLOAT fade_out_duration].",
         "Stops playing animation with id |#11ffff|STRING animation_id|#ffffff| with fade out duration "
         "|#11ffff|FLOAT fade_out_duration|#ffffff|.",
         "STRING:animation_id FLOAT:fade_out_duration", true},
        {"Sends {string_value} with {all_key_values}.",
         "Sends |#11ff11|string_value|#ffffff| with |#11ff11|all_key_values|#ffffff|.", "", false},
        {"{all_key_values} and [BOOLEAN loop]", "|#11ff11|all_key_values|#ffffff| and |#11ffff|BOOLEAN loop|#ffffff|",
         "BOOLEAN:loop", false},
        {"{all_key_values", "|#11ff11|all_key_values", "", true},
        {"No parameters.", "No parameters.", "", true},
        {"", "", "", true},
        {"[FLOAT]", "|#11ffff|FLOAT|#ffffff|", "FLOAT:(none)", true},
        {"[FLOAT ]", "|#11ffff|FLOAT |#ffffff|", "FLOAT:", true},
        {"[COLOR tint extra words] [POSITION at]", "|#11ffff|COLOR tint extra words|#ffffff| |#11ffff|POSITION at|#ffffff|",
         "COLOR:tint POSITION:at", true},
        {"[FLOAT3 dir]]x[", "|#11ffff|FLOAT3 dir|#ffffff||#ffffff|x|#11ffff|", "FLOAT3:dir", true},
        {"unclosed [FLOAT volume", "unclosed |#11ffff|FLOAT volume", "", true},
        {"[STRING a] [STRING b] [INTEGER a]", "|#11ffff|STRING a|#ffffff| |#11ffff|STRING b|#ffffff| |#11ffff|INTEGER a|#ffffff|",
         "STRING:a STRING:b", true},
        {"}{][", "|#ffffff||#11ff11||#ffffff||#11ffff|", "", true},
    };
    uint16_t id = RegisterCommandWord("null", "");
    for (const Case& c : cases) {
        std::string name = "word_" + std::to_string(++id);
        ASSERT_EQ(RegisterCommandWord(name.c_str(), c.help), id);
        const CommandWord* word = GetCommandWord(id);
        ASSERT_NE(word, nullptr);
        EXPECT_EQ(Text(word->name), name);
        EXPECT_EQ(Text(word->help), c.stored) << c.help;
        EXPECT_EQ(Parameters(word), c.parameters) << c.help;
        EXPECT_EQ(word->declared_only, c.declared_only) << c.help;
    }
}

TEST_F(CommandWordsTest, DeclaredParametersArePersistentAndEmpty) {
    RegisterCommandWord("null", "");
    uint16_t id = RegisterCommandWord("say", "Says [STRING text] for [FLOAT seconds] at [TAGS who].");
    const CommandWord* word = GetCommandWord(id);
    ASSERT_EQ(word->parameters->GetCount(), 3);
    for (int i = 0; i < 3; i++) {
        const KeyValue* value = word->parameters->GetKeyValueAt(i);
        EXPECT_EQ(value->flags, static_cast<uint32_t>(KEY_VALUE_FLAG_PERSISTENT)) << value->GetName();
    }
    EXPECT_STREQ(word->parameters->GetKeyValueString("text", "default"), "");
    EXPECT_EQ(word->parameters->GetKeyValueFloat("seconds", 7.0f), 0.0f);
}

TEST_F(CommandWordsTest, ASecondDeclarationOfAKeyShowsTheAlreadyExistsPopup) {
    RegisterCommandWord("null", "");
    RegisterCommandWord("twice", "[STRING a] [FLOAT a]");
    ASSERT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Popups()[0], "1 KeyValue with key 'a' already exists.");
}

TEST_F(CommandWordsTest, OnlyTheFirst1023CharactersDeclareParameters) {
    struct Case {
        int padding;
        const char* parameters;
    } cases[] = {{1023 - 14, "FLOAT:volume"}, {1023 - 13, ""}, {1023 - 7, ""}, {0, "FLOAT:volume"}};
    RegisterCommandWord("null", "");
    int n = 0;
    for (const Case& c : cases) {
        // "[FLOAT volume]" is 14 characters: it fits only when it ends within the first 1023.
        std::string help = std::string(static_cast<size_t>(c.padding), 'x') + "[FLOAT volume]";
        std::string name = "long_" + std::to_string(n++);
        uint16_t id = RegisterCommandWord(name.c_str(), help.c_str());
        EXPECT_EQ(Parameters(GetCommandWord(id)), c.parameters) << c.padding;
        EXPECT_EQ(Text(GetCommandWord(id)->help),
                  std::string(static_cast<size_t>(c.padding), 'x') + "|#11ffff|FLOAT volume|#ffffff|");
    }
}

TEST_F(CommandWordsTest, AnUnknownTypeGivesThePopupAndTheWordIsStillRegistered) {
    struct Case {
        const char* help;
        const char* popup;
    } cases[] = {
        {"Counts [INT count].",
         "2 Unknown key value type 'INT' for key 'count' used in CommandWord 'w' help text 'Counts [INT count].'. "
         "Note that value type names are ALL_CAPS_WITH_UNDERSCORES."},
        {"[float volume]",
         "2 Unknown key value type 'float' for key 'volume' used in CommandWord 'w' help text '[float volume]'. "
         "Note that value type names are ALL_CAPS_WITH_UNDERSCORES."},
        {"[INVALID x]",
         "2 Unknown key value type 'INVALID' for key 'x' used in CommandWord 'w' help text '[INVALID x]'. "
         "Note that value type names are ALL_CAPS_WITH_UNDERSCORES."},
        {"[]",
         "2 Unknown key value type '' for key '' used in CommandWord 'w' help text '[]'. "
         "Note that value type names are ALL_CAPS_WITH_UNDERSCORES."},
        {"[%s%n boom]",
         "2 Unknown key value type '%s%n' for key 'boom' used in CommandWord 'w' help text '[%s%n boom]'. "
         "Note that value type names are ALL_CAPS_WITH_UNDERSCORES."},
    };
    for (const Case& c : cases) {
        ClearCommandWords();
        ClearMessages(MessageKind::kPopup);
        RegisterCommandWord("null", "");
        EXPECT_EQ(RegisterCommandWord("w", c.help), 1) << c.help;
        ASSERT_EQ(Popups().size(), 1u) << c.help;
        EXPECT_EQ(Popups()[0], c.popup);
        EXPECT_EQ(GetCommandWord(1)->parameters->GetCount(), 0);
    }
}

TEST_F(CommandWordsTest, AnUnknownTypeDoesNotStopTheOtherDeclarations) {
    RegisterCommandWord("null", "");
    uint16_t id = RegisterCommandWord("mixed", "[INT count] [INTEGER amount]");
    EXPECT_EQ(Popups().size(), 1u);
    EXPECT_EQ(Parameters(GetCommandWord(id)), "INTEGER:amount");
}

TEST_F(CommandWordsTest, CommandTextNamesTheWordThenTheCompactParameters) {
    RegisterCommandWord("null", "Null command. Never sent.");
    uint16_t play = RegisterCommandWord("play_sound", "Plays [STRING sound] at [FLOAT volume].");

    Command command;
    command.command_word = play;
    EXPECT_EQ(Text(command.ToString()), "play_sound");
    command.parameters->SetKeyValueString("sound", "door");
    command.parameters->SetKeyValueFloat("volume", 0.5f);
    String text = command.ToString();
    EXPECT_EQ(Text(text), "play_sound&{{STRING,|Q|sound|Q|,|Q|door|Q|},{FLOAT,|Q|volume|Q|,|Q|0.5|Q|}}");

    Command read;
    read.SetFromString(text.c_str());
    EXPECT_EQ(read.command_word, play);
    EXPECT_EQ(read.parameters->GetCount(), 2);
    EXPECT_STREQ(read.parameters->GetKeyValueString("sound", ""), "door");
    EXPECT_EQ(read.parameters->GetKeyValueFloat("volume", 0.0f), 0.5f);
    EXPECT_EQ(Text(read.ToString()), Text(text));
}

TEST_F(CommandWordsTest, CommandTextsReadBackToTheirWords) {
    RegisterCommandWord("null", "");
    RegisterCommandWord("play_sound", "");
    RegisterCommandWord("run_script", "");
    struct Case {
        std::string text;
        uint16_t word;
        int parameters;
    } cases[] = {
        {"run_script", 2, 0},
        {"play_sound&", 1, 0},
        {"null", 0, 0},
        {"unknown_word", 0, 0},
        {"", 0, 1},  // the empty text keeps the parameters
        {std::string(2047, 'a'), 0, 0},
        {std::string(2048, 'a'), 0, 0},
    };
    for (const Case& c : cases) {
        Command command;
        command.command_word = 7;
        command.parameters->SetKeyValueInteger("stale", 1);
        command.SetFromString(c.text.c_str());
        EXPECT_EQ(command.command_word, c.word) << c.text.substr(0, 20);
        EXPECT_EQ(command.parameters->GetCount(), c.parameters) << c.text.substr(0, 20);
    }
}

TEST_F(CommandWordsTest, ACommandWordValueRoundTripsThroughItsTextForm) {
    RegisterCommandWord("null", "");
    uint16_t id = RegisterCommandWord("set_light", "[COLOR tint] [BOOLEAN on]");
    Command command;
    command.command_word = id;
    command.parameters->SetKeyValueColor("tint", 1.0f, 0.5f, 0.25f, 1.0f);
    command.parameters->SetKeyValueBoolean("on", true);
    KeyValueCommandWord value("event", &command);

    String text = value.ToString();
    KeyValueCommandWord read("event");
    read.FromString(text.c_str());
    EXPECT_EQ(read.command->command_word, id);
    EXPECT_TRUE(read.command->parameters->GetKeyValueBoolean("on", false));
    color_t tint = read.command->parameters->GetKeyValueColor("tint", color_t{0, 0, 0, 0});
    EXPECT_EQ(tint.g, 0.5f);
    EXPECT_EQ(tint.b, 0.25f);
    EXPECT_TRUE(read.Equals(&value));

    KeyValueCommandWord empty("empty");
    EXPECT_EQ(Text(empty.ToString()), "null");
}

// Loading threads register overlapping names at once: every name ends up exactly once, and
// each thread gets the id the registry holds for it.
TEST_F(CommandWordsTest, ConcurrentRegistrationNeitherLosesNorDuplicatesWords) {
    RegisterCommandWord("null", "");
    const int kThreads = 8;
    const int kNames = 200;
    std::vector<std::vector<uint16_t>> ids(kThreads, std::vector<uint16_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &ids] {
            for (int i = 0; i < kNames; i++) {
                int n = (i + t * 37) % kNames;
                std::string name = "word_" + std::to_string(n);
                ids[t][n] = RegisterCommandWord(name.c_str(), "[FLOAT value]");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(GetCommandWordCount(), kNames + 1);
    for (int n = 0; n < kNames; n++) {
        std::string name = "word_" + std::to_string(n);
        uint16_t id = GetCommandWordId(name.c_str());
        EXPECT_NE(id, 0) << name;
        for (int t = 0; t < kThreads; t++) EXPECT_EQ(ids[t][n], id) << name;
    }
    EXPECT_EQ(Warnings().size(), static_cast<size_t>((kThreads - 1) * kNames));
}

}  // namespace
