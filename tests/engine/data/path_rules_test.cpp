// Tests of the virtual path rules: scheme indices, the path check, base directory
// normalisation, wildcard lists and matching.
#include "engine/data/path_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PathRulesTest, SchemeIndexOfEachPrefix) {
    struct Case {
        const char* path;
        int index;
    };
    const Case cases[] = {
        {"res://a.xml", 0},       {"cache://x", 1},          {"docs://x", 2},     {"http://host/x", 3},
        {"logs://x.log", 4},      {"mem://x", 5},            {"save://p.xml", 7}, {"user://x", 8},
        {"ugc://x", 9},           {"x/y", 11},               {"", 11},            {"a.xml", 11},
        {"project://x", 12},      {"Res://x", 12},           {"RES://x", 12},     {"data/a://b", 12},
        {"ftp://x", 12},          {"://x", 12},              {"res:/x", 11},      {nullptr, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.index, DRI_GetPathScheme(c.path)) << (c.path ? c.path : "(null)");
    }
}

TEST(PathRulesTest, SchemeNames) {
    EXPECT_STREQ("res", DRI_GetSchemeName(0));
    EXPECT_STREQ("save", DRI_GetSchemeName(7));
    EXPECT_STREQ("ugc", DRI_GetSchemeName(9));
    EXPECT_STREQ("", DRI_GetSchemeName(6));
    EXPECT_STREQ("", DRI_GetSchemeName(11));
    EXPECT_STREQ("", DRI_GetSchemeName(-1));
}

struct CheckCase {
    const char* path;
    bool scheme_required;
    bool empty_allowed;
    bool valid;
};

TEST(PathRulesTest, PathCheckTable) {
    const CheckCase cases[] = {
        // The bare resource root names a directory only where an empty rest is allowed.
        {"res://", false, false, false},
        {"res://", true, true, true},
        {"res://", false, true, true},
        {"", false, true, false},
        {"a/", false, true, true},
        // Climbing, doubled slashes, absolute rests and foreign characters.
        {"res://a/../b", false, false, false},
        {"res://../../etc/passwd", false, false, false},
        {"user://a/../../x", false, false, false},
        {"../x", false, false, false},
        {"res://a..b", false, false, false},
        {"res://..", false, false, false},
        {"res://a//b", false, false, false},
        {"res:///abs", false, false, false},
        {"res://a:b", false, false, false},
        {"user://x+y", false, false, false},
        {"res://a\\b", false, false, false},
        {"res://a,b", false, false, false},
        {"res://it's", false, false, false},
        {"res://caf\xc3\xa9", false, false, false},
        {"res://a?b", false, false, false},
        {"res://a*b", false, false, false},
        // Allowed characters.
        {"res://My Data/(1)/x@2", false, false, true},
        {"res://a-b_c.d/E9", false, false, true},
        {"res://./a", false, false, true},
        {"res://a/", false, false, true},
        // Schemes.
        {"a/b.xml", false, false, true},
        {"a/b.xml", true, false, false},
        {"project://x", false, false, false},
        {"Res://x", false, false, false},
        {"data/a://b", false, false, false},
        {nullptr, false, false, false},
    };
    for (const CheckCase& c : cases) {
        EXPECT_EQ(c.valid, DRI_CheckPath(c.path, c.scheme_required, c.empty_allowed))
            << (c.path ? c.path : "(null)") << " scheme_required=" << c.scheme_required
            << " empty_allowed=" << c.empty_allowed;
    }
}

TEST(PathRulesTest, PathLengthLimitCountsTheScheme) {
    std::string path511 = "res://" + std::string(505, 'a');
    std::string path512 = "res://" + std::string(506, 'a');
    ASSERT_EQ(511u, path511.size());
    EXPECT_TRUE(DRI_CheckPath(path511.c_str(), false, false));
    EXPECT_FALSE(DRI_CheckPath(path512.c_str(), false, false));
    std::string relative512(512, 'b');
    EXPECT_FALSE(DRI_CheckPath(relative512.c_str(), false, false));
    EXPECT_TRUE(DRI_CheckPath(relative512.substr(1).c_str(), false, false));
}

TEST(PathRulesTest, PathRest) {
    EXPECT_STREQ("a/b", DRI_GetPathRest("res://a/b"));
    EXPECT_STREQ("", DRI_GetPathRest("res://"));
    EXPECT_STREQ("a/b", DRI_GetPathRest("a/b"));
    EXPECT_STREQ("b://c", DRI_GetPathRest("a://b://c"));
}

