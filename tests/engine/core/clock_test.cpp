// Tests for the millisecond and nanosecond clocks and the packed local date.
#include "engine/core/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

// A wall clock the tests move by hand. Its values are whole seconds plus
// binary fractions, so every difference the clock computes is exact.
double g_fake_now = 0.0;

double FakeWallClock() {
    return g_fake_now;
}

double SystemSeconds() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec);
}

// The first reading of the process comes from the fake clock, so the start
// reading is a whole number of seconds.
const bool kFakeClockFirst = [] {
    g_fake_now = SystemSeconds();
    DRI_SetWallClockForTesting(FakeWallClock);
    DRI_InitClocks();
    return true;
}();

class FakeClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kFakeClockFirst);
        g_fake_now = SystemSeconds() + 100.0;
        DRI_SetWallClockForTesting(FakeWallClock);
        DRI_InitClocks();
    }
    void TearDown() override {
        DRI_SetWallClockForTesting(nullptr);
    }
};

TEST_F(FakeClockTest, StartsAtZeroAndStandsStillWhileTheWallClockIsBehind) {
    struct Step {
        const char* name;
        double move_seconds;
        uint32_t expected_ms;
    };
    const Step steps[] = {
        {"right after start-up", 0.0, 0},
        {"1.5 s later", 1.5, 1500},
        {"set back a minute", -60.0, 1500},
        {"half a minute later", 30.0, 1500},
        {"just before the last value", 29.75, 1500},
        {"at the last value again", 0.25, 1500},
        {"past it", 0.25, 1750},
        {"a second later", 1.0, 2750},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        g_fake_now += step.move_seconds;
        EXPECT_EQ(DR_GetTime(), step.expected_ms);
    }
}

TEST_F(FakeClockTest, WrapsAfterTwoToTheThirtySecondMilliseconds) {
    // 4294968 s is 4294968000 ms, which is 704 past 2^32.
    struct Step {
        double move_seconds;
        uint32_t expected_ms;
    };
    const Step steps[] = {
        {4294967.0, 4294967000u},
        {0.25, 4294967250u},
        {0.75, 704u},
        {1.0, 1704u},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expected_ms);
        g_fake_now += step.move_seconds;
        EXPECT_EQ(DR_GetTime(), step.expected_ms);
    }
}

TEST_F(FakeClockTest, StartUpAgainCountsFromZero) {
    g_fake_now += 12.5;
    EXPECT_EQ(DR_GetTime(), 12500u);
    DRI_InitClocks();
    EXPECT_EQ(DR_GetTime(), 0u);
    g_fake_now += 0.5;
    EXPECT_EQ(DR_GetTime(), 500u);
}

TEST_F(FakeClockTest, NanosecondsIgnoreTheWallClock) {
    int64_t before = DR_GetTimeNanoseconds();
    EXPECT_GE(before, 0);
    g_fake_now -= 3600.0;
    int64_t after = DR_GetTimeNanoseconds();
    EXPECT_GE(after, before);
}

