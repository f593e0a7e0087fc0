#include "engine/data/tags.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "tests/support/log_capture.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

// The debug prints, in order.
std::vector<std::string> DebugPrints() { return test_support::Texts(test_support::MessageKind::kDebugPrint); }

// A fresh registry and a services table whose debug prints are recorded.
class TagsTest : public testing::Test {
protected:
    void SetUp() override {
        TagRegistry::Start();
        engine_.RecordMessages();
    }

    // Registers names until the registry is full.
    static void FillRegistry() {
        for (int i = TagRegistry::GetCount(); i < TagRegistry::kMaxTags; i++) {
            ASSERT_EQ(TagRegistry::GetTagById(("filler" + std::to_string(i)).c_str()), i);
        }
    }

    test_support::TestEngine engine_;
};

using test_support::LogCapture;

TEST_F(TagsTest, AFreshRegistryHoldsOnlyNull) {
    EXPECT_EQ(TagRegistry::GetCount(), 1);
    EXPECT_EQ(TagRegistry::GetTagById("NULL"), 0);
    EXPECT_STREQ(TagRegistry::GetTagName(0), "NULL");
    EXPECT_STREQ(TagRegistry::GetTagDescription(0), "");
    EXPECT_EQ(TagRegistry::GetTagById(nullptr), 0);
    EXPECT_EQ(TagRegistry::GetTagName(1), nullptr);
    EXPECT_EQ(TagRegistry::GetTagName(-1), nullptr);
    EXPECT_TRUE(DebugPrints().empty());
}

TEST_F(TagsTest, NewNamesGetTheNextIdsAndArePrinted) {
    EXPECT_EQ(TagRegistry::GetTagById("enemy"), 1);
    EXPECT_EQ(TagRegistry::GetTagById("boss"), 2);
    EXPECT_EQ(TagRegistry::GetTagById("enemy"), 1);
    EXPECT_EQ(TagRegistry::GetTagById("Enemy"), 3);  // case-sensitive
    EXPECT_EQ(TagRegistry::GetTagById(""), 4);       // the empty text is a name
    EXPECT_EQ(TagRegistry::GetCount(), 5);
    ASSERT_EQ(DebugPrints().size(), 4u);
    EXPECT_EQ(DebugPrints()[0], "Registering tag #2: 'enemy'");
    EXPECT_EQ(DebugPrints()[1], "Registering tag #3: 'boss'");
    EXPECT_EQ(DebugPrints()[3], "Registering tag #5: ''");
}

TEST_F(TagsTest, NoPrintWithoutServicesTable) {
    dr = nullptr;
    EXPECT_EQ(TagRegistry::GetTagById("quiet"), 1);
    EXPECT_TRUE(DebugPrints().empty());
}

TEST_F(TagsTest, The256thNameReadsAsNullAndIsReportedOnce) {
    FillRegistry();
    EXPECT_EQ(TagRegistry::GetCount(), 256);
    EXPECT_STREQ(TagRegistry::GetTagName(255), "filler255");
    test_support::ClearMessages();
    {
        LogCapture log;
        EXPECT_EQ(TagRegistry::GetTagById("one_too_many"), 0);
        EXPECT_EQ(TagRegistry::GetTagById("two_too_many"), 0);
        std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("Tag registry is full"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("'one_too_many'"), std::string::npos) << lines[0];
    }
    EXPECT_EQ(TagRegistry::GetCount(), 256);
    EXPECT_EQ(TagRegistry::FindTagId("one_too_many"), -1);
    EXPECT_TRUE(DebugPrints().empty());
    // Known names keep their ids.
    EXPECT_EQ(TagRegistry::GetTagById("filler200"), 200);

    // A set gets bit 0 for such a name.
    Tags set;
    EXPECT_EQ(set.AddTag("three_too_many"), 0);
    EXPECT_TRUE(set.HasTag(0));
}

TEST_F(TagsTest, LookUpsNeverRegister) {
    Tags set;
    EXPECT_FALSE(set.ContainsTag("never_seen"));
    set.RemoveTag("never_seen_either");
    EXPECT_EQ(TagRegistry::GetCount(), 1);
    EXPECT_EQ(TagRegistry::FindTagId("never_seen"), -1);
    EXPECT_FALSE(set.ContainsTag(nullptr));
    EXPECT_TRUE(DebugPrints().empty());
}

TEST_F(TagsTest, LookUpsOnAFullRegistryDoNotMatchNull) {
    FillRegistry();
    Tags set;
    set.SetTag(0);
    EXPECT_FALSE(set.ContainsTag("unknown"));
    EXPECT_TRUE(set.ContainsTag("NULL"));
    set.RemoveTag("unknown");
    EXPECT_TRUE(set.HasTag(0));
}

TEST_F(TagsTest, EveryNameOfAFullRegistryIsFoundUntilARestart) {
    FillRegistry();
    for (int i = 1; i < TagRegistry::kMaxTags; i++) {
        const std::string name = "filler" + std::to_string(i);
        EXPECT_EQ(TagRegistry::FindTagId(name.c_str()), i) << name;
        EXPECT_EQ(TagRegistry::GetTagById(name.c_str()), i) << name;
    }
    EXPECT_EQ(TagRegistry::FindTagId("filler256"), -1);
    EXPECT_EQ(TagRegistry::FindTagId("filler"), -1);
    TagRegistry::Start();
    EXPECT_EQ(TagRegistry::FindTagId("filler7"), -1);
    EXPECT_EQ(TagRegistry::FindTagId("NULL"), 0);
    EXPECT_EQ(TagRegistry::GetTagById("filler9"), 1);
    EXPECT_EQ(TagRegistry::FindTagId("filler9"), 1);
    EXPECT_EQ(TagRegistry::GetCount(), 2);
}