TEST(PathRulesTest, BaseDirectoryNormalisation) {
    struct Case {
        const char* given;
        const char* stored;
    };
    const Case cases[] = {
        {"C:\\x\\y\\..\\z", "C:/x/z"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/c/../../d", "/a/d"},
        {"/a/b/..", "/a"},
        {"/../x", "/x"},
        {"a/../b", "/b"},
        {"/plain/path", "/plain/path"},
        {"", ""},
        // A name that merely begins with two dots is a name, not a step up.
        {"/a/..cache/b", "/a/..cache/b"},
        {"/a/..cache/../b", "/a/b"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.stored, DRI_NormalizeBasePath(c.given).c_str()) << c.given;
    }
}

std::vector<std::string> Split(const char* wildcards, bool* valid) {
    Array<String> pieces;
    *valid = DRI_SplitWildcards(wildcards, &pieces);
    std::vector<std::string> texts;
    for (const String& piece : pieces) texts.push_back(piece.c_str());
    return texts;
}

TEST(PathRulesTest, WildcardListsSplitAtSemicolons) {
    bool valid = false;
    EXPECT_EQ((std::vector<std::string>{"*.xml", "*.XML"}), Split("*.xml;*.XML", &valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ((std::vector<std::string>{"*.xml", ""}), Split("*.xml;", &valid));
    EXPECT_TRUE(valid);
    EXPECT_TRUE(Split("", &valid).empty());
    EXPECT_TRUE(valid);
    EXPECT_TRUE(Split("*.xml;a\\b", &valid).empty());
    EXPECT_FALSE(valid);
    EXPECT_TRUE(Split("*.x?l", &valid).empty());
    EXPECT_FALSE(valid);
    std::string long_piece(512, 'a');
    Split(long_piece.c_str(), &valid);
    EXPECT_FALSE(valid);
    Split(long_piece.substr(1).c_str(), &valid);
    EXPECT_TRUE(valid);
}

bool Matches(const char* name, const char* wildcards) {
    Array<String> pieces;
    EXPECT_TRUE(DRI_SplitWildcards(wildcards, &pieces));
    return DRI_MatchWildcards(name, pieces);
}

TEST(PathRulesTest, WildcardMatchingTable) {
    struct Case {
        const char* name;
        const char* wildcards;
        bool matches;
    };
    const Case cases[] = {
        {"a/b.xml", "*.xml", true},
        {"B.XML", "*.xml", false},
        {"B.XML", "*.xml;*.XML", true},
        {"b.xml", "*.xml;*.XML", true},
        {"noext", "*", true},
        {"noext", "*.*", true},
        {"a.b", "*", true},
        {"stage.xml.bak", "*.xml", false},
        {"abc", "a*c", true},
        {"ac", "a*c", true},
        {"abcbc", "a*bc", true},
        {"abcbd", "a*bc", false},
        {"a/b/c", "a*c", true},
        {"abc", "a**c", true},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"abc", "abc", true},
        {"Abc", "abc", false},
        {"prefix_rest", "prefix*", true},
        {"x", "", false},
        {"anything", "", false},
        {"a.png", "*.xml;*.png", true},
        {"level1.xml", "level*.xml", true},
        {"level1.xm", "level*.xml", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.matches, Matches(c.name, c.wildcards)) << c.name << " vs " << c.wildcards;
    }
}

TEST(PathRulesTest, ListedNamesInSubdirectoriesOnlyWhenRecursive) {
    Array<String> pieces;
    ASSERT_TRUE(DRI_SplitWildcards("*.xml", &pieces));
    EXPECT_TRUE(DRI_MatchListedName("a.xml", pieces, false));
    EXPECT_FALSE(DRI_MatchListedName("old/b.xml", pieces, false));
    EXPECT_TRUE(DRI_MatchListedName("old/b.xml", pieces, true));

    // With recursion a piece may match a tail of the relative name.
    ASSERT_TRUE(DRI_SplitWildcards("old/*", &pieces));
    EXPECT_TRUE(DRI_MatchListedName("deep/old/b.xml", pieces, true));
    EXPECT_FALSE(DRI_MatchListedName("deep/new/b.xml", pieces, true));
}

TEST(PathRulesTest, UniquePaths) {
    Array<String> list;
    DRI_AddUniquePath(&list, "a");
    DRI_AddUniquePath(&list, "b");
    DRI_AddUniquePath(&list, "a");
    ASSERT_EQ(2, list.Count());
    EXPECT_STREQ("a", list[0].c_str());
    EXPECT_STREQ("b", list[1].c_str());
}

}  // namespace