TEST(ClockTest, SystemClockNeverRunsBackwardsAcrossThreads) {
    DRI_SetWallClockForTesting(nullptr);
    DRI_InitClocks();
    const int kThreads = 4;
    std::vector<int> backwards(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &backwards] {
            uint32_t last_ms = DR_GetTime();
            int64_t last_ns = DR_GetTimeNanoseconds();
            for (int i = 0; i < 20000; ++i) {
                uint32_t ms = DR_GetTime();
                int64_t ns = DR_GetTimeNanoseconds();
                if (ms < last_ms || ns < last_ns) ++backwards[t];
                last_ms = ms;
                last_ns = ns;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(backwards[t], 0) << "thread " << t;
}

TEST(ClockTest, SecondsSinceEpochFollowTheSystemTime) {
    int64_t before = static_cast<int64_t>(time(nullptr));
    int64_t seconds = DR_GetTimeSecondsElapsedSinceEpoch();
    int64_t after = static_cast<int64_t>(time(nullptr));
    EXPECT_LE(before, seconds);
    EXPECT_LE(seconds, after);
}

class LocalDateTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = getenv("TZ");
        had_zone_ = zone != nullptr;
        if (zone) saved_zone_ = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (had_zone_) {
            setenv("TZ", saved_zone_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    static int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
        tm fields = {};
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        return static_cast<int64_t>(timegm(&fields));
    }

private:
    bool had_zone_ = false;
    std::string saved_zone_;
};

TEST_F(LocalDateTimeTest, PacksEveryFieldInItsBits) {
    struct Case {
        int year, month, day, hour, minute, second;
        uint32_t day_of_week;
        uint32_t day_of_year;
    };
    const Case cases[] = {
        {2023, 12, 31, 23, 59, 59, 0, 364},  // a Sunday, not a leap year
        {2024, 12, 31, 23, 59, 59, 2, 365},  // a Tuesday, leap year
        {2024, 1, 1, 0, 0, 0, 1, 0},
        {2024, 2, 29, 12, 30, 45, 4, 59},
        {1970, 1, 1, 0, 0, 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        int64_t seconds = UtcSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second);
        uint64_t expected_date = static_cast<uint64_t>(c.year) | (static_cast<uint64_t>(c.month) << 16) |
                                 (static_cast<uint64_t>(c.day) << 24) | (static_cast<uint64_t>(c.hour) << 32) |
                                 (static_cast<uint64_t>(c.minute) << 40) |
                                 (static_cast<uint64_t>(c.second) << 48);
        uint64_t expected_day_info = c.day_of_week | (static_cast<uint64_t>(c.day_of_year) << 32);

        uint64_t date = DR_ConvertTimeToLocalDateTime(seconds);
        EXPECT_EQ(date, expected_date);
        EXPECT_EQ(date & 0xFFFF, static_cast<uint64_t>(c.year));
        EXPECT_EQ((date >> 16) & 0xFF, static_cast<uint64_t>(c.month));
        EXPECT_EQ((date >> 24) & 0xFF, static_cast<uint64_t>(c.day));
        EXPECT_EQ((date >> 32) & 0xFF, static_cast<uint64_t>(c.hour));
        EXPECT_EQ((date >> 40) & 0xFF, static_cast<uint64_t>(c.minute));
        EXPECT_EQ((date >> 48) & 0xFF, static_cast<uint64_t>(c.second));
        EXPECT_EQ(date >> 56, 0u);

        dr_date_time_t both = DRI_LocalDateTimeFromSeconds(seconds);
        EXPECT_EQ(both.date, expected_date);
        EXPECT_EQ(both.day_info, expected_day_info);
    }
}

TEST_F(LocalDateTimeTest, FollowsTheLocalZone) {
    setenv("TZ", "EST5", 1);
    tzset();
    // 2024-01-01 03:00:00 UTC is 22:00:00 on 31 December in a zone 5 h behind.
    dr_date_time_t both = DRI_LocalDateTimeFromSeconds(UtcSeconds(2024, 1, 1, 3, 0, 0));
    EXPECT_EQ(both.date, 2023u | (12ull << 16) | (31ull << 24) | (22ull << 32));
    EXPECT_EQ(both.day_info, 0u | (364ull << 32));
}

TEST_F(LocalDateTimeTest, CurrentDateTimeIsTheCurrentSecond) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        time_t before = time(nullptr);
        dr_date_time_t now = DR_GetLocalDateTime();
        time_t after = time(nullptr);
        if (before != after) continue;  // a second boundary passed; try again
        dr_date_time_t expected = DRI_LocalDateTimeFromSeconds(static_cast<int64_t>(before));
        EXPECT_EQ(now.date, expected.date);
        EXPECT_EQ(now.day_info, expected.day_info);
        EXPECT_NE(now.date, 0u);
        return;
    }
    FAIL() << "the second changed on every attempt";
}

TEST_F(LocalDateTimeTest, TimeThatCannotBeConvertedGivesZero) {
    const int64_t times[] = {INT64_MAX, INT64_MIN};
    for (int64_t seconds : times) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(DR_ConvertTimeToLocalDateTime(seconds), 0u);
        dr_date_time_t both = DRI_LocalDateTimeFromSeconds(seconds);
        EXPECT_EQ(both.date, 0u);
        EXPECT_EQ(both.day_info, 0u);
    }
}

}  // namespace