TEST_F(TagsTest, AddRemoveAndContainByName) {
    Tags set;
    EXPECT_EQ(set.AddTag("a"), 1);
    EXPECT_EQ(set.AddTag("b"), 2);
    EXPECT_TRUE(set.ContainsTag("a"));
    set.RemoveTag("a");
    EXPECT_FALSE(set.ContainsTag("a"));
    EXPECT_TRUE(set.ContainsTag("b"));
    EXPECT_FALSE(set.HasTag(1));
}

TEST_F(TagsTest, BitsCoverAll512Ids) {
    const int ids[] = {0, 1, 63, 64, 127, 255, 256, 511};
    for (int id : ids) {
        Tags set;
        set.SetTag(id);
        EXPECT_TRUE(set.HasTag(id)) << id;
        EXPECT_EQ(set.words[id / 64], uint64_t{1} << (id % 64)) << id;
        EXPECT_FALSE(set.IsEmpty()) << id;
        set.ClearTag(id);
        EXPECT_TRUE(set.IsEmpty()) << id;
    }
    Tags set;
    set.SetTag(5);
    set.SetTag(300);
    set.SetOnlyTag(511);
    EXPECT_FALSE(set.HasTag(5));
    EXPECT_FALSE(set.HasTag(300));
    EXPECT_TRUE(set.HasTag(511));
}

struct SetCase {
    std::vector<int> mine;
    std::vector<int> other;
    bool contains_all;
    bool contains_any;
    bool equals;
};

Tags MakeSet(const std::vector<int>& ids) {
    Tags set;
    for (int id : ids) set.SetTag(id);
    return set;
}

TEST_F(TagsTest, WholeSetComparisons) {
    const SetCase cases[] = {
        {{}, {}, true, false, true},
        {{1, 2}, {}, true, false, false},
        {{}, {1}, false, false, false},
        {{1, 2, 400}, {2, 400}, true, true, false},
        {{1, 2}, {2, 3}, false, true, false},
        {{1}, {2}, false, false, false},
        {{511}, {511}, true, true, true},
    };
    for (const SetCase& c : cases) {
        Tags mine = MakeSet(c.mine);
        Tags other = MakeSet(c.other);
        EXPECT_EQ(mine.ContainsAll(other), c.contains_all);
        EXPECT_EQ(mine.ContainsAny(other), c.contains_any);
        EXPECT_EQ(mine.Equals(other), c.equals);
    }
}

TEST_F(TagsTest, AddAllAndRemoveAll) {
    Tags set = MakeSet({1, 2, 300});
    set.AddAll(MakeSet({3, 500}));
    EXPECT_TRUE(set.Equals(MakeSet({1, 2, 3, 300, 500})));
    set.RemoveAll(MakeSet({2, 500, 7}));
    EXPECT_TRUE(set.Equals(MakeSet({1, 3, 300})));
}

struct ListCase {
    const char* list;
    const char* text;  // ToString afterwards; null for the absent text
};

TEST_F(TagsTest, ListsRoundTrip) {
    const ListCase cases[] = {
        {"red,green", "red,green"},
        {"green,red", "red,green"},          // id order, not list order
        {"red,", "red,"},                    // the empty name stands last
        {",red", "red,"},
        {"red,,green", "red,green,"},
        {" red", " red"},                    // items are not trimmed
        {nullptr, nullptr},
        {"", nullptr},
        {"NULL", nullptr},                   // NULL is never listed
    };
    TagRegistry::GetTagById("red");
    TagRegistry::GetTagById("green");
    for (const ListCase& c : cases) {
        Tags set;
        set.AddTags(c.list);
        String text = set.ToString();
        if (!c.text) {
            EXPECT_EQ(text.text, nullptr) << (c.list ? c.list : "(null)");
        } else {
            EXPECT_STREQ(text.c_str(), c.text) << c.list;
        }
    }
}

TEST_F(TagsTest, ListsRegisterTheirNames) {
    Tags set;
    set.AddTags("alpha,beta,");
    EXPECT_EQ(TagRegistry::GetCount(), 4);
    EXPECT_EQ(TagRegistry::FindTagId("alpha"), 1);
    EXPECT_EQ(TagRegistry::FindTagId("beta"), 2);
    EXPECT_EQ(TagRegistry::FindTagId(""), 3);
    EXPECT_TRUE(set.Equals(MakeSet({1, 2, 3})));
}

TEST_F(TagsTest, TooLongItemsGiveNull) {
    std::string long_item(512, 'x');
    std::string fitting_item(511, 'y');
    Tags set;
    set.AddTags((long_item + "," + fitting_item).c_str());
    EXPECT_TRUE(set.HasTag(0));
    EXPECT_EQ(TagRegistry::FindTagId(long_item.c_str()), -1);
    EXPECT_EQ(TagRegistry::FindTagId(fitting_item.c_str()), 1);
    EXPECT_TRUE(set.HasTag(1));
}

TEST_F(TagsTest, ThreadsRegisteringTogetherNeitherLoseNorDuplicateNames) {
    dr = nullptr;
    const int kThreads = 4;
    const int kNames = 60;
    std::vector<std::vector<int>> ids(kThreads, std::vector<int>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &ids] {
            for (int i = 0; i < kNames; i++) {
                ids[t][i] = TagRegistry::GetTagById(("shared" + std::to_string(i)).c_str());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(TagRegistry::GetCount(), 1 + kNames);
    for (int i = 0; i < kNames; i++) {
        for (int t = 1; t < kThreads; t++) EXPECT_EQ(ids[t][i], ids[0][i]);
        EXPECT_STREQ(TagRegistry::GetTagName(ids[0][i]), ("shared" + std::to_string(i)).c_str());
    }
}

}  // namespace
