// Game settings: typed reads of "game_settings.xml", the override file and its warnings, reads
// before loading, and the settings cache.
#include "framework/services/game_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/data/data_manager.h"
#include "tests/framework/ui/ui_test_services.h"

namespace game_settings_test {

using test_support::MessageKind;

const char* const kBase =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<root><array id=\"GAME_SETTINGS\">\n"
    "<node id=\"HP\" value=\"300\"/>\n"
    "<node id=\"SPEED\" value=\"2.5\"/>\n"
    "<node id=\"WORD\" value=\"abc\"/>\n"
    "<node id=\"EMPTY\" value=\"\"/>\n"
    "<node id=\"HUGE\" value=\"99999999999\"/><node id=\"TINY\" value=\"-99999999999\"/>\n"
    "<node id=\"B_UPPER\" value=\"TRUE\"/><node id=\"B_TITLE\" value=\"True\"/>\n"
    "<node id=\"B_LOWER\" value=\"true\"/><node id=\"B_ONE\" value=\"1\"/><node id=\"B_YES\" value=\"yes\"/>\n"
    "</array><array id=\"DEFAULT_PLAYER_MODIFIERS\">\n"
    "<node id=\"mods\" key.FLOAT.damage=\"1.5\"/><node id=\"caps_min\" key.FLOAT.damage=\"0.25\"/>\n"
    "</array></root>\n";

const char* const kOverride =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<root><array id=\"GAME_SETTINGS\">\n"
    "<node id=\"HP\" value=\"120\"/><node id=\"NEW_KEY\" value=\"7\"/>\n"
    "</array><array id=\"DEFAULT_PLAYER_MODIFIERS\">\n"
    "<node id=\"mods\" key.FLOAT.speed=\"2\"/>\n"
    "</array></root>\n";

class CountingCache : public SettingsCache {
public:
    explicit CountingCache(int* refreshes) : refreshes_(refreshes) {}
    void Refresh() override { (*refreshes_)++; }

private:
    int* refreshes_;
};

class GameSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        ui_test::UIServices::Files()["game_settings.xml"] = kBase;
    }
    void TearDown() override {
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings_override.xml");
        services_.Stop();
    }
    static std::vector<std::string> Popups(int level) { return test_support::Texts(MessageKind::kPopup, level); }
    ui_test::UIServices services_;
};

TEST_F(GameSettingsTest, ReadingBeforeLoadWarnsAndGivesTheDefault) {
    GameSettings settings;
    EXPECT_EQ(7, settings.GetInt("HP", 7));
    EXPECT_FLOAT_EQ(1.5f, settings.GetFloat("SPEED", 1.5f));
    EXPECT_TRUE(settings.GetBool("B_UPPER", true));
    EXPECT_EQ(nullptr, settings.GetString("WORD"));
    EXPECT_EQ(std::vector<std::string>(4, "game settings should not be read before init!"), Popups(2));
}

TEST_F(GameSettingsTest, TypedReads) {
    GameSettings settings;
    settings.Load(nullptr);
    EXPECT_EQ(300, settings.GetInt("HP", 1));
    EXPECT_FLOAT_EQ(2.5f, settings.GetFloat("SPEED", 1.0f));
    EXPECT_EQ(0, settings.GetInt("WORD", 5));  // not a number: the conversion's 0
    EXPECT_EQ(5, settings.GetInt("EMPTY", 5));
    EXPECT_EQ(5, settings.GetInt("MISSING", 5));
    // Numbers outside the int range are held at its ends.
    EXPECT_EQ(INT32_MAX, settings.GetInt("HUGE", 5));
    EXPECT_EQ(INT32_MIN, settings.GetInt("TINY", 5));
    EXPECT_STREQ("abc", settings.GetString("WORD"));
    EXPECT_EQ(nullptr, settings.GetString("MISSING"));
    struct Case {
        const char* key;
        bool default_value, expected;
    } cases[] = {
        {"B_UPPER", false, true}, {"B_TITLE", true, false}, {"B_LOWER", false, true}, {"B_ONE", false, true},
        {"B_YES", true, false},   {"EMPTY", true, true},    {"MISSING", true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, settings.GetBool(c.key, c.default_value)) << c.key;
    EXPECT_TRUE(Popups(2).empty());
    EXPECT_FLOAT_EQ(1.5f, settings.GetPlayerModifiers().GetKeyValueFloat("damage", 0.0f));
    EXPECT_FLOAT_EQ(0.25f, settings.GetPlayerCapsMin().GetKeyValueFloat("damage", 0.0f));
    EXPECT_EQ(1, settings.GetPlayerModifiers().GetCount());
    ASSERT_NE(nullptr, settings.GetSettingsCache());
}

TEST_F(GameSettingsTest, OverrideChangesNamedKeysAndWarnsOnceForANewKey) {
    ui_test::UIServices::Files()["game_settings_override.xml"] = kOverride;
    GameSettings settings;
    int refreshes = 0;
    settings.Load(new CountingCache(&refreshes));
    EXPECT_EQ(1, refreshes);
    EXPECT_EQ(120, settings.GetInt("HP", 1));
    EXPECT_FLOAT_EQ(2.5f, settings.GetFloat("SPEED", 1.0f));
    EXPECT_EQ(7, settings.GetInt("NEW_KEY", 1));
    EXPECT_EQ(std::vector<std::string>{"Warning, trying to override non-existing key value: NEW_KEY"}, Popups(1));
    EXPECT_FLOAT_EQ(1.5f, settings.GetPlayerModifiers().GetKeyValueFloat("damage", 0.0f));
    EXPECT_FLOAT_EQ(2.0f, settings.GetPlayerModifiers().GetKeyValueFloat("speed", 0.0f));
    settings.DeleteCache();
    EXPECT_EQ(nullptr, settings.GetSettingsCache());
}

}  // namespace game_settings_test
