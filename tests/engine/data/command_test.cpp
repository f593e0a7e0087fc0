#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "engine/data/destruction_hook.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "tests/support/test_engine.h"

namespace {

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        ClearCommandWords();
        RegisterCommandWord("null", "");
        play_ = RegisterCommandWord("play_sound", "");
        open_ = RegisterCommandWord("open", "");
    }
    void TearDown() override { ClearCommandWords(); }

    // A command with every value set, as a sender would fill it.
    static void Fill(Command* command) {
        command->queue_time = 40;
        command->position[0] = 1.0f;
        command->position[2] = 3.0f;
        command->text = "swing";
        command->boolean_value = 1;
        command->integer_value = -7;
        command->float_value = 0.25f;
        command->reserved = 9;
        command->parameters->SetKeyValueInteger("stale", 1);
    }

    static void ExpectValuesCleared(const Command& command) {
        EXPECT_EQ(command.queue_time, 0);
        EXPECT_EQ(command.position[0], 0.0f);
        EXPECT_EQ(command.position[2], 0.0f);
        EXPECT_STREQ(command.text.c_str(), "");
        EXPECT_EQ(command.boolean_value, 0);
        EXPECT_EQ(command.integer_value, 0);
        EXPECT_EQ(command.float_value, 0.0f);
        EXPECT_EQ(command.reserved, 0u);
    }

    test_support::TestEngine engine_;
    uint16_t play_ = 0, open_ = 0;
};

TEST_F(CommandTest, TextFormsRoundTrip) {
    const struct {
        const char* text;
        const char* word;  // the command word read, by name
        int parameters;
    } cases[] = {
        {"play_sound", "play_sound", 0},
        {"open&{{INTEGER,|Q|times|Q|,|Q|2|Q|}}", "open", 1},
        {"play_sound&{{STRING,|Q|sound|Q|,|Q|door|Q|},{BOOLEAN,|Q|loop|Q|,|Q|true|Q|}}", "play_sound", 2},
        {"null", "null", 0},
    };
    for (const auto& c : cases) {
        Command command;
        Fill(&command);
        command.SetFromString(c.text);
        EXPECT_STREQ(GetCommandWordName(command.command_word), c.word) << c.text;
        EXPECT_EQ(command.parameters->GetCount(), c.parameters) << c.text;
        ExpectValuesCleared(command);
        EXPECT_STREQ(command.ToString().c_str(), c.text);
    }
}

TEST_F(CommandTest, UnknownWordsAndStrayTextsGiveTheNullWord) {
    const struct {
        std::string text;
        int parameters;
    } cases[] = {
        {"&{{INTEGER,|Q|a|Q|,|Q|1|Q|}}", 1},  // no word: word 0, parameters still read
        {"no_such_word&{{INTEGER,|Q|a|Q|,|Q|1|Q|}}", 1},
        {std::string(2048, 'x') + "&{{INTEGER,|Q|a|Q|,|Q|1|Q|}}", 0},  // over-long word
        {"open&", 0},
    };
    for (const auto& c : cases) {
        Command command;
        Fill(&command);
        command.SetFromString(c.text.c_str());
        const bool unknown = c.text.rfind("open", 0) != 0;
        EXPECT_EQ(command.command_word, unknown ? 0 : open_) << c.text.substr(0, 30);
        EXPECT_EQ(command.parameters->GetCount(), c.parameters) << c.text.substr(0, 30);
        ExpectValuesCleared(command);
    }
}

TEST_F(CommandTest, AnEmptyTextClearsTheValuesButKeepsTheParameters) {
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        Command command;
        command.command_word = play_;
        Fill(&command);
        command.SetFromString(text);
        EXPECT_EQ(command.command_word, 0);
        ExpectValuesCleared(command);
        EXPECT_EQ(command.parameters->GetKeyValueInteger("stale", 0), 1);
        EXPECT_STREQ(command.ToString().c_str(), "null&{{INTEGER,|Q|stale|Q|,|Q|1|Q|}}");
    }
}

TEST_F(CommandTest, SwapsExchangeEveryValueAndTheParameterStores) {
    Command filled;
    filled.InitWithCommandWord(open_);
    Fill(&filled);
    filled.object.puid = 12;
    Command empty;
    const KeyValueStore* filled_store = filled.parameters;
    const KeyValueStore* empty_store = empty.parameters;
    empty.Swap(filled);
    EXPECT_EQ(empty.command_word, open_);
    EXPECT_EQ(empty.queue_time, 40);
    EXPECT_EQ(empty.position[0], 1.0f);
    EXPECT_EQ(empty.position[2], 3.0f);
    EXPECT_EQ(empty.object.puid, 12u);
    EXPECT_STREQ(empty.text.c_str(), "swing");
    EXPECT_EQ(empty.boolean_value, 1);
    EXPECT_EQ(empty.integer_value, -7);
    EXPECT_EQ(empty.float_value, 0.25f);
    EXPECT_EQ(empty.reserved, 9u);
    EXPECT_EQ(empty.parameters, filled_store);
    EXPECT_EQ(empty.parameters->GetKeyValueInteger("stale", 0), 1);
    EXPECT_EQ(filled.command_word, 0);
    EXPECT_EQ(filled.object.puid, 0u);
    EXPECT_EQ(filled.parameters, empty_store);
    EXPECT_EQ(filled.parameters->GetCount(), 0);
    ExpectValuesCleared(filled);
}

