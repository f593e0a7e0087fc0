// The news feed against a news service on 127.0.0.1: the fetch and report requests as sent
// (every value percent-encoded, hostile replies refused), which replies give a pending item,
// the ten-minute checks, the shown list read and written with its caps, showing only at the
// events an item allows, and developer mode (no list, every tick fetches, no reports).
#include "game/screens/news_fetcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/screens/screen_manager.h"
#include "tests/game/screens/news_test_support.h"

namespace game_screens_test {
namespace {

using test_support::MessageKind;

const char kItem[] =
    "{id=\"spring-sale\" image=\"sale.png\" link=\"https://example.org/sale\" variant=\"b 2\" "
    "allowed_events=\"Before_Hub,Before_Quest\" skip_text=\"Later\" tags=\"t\"}";

class NewsFetcherTest : public NewsTest {
protected:
    void Serve(std::vector<std::string> replies) {
        StartNews({}, std::move(replies));
        NewsBitmaps::Get().Add("images/news/sale.png", 640, 320);
    }

    static std::string ShownListFile() {
        std::lock_guard<std::mutex> lock(test_support::MemoryFiles().mutex);
        auto found = test_support::MemoryFiles().files.find(NewsFetcher::kShownListPath);
        return found == test_support::MemoryFiles().files.end() ? "(none)" : found->second;
    }
    static void SetShownListFile(const std::string& text) {
        ui_test::UIServices::Files()[NewsFetcher::kShownListPath] = text;
    }
};

TEST_F(NewsFetcherTest, TheFetchRequestCarriesTheClientValuesEncodedInOrder) {
    struct Case {
        const char* name;
        bool developer, test_news;
        const char* screen_size_id;
        const char* locale;
        int32_t width, height;
        const char* target;
    } cases[] = {
        {"every value", false, false, "desktop", "fi", 960, 480,
         "/?version=1.2%2B3&app=gloom%20kin&platform=linux&form_factor=desktop&locale=fi&area_size=960x480"},
        {"no screen-size id, no language", false, false, "", "", 960, 480,
         "/?version=1.2%2B3&app=gloom%20kin&platform=linux&area_size=960x480"},
        {"an empty area", false, false, "desktop", "fi", 0, 480,
         "/?version=1.2%2B3&app=gloom%20kin&platform=linux&form_factor=desktop&locale=fi"},
        {"developer mode with TEST_NEWS", true, true, "tablet/big", "pt_BR", 960, 480,
         "/?version=1.2%2B3&app=gloom%20kin&platform=linux&form_factor=tablet%2Fbig&locale=pt_BR&area_size=960x480"
         "&tags=TEST_MODE"},
        {"TEST_NEWS outside developer mode", false, true, "desktop", "fi", 960, 480,
         "/?version=1.2%2B3&app=gloom%20kin&platform=linux&form_factor=desktop&locale=fi&area_size=960x480"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve({HttpReply("", 404)});
        NewsWorld::Get().developer = c.developer;
        NewsWorld::Get().screen_size_id = c.screen_size_id;
        LocalizationManager::Instance().current_language = c.locale;
        if (c.test_news) Features().insert("TEST_NEWS");
        StartAndFetch(c.width, c.height);
        EXPECT_EQ(std::vector<std::string>{c.target}, Targets());
        EXPECT_EQ("GET", server_->Requests().at(0).substr(0, 3));
        EXPECT_NE(std::string::npos, server_->Requests().at(0).find("Content-Type: application/x-www-form-urlencoded"));
    }
}

TEST_F(NewsFetcherTest, AReplyGivesAPendingItemAndReportsEchoItsIdAndVariantEncoded) {
    Serve({HttpReply(kItem), HttpReply("ok")});
    StartAndFetch();
    ASSERT_TRUE(News().IsNewsPending());
    EXPECT_EQ(1, NewsBitmaps::Get().References("images/news/sale.png"));

    News().SendEvent("shown");
    EXPECT_EQ((std::vector<std::string>{"/?" + ClientQuery(),
                                        "/?campaign_id=spring-sale&variant=b%202&event=shown&" + ClientQuery()}),
              Targets());
    EXPECT_TRUE(Recorded(MessageKind::kDebugPrint, "Call 'http://" + host_ + "/?version="));
    EXPECT_TRUE(Recorded(MessageKind::kDebugPrint, "HttpRequest: 'http://" + host_ + "/?campaign_id=spring-sale"));
}

TEST_F(NewsFetcherTest, RepliesThatCouldRewriteTheReportAreEncodedOrRefused) {
    struct Case {
        const char* name;
        const char* id;
        const char* variant;
        const char* report;  // the report's target; null: no report is sent
    } cases[] = {
        {"query characters", "a&b=c", "x?y#z", "/?campaign_id=a%26b%3Dc&variant=x%3Fy%23z&event=skipped&"},
        {"blanks and bytes above 127", "id 1", "\xc3\xa9", "/?campaign_id=id%201&variant=%C3%A9&event=skipped&"},
        {"a line break in the id", "ab\r\nHost: elsewhere", "v", nullptr},
        {"a tab in the variant", "abc", "a\tb", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply =
            std::string("{id=\"") + c.id + "\" image=\"sale.png\" variant=\"" + c.variant + "\"}";
        Serve({HttpReply(reply), HttpReply("ok")});
        StartAndFetch();
        ASSERT_TRUE(News().IsNewsPending());
        News().SendEvent("skipped");
        const std::vector<std::string> targets = Targets();
        if (c.report) {
            ASSERT_EQ(2u, targets.size());
            EXPECT_EQ(c.report + ClientQuery(), targets[1]);
        } else {
            EXPECT_EQ(1u, targets.size());
            EXPECT_TRUE(Recorded(MessageKind::kDebugPrint, "Drabex News: report 'skipped' not sent."));
        }
    }
}

TEST_F(NewsFetcherTest, RefusedRepliesLeaveNothingPendingAndSayWhy) {
    const std::string too_long = "{id=\"abc\" image=\"sale.png\"" + std::string(8200, ' ') + "}";
    struct Case {
        const char* name;
        std::string reply;
        MessageKind kind;
        const char* message;  // the start of the message; null: none of the feed's
    } cases[] = {
        {"not found", HttpReply(kItem, 404), MessageKind::kDebugPrint, "Connection failure (http returns 404)"},
        {"no body", HttpReply(""), MessageKind::kDebugPrint, "Returned buffer fails sanity check (size 0)"},
        {"8192 bytes", HttpReply(too_long.substr(0, 8191) + "}"), MessageKind::kDebugPrint,
         "Returned buffer fails sanity check (size 8192)"},
        {"not framed", HttpReply("id=\"abc\" image=\"sale.png\""), MessageKind::kLog, "Failed {} check ('id="},
        {"no id", HttpReply("{image=\"sale.png\"}"), MessageKind::kDebugPrint, "Drabex News: Missing news id tag."},
        {"a one-character id", HttpReply("{id=\"a\" image=\"sale.png\"}"), MessageKind::kDebugPrint,
         "Drabex News: news id 'a' too short."},
        {"no image", HttpReply("{id=\"abc\"}"), MessageKind::kDebugPrint, "Drabex News: Missing image tag."},
        {"an unknown picture", HttpReply("{id=\"abc\" image=\"gone.png\"}"), MessageKind::kLog,
         "Drabex News: Unable to load received bitmap (gone.png)"},
        {"a picture wider than the area", HttpReply("{id=\"abc\" image=\"wide.png\"}"), MessageKind::kLog, nullptr},
        {"a picture taller than the area", HttpReply("{id=\"abc\" image=\"tall.png\"}"), MessageKind::kLog, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve({c.reply});
        NewsBitmaps::Get().Add("images/news/wide.png", 961, 100);
        NewsBitmaps::Get().Add("images/news/tall.png", 100, 481);
        StartAndFetch();
        EXPECT_FALSE(News().IsNewsPending());
        if (c.message) {
            EXPECT_TRUE(Recorded(c.kind, c.message));
        } else {
            EXPECT_FALSE(Recorded(MessageKind::kLog, "Drabex News"));
            EXPECT_FALSE(Recorded(MessageKind::kDebugPrint, "Drabex News"));
        }
        // A picture that is not shown is released again.
        EXPECT_EQ(0, NewsBitmaps::Get().TotalReferences());
    }
}

TEST_F(NewsFetcherTest, AnItemShownBeforeIsIgnoredWithoutAMessage) {
    Serve({HttpReply(kItem)});
    SetShownListFile("OLD_NEWS=old-one,spring-sale");
    StartAndFetch();
    EXPECT_FALSE(News().IsNewsPending());
    EXPECT_FALSE(Recorded(MessageKind::kDebugPrint, "Drabex News"));
    EXPECT_TRUE(NewsBitmaps::Get().Loads().empty());
}

TEST_F(NewsFetcherTest, OnlyPlainNamesInTheNewsFolderAndPicturesOfTheNewsHostLoad) {
    struct Case {
        const char* image;
        const char* load;  // what the loader is asked for; null: refused
    } cases[] = {
        {"sale.png", "images/news/sale.png"},
        {"Sale_2-b.jpg", "images/news/Sale_2-b.jpg"},
        {"../saves/profile.png", nullptr},
        {"user://index.png", nullptr},
        {"save://0/profile.png", nullptr},
        {"res://images/button.png", nullptr},
        {"sale.gif", nullptr},
        {"sale", nullptr},
        {".png", nullptr},
        {"http://elsewhere.example/sale.png", nullptr},
        {"http://news.example@elsewhere/sale.png", nullptr},
        {"http://news.example.elsewhere/sale.png", nullptr},
        {"https://news.example/sale.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const String name = NewsFetcher::ImageLoadName(c.image, "news.example");
        EXPECT_STREQ(c.load ? c.load : "", name.c_str());
    }
    // A picture on the news host itself, with or without its port.
    EXPECT_STREQ("http://news.example:8080/n/sale.png",
                 NewsFetcher::ImageLoadName("http://news.example:8080/n/sale.png", "news.example:8080").c_str());
    EXPECT_STREQ("", NewsFetcher::ImageLoadName("http://news.example/", "news.example").c_str());
    EXPECT_STREQ("", NewsFetcher::ImageLoadName("http://news.example/a b.png", "news.example").c_str());

    // A refused name never reaches the loader.
    Serve({HttpReply("{id=\"abc\" image=\"../../secret.png\"}")});
    StartAndFetch();
    EXPECT_FALSE(News().IsNewsPending());
    EXPECT_TRUE(NewsBitmaps::Get().Loads().empty());
    EXPECT_TRUE(Recorded(MessageKind::kLog, "Drabex News: Unable to load received bitmap (../../secret.png)"));
}

TEST_F(NewsFetcherTest, ChecksRunOncePerTenMinuteBlockAndInDeveloperModeOnEveryMinute) {
    Serve({HttpReply("", 503)});
    StartAndFetch();
    ASSERT_EQ(1u, Targets().size());
    struct Step {
        const char* name;
        bool developer;
        uint64_t now;
        float seconds;
        size_t requests;  // after the step
    } steps[] = {
        // The start clears the last check: the first minute tick checks again.
        {"first minute", false, LocalTime(5, 3, 12), 60.0f, 2},
        {"less than a minute", false, LocalTime(5, 3, 25), 30.0f, 2},
        {"same block", false, LocalTime(5, 3, 19), 30.0f, 2},
        {"next block", false, LocalTime(5, 3, 20), 60.0f, 3},
        {"next hour, same minute block", false, LocalTime(5, 4, 21), 60.0f, 4},
        {"next day", false, LocalTime(6, 4, 21), 60.0f, 5},
        {"developer mode, same block", true, LocalTime(6, 4, 21), 60.0f, 6},
        {"developer mode, again", true, LocalTime(6, 4, 21), 60.0f, 7},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        NewsWorld::Get().developer = step.developer;
        NewsWorld::Get().now = step.now;
        News().Update(step.seconds);
        WaitForFetch();
        EXPECT_EQ(step.requests, Targets().size());
    }
    // Coming back to the foreground checks too (developer mode still on).
    News().CheckOnActivate();
    WaitForFetch();
    EXPECT_EQ(8u, Targets().size());
}

TEST_F(NewsFetcherTest, NoFetchStartsWhileAnItemIsPending) {
    Serve({HttpReply(kItem)});
    StartAndFetch();
    ASSERT_TRUE(News().IsNewsPending());
    NewsWorld::Get().developer = true;
    News().Update(60.0f);
    News().CheckOnActivate();
    WaitForFetch();
    EXPECT_EQ(1u, Targets().size());
}

TEST_F(NewsFetcherTest, TheShownListIsReadWithItsLimits) {
    std::string two_hundred = "OLD_NEWS=";
    for (int i = 0; i < 200; i++) two_hundred += (i ? "," : "") + std::string("n") + std::to_string(i);
    struct Case {
        const char* name;
        std::string file;  // "(none)": no file
        int count;
        const char* first;
        const char* last;
        bool bad_header;
    } cases[] = {
        {"no file", "(none)", 0, "", "", false},
        {"two ids", "OLD_NEWS=a1,b2", 2, "a1", "b2", false},
        {"header only", "OLD_NEWS=", 0, "", "", false},
        {"a trailing comma", "OLD_NEWS=a1,", 2, "a1", "", false},
        {"200 ids", two_hundred, 102, "n0", "n101", false},
        {"a bad header", "NEWS=a1,b2", 0, "", "", true},
        {"larger than 1 MiB", "OLD_NEWS=" + std::string(1048576, 'x'), 0, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartNews({}, {});
        if (c.file != "(none)") SetShownListFile(c.file);
        News().LoadShownList();
        EXPECT_TRUE(News().shown_list_loaded);
        ASSERT_EQ(c.count, News().shown_ids.Count());
        if (c.count > 0) {
            EXPECT_STREQ(c.first, News().shown_ids[0].c_str());
            EXPECT_STREQ(c.last, News().shown_ids[c.count - 1].c_str());
        }
        EXPECT_EQ(c.bad_header, Recorded(MessageKind::kLog, "Drabex news: bad header"));
    }
    // A piece longer than 2047 characters is cut.
    StartNews({}, {});
    SetShownListFile("OLD_NEWS=" + std::string(3000, 'y'));
    News().LoadShownList();
    ASSERT_EQ(1, News().shown_ids.Count());
    EXPECT_EQ(2047, News().shown_ids[0].Length());
}

TEST_F(NewsFetcherTest, AnItemIsShownOnlyBeforeTheEventsItAllowsThenRecordedAndReported) {
    Serve({HttpReply(kItem), HttpReply("ok")});
    StubScreen& screen = *Stub("DrabexNews");
    ScreenManager::Instance().all_screens_preloaded = true;
    SetShownListFile("OLD_NEWS=old-one");
    StartAndFetch();
    ASSERT_TRUE(News().IsReadyToShow());

    // "Before_Hubble" only begins like an allowed entry.
    for (const char* event : {"Before_Map", "Before_Hubble", "Hub"}) {
        News().ShowForEvent(event);
        EXPECT_TRUE(News().IsNewsPending()) << event;
        EXPECT_EQ(0, screen.entries) << event;
    }
    News().ShowForEvent("Before_Quest");
    EXPECT_EQ(1, screen.entries);
    EXPECT_EQ(std::vector<std::string>{"DrabexNews"}, StackNames());
    EXPECT_FALSE(News().IsNewsPending());
    EXPECT_EQ("OLD_NEWS=old-one,spring-sale", ShownListFile());
    const std::vector<std::string> targets = Targets();
    ASSERT_EQ(2u, targets.size());
    EXPECT_EQ("/?campaign_id=spring-sale&variant=b%202&event=shown&" + ClientQuery(), targets[1]);
    // The screen did not take the picture: the feed released it.
    EXPECT_EQ(0, NewsBitmaps::Get().TotalReferences());
}

TEST_F(NewsFetcherTest, ShowingWaitsForTheDelegateThePreloadAndAnItemNotShownYet) {
    Serve({HttpReply(kItem)});
    StubScreen& screen = *Stub("DrabexNews");
    StartAndFetch();
    ASSERT_TRUE(News().IsNewsPending());

    // The screens are not all preloaded yet, then the delegate refuses (as this game's does).
    ScreenManager::Instance().all_screens_preloaded = false;
    EXPECT_FALSE(News().IsReadyToShow());
    News().ShowForEvent("Before_Hub");
    ScreenManager::Instance().all_screens_preloaded = true;
    delegate_.allow = false;
    EXPECT_FALSE(News().IsReadyToShow());
    News().ShowForEvent("Before_Hub");
    EXPECT_EQ(0, screen.entries);
    EXPECT_TRUE(News().IsNewsPending());

    // An id that became shown meanwhile is dropped with its picture.
    delegate_.allow = true;
    News().shown_ids.Add("spring-sale");
    EXPECT_FALSE(News().IsReadyToShow());
    EXPECT_FALSE(News().IsNewsPending());
    EXPECT_EQ(0, NewsBitmaps::Get().TotalReferences());
}

TEST_F(NewsFetcherTest, TheWrittenListKeepsTheEightNewestIds) {
    std::string list = "OLD_NEWS=";
    for (int i = 0; i < 200; i++) list += (i ? "," : "") + std::string("n") + std::to_string(i);
    Serve({HttpReply(kItem), HttpReply("ok")});
    StubScreen& screen = *Stub("DrabexNews");
    ScreenManager::Instance().all_screens_preloaded = true;
    SetShownListFile(list);
    StartAndFetch();
    News().ShowForEvent("Before_Hub");
    EXPECT_EQ(1, screen.entries);
    EXPECT_EQ("OLD_NEWS=n95,n96,n97,n98,n99,n100,n101,spring-sale", ShownListFile());
    EXPECT_EQ(1, ShownListWrites().load());
}

TEST_F(NewsFetcherTest, DeveloperModeReadsNoListWritesNoneAndSendsNoReports) {
    Serve({HttpReply(kItem), HttpReply("ok")});
    NewsWorld::Get().developer = true;
    StubScreen& screen = *Stub("DrabexNews");
    ScreenManager::Instance().all_screens_preloaded = true;
    SetShownListFile("OLD_NEWS=spring-sale");
    StartAndFetch();
    // The list was not read, so the item counts as new.
    ASSERT_TRUE(News().IsNewsPending());
    News().ShowForEvent("Before_Hub");
    EXPECT_EQ(1, screen.entries);
    News().SendEvent("skipped");
    EXPECT_EQ(1u, Targets().size());
    EXPECT_EQ("OLD_NEWS=spring-sale", ShownListFile());
    EXPECT_EQ(0, ShownListWrites().load());
}

TEST_F(NewsFetcherTest, WithoutANewsHostNothingIsAsked) {
    for (const char* host : {"", "news.example/path", "user:pw@news.example", "news.example:port", "a b"}) {
        SCOPED_TRACE(host);
        Serve({HttpReply(kItem)});
        CobaltfernFramework::Instance().settings.SetKeyValueString(NewsFetcher::kHostSetting, host);
        StartAndFetch();
        EXPECT_EQ(0u, Targets().size());
        EXPECT_TRUE(Recorded(MessageKind::kDebugPrint, "Drabex News: no request made"));
    }
}

TEST_F(NewsFetcherTest, AllowedEventsAreWholeEntries) {
    struct Case {
        const char* allowed;
        const char* event;
        bool allows;
    } cases[] = {
        {"", "Before_Hub", true},
        {"abc", "Before_Hub", true},
        {"Before_Hub,Before_Quest", "Before_Hub", true},
        {"Before_Hub,Before_Quest", "Before_Quest", true},
        {"Before_Hub;Before_Quest", "Before_Quest", true},
        {"Before_Hub Before_Quest", "Before_Quest", true},
        {"Before_Hub,Before_Quest", "Before_Map", false},
        {"Before_Hubble", "Before_Hub", false},
        {"XBefore_Hub", "Before_Hub", false},
        {"Before_Hubble,Before_Hub", "Before_Hub", true},
        {"Before_Hub", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.allows, NewsFetcher::AllowsEvent(c.allowed, c.event)) << c.allowed << " / " << c.event;
    }
}

}  // namespace
}  // namespace game_screens_test
