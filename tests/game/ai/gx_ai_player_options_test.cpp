// The automatic player's command-line options: taken out of the command line with the other
// arguments kept in order, values checked, and the quest summary line and digests they repeat.
#include "game/ai/gx_ai_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    bool ok = false;
    std::vector<std::string> kept;
    GXAIPlayerOptions options;
    std::string error;
};

Parsed Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "gloomkin");
    std::vector<char*> argv;
    for (std::string& text : arguments) argv.push_back(&text[0]);
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    Parsed parsed;
    String error;
    parsed.ok = TakeGXAIPlayerOptions(&argc, argv.data(), &parsed.options, &error);
    parsed.error = error.c_str();
    for (int i = 1; parsed.ok && i < argc; i++) parsed.kept.push_back(argv[i]);
    return parsed;
}

TEST(GXAIPlayerOptionsTest, TheOptionsAreTakenOutAndTheRestKeptInOrder) {
    const Parsed parsed = Parse({"--headless", "--seed", "4294967295", "--frames", "10", "--quest", "boss",
                                 "--run-pictures", "pictures", "--picture-every", "2.5", "--steps-per-frame", "16"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ((std::vector<std::string>{"--headless", "--frames", "10"}), parsed.kept);
    EXPECT_TRUE(parsed.options.has_seed);
    EXPECT_EQ(4294967295u, parsed.options.seed);
    EXPECT_STREQ("boss", parsed.options.quest.c_str());
    EXPECT_STREQ("pictures", parsed.options.pictures_folder.c_str());
    EXPECT_FLOAT_EQ(2.5f, parsed.options.picture_every);
    EXPECT_EQ(16, parsed.options.steps_per_frame);
}

TEST(GXAIPlayerOptionsTest, WithoutTheOptionsNothingChanges) {
    const Parsed parsed = Parse({"--headless", "--dt", "0.05"});
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ((std::vector<std::string>{"--headless", "--dt", "0.05"}), parsed.kept);
    EXPECT_FALSE(parsed.options.has_seed);
    EXPECT_EQ(1, parsed.options.steps_per_frame);
}

TEST(GXAIPlayerOptionsTest, BadValuesAreRefusedNamingTheOption) {
    const struct {
        std::vector<std::string> arguments;
        const char* named;
    } cases[] = {
        {{"--seed"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "12x"}, "--seed"},
        {{"--quest", ""}, "--quest"},
        {{"--picture-every", "0"}, "--picture-every"},
        {{"--picture-every", "3601"}, "--picture-every"},
        {{"--steps-per-frame", "0"}, "--steps-per-frame"},
        {{"--steps-per-frame", "65"}, "--steps-per-frame"},
        {{"--run-pictures"}, "--run-pictures"},
    };
    for (const auto& row : cases) {
        const Parsed parsed = Parse(row.arguments);
        EXPECT_FALSE(parsed.ok) << row.arguments[0];
        EXPECT_NE(std::string::npos, parsed.error.find(row.named)) << parsed.error;
    }
}

TEST(GXAIPlayerOptionsTest, TheSummaryLineNamesEveryFigure) {
    GXAIQuestRecord record;
    record.quest = "The_Sunken_Crown";
    record.levels = 3;
    record.digest = 0x00abcdefu;
    record.kills = 12;
    record.coins = 40;
    record.deaths = 1;
    record.seconds = 95.04f;
    EXPECT_STREQ("autoplayer quest summary: quest=The_Sunken_Crown levels=3 digest=00abcdef kills=12 coins=40 "
                 "deaths=1 time=95.0s outcome=lost",
                 record.SummaryLine("lost").c_str());
}

TEST(GXAIPlayerOptionsTest, DigestsTellValuesAndTheirOrderApart) {
    const uint32_t start = 2166136261u;
    EXPECT_EQ(FoldDigest(FoldDigest(start, 1), 2), FoldDigest(FoldDigest(start, 1), 2));
    EXPECT_NE(FoldDigest(FoldDigest(start, 1), 2), FoldDigest(FoldDigest(start, 2), 1));
    EXPECT_NE(FoldDigest(start, 0), start);
}

}  // namespace