TEST_F(CommandTest, CopiesCarryEveryValueAndOwnTheirParameters) {
    Command command;
    command.InitWithCommandWord(open_);
    Fill(&command);
    Command copy(command);
    command.parameters->SetKeyValueInteger("stale", 2);
    EXPECT_EQ(copy.command_word, open_);
    EXPECT_EQ(copy.integer_value, -7);
    EXPECT_STREQ(copy.text.c_str(), "swing");
    EXPECT_EQ(copy.queue_time, 40);
    EXPECT_EQ(copy.parameters->GetKeyValueInteger("stale", 0), 1);
    copy.InitWithCommandWord(play_);
    EXPECT_EQ(copy.command_word, play_);
    EXPECT_EQ(copy.parameters->GetCount(), 0);
    ExpectValuesCleared(copy);
}

// Texts kept in every way a string keeps them (none, in the inline buffer, on the heap) change
// hands whole and stay usable on both sides.
TEST_F(CommandTest, SwapsExchangeTextsHoweverEachIsKept) {
    const char* kTexts[] = {nullptr, "", "swing", "fourteen chars", "a text too long for the inline buffer"};
    for (const char* a : kTexts) {
        for (const char* b : kTexts) {
            SCOPED_TRACE(std::string(a ? a : "(none)") + " / " + (b ? b : "(none)"));
            Command first, second;
            if (a) first.text.Assign(a);
            if (b) second.text.Assign(b);
            first.Swap(second);
            EXPECT_STREQ(first.text.c_str(), b ? b : "");
            EXPECT_STREQ(second.text.c_str(), a ? a : "");
            EXPECT_EQ(first.text.Length(), static_cast<int>(strlen(b ? b : "")));
            EXPECT_EQ(second.text.Length(), static_cast<int>(strlen(a ? a : "")));
            // Each side's storage is its own: writing one leaves the other.
            first.text.AppendFormat("%s", "+1");
            second.text.Assign("other");
            EXPECT_STREQ(first.text.c_str(), (std::string(b ? b : "") + "+1").c_str());
            Command back;
            back.Swap(first);
            EXPECT_STREQ(back.text.c_str(), (std::string(b ? b : "") + "+1").c_str());
            EXPECT_STREQ(second.text.c_str(), "other");
        }
    }
}

std::vector<const void*> g_gone;
void RecordGone(const void* object) { g_gone.push_back(object); }

// A copy into a store released by an ended command carries what a plain copy carries; the
// release frees the values and reports the store gone, as destroying the command would.
TEST_F(CommandTest, ACopyIntoAReleasedStoreIsAPlainCopyAndTheReleaseEndsTheStore) {
    Command command;
    command.InitWithCommandWord(open_);
    Fill(&command);
    command.parameters->SetKeyValueString("who", "the troll");
    KeyValueStore* store = nullptr;
    {
        Command ended(command);
        ended.parameters->SetKeyValueInteger("written_by_a_handler", 1);
        void (*kept)(const void*) = g_on_data_object_destroyed.load();
        g_on_data_object_destroyed.store(RecordGone);
        g_gone.clear();
        const KeyValueStore* ended_store = ended.parameters;
        store = ended.ReleaseParameters();
        g_on_data_object_destroyed.store(kept);
        EXPECT_EQ(store, ended_store);
        EXPECT_EQ(store->GetCount(), 0);
        EXPECT_EQ(g_gone, std::vector<const void*>{store});
        EXPECT_EQ(ended.parameters, nullptr);
    }  // the ended command is destroyed without its store
    Command copy(command, store);
    Command plain(command);
    EXPECT_EQ(copy.parameters, store);
    command.parameters->SetKeyValueInteger("stale", 2);
    EXPECT_STREQ(copy.ToString().c_str(), plain.ToString().c_str());
    EXPECT_EQ(copy.parameters->GetCount(), 2);
    EXPECT_EQ(copy.parameters->FindKeyValue("written_by_a_handler"), nullptr);
    EXPECT_EQ(copy.command_word, plain.command_word);
    EXPECT_EQ(copy.queue_time, plain.queue_time);
    EXPECT_EQ(copy.position[0], plain.position[0]);
    EXPECT_EQ(copy.position[2], plain.position[2]);
    EXPECT_STREQ(copy.text.c_str(), plain.text.c_str());
    EXPECT_EQ(copy.boolean_value, plain.boolean_value);
    EXPECT_EQ(copy.integer_value, plain.integer_value);
    EXPECT_EQ(copy.float_value, plain.float_value);
    EXPECT_EQ(copy.reserved, plain.reserved);
}

}  // namespace
