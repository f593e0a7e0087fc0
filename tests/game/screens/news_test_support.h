// What the news feed's tests share: a news service on 127.0.0.1 (the loopback server), the
// program's identity, platform answers, clock, developer flag and language chosen by the test,
// counted fake bitmaps of fixed sizes, the shown list in memory files, and a delegate that may
// allow showing news. Everything is put back and the fetcher reset afterwards.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/localization_manager.h"
#include "framework/services/app_delegate.h"
#include "game/screens/news_fetcher.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/support/loopback_server.h"
#include "tests/support/memory_files.h"

namespace game_screens_test {

// The fake bitmaps: a name the test gave a size loads (one reference per load); others do not.
struct NewsBitmaps {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<dr_bitmap_t>> bitmaps;
    std::map<std::string, int> references;
    std::vector<std::string> loads;  // every name asked for, in order
    uint32_t pixel = 0xffffffffu;

    static NewsBitmaps& Get() {
        static NewsBitmaps table;
        return table;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& entry : bitmaps) free(entry.second->name);
        bitmaps.clear();
        references.clear();
        loads.clear();
    }
    void Add(const std::string& name, int32_t width, int32_t height) {
        std::lock_guard<std::mutex> lock(mutex);
        auto bitmap = std::make_unique<dr_bitmap_t>();
        bitmap->name = strdup(name.c_str());
        bitmap->width = width;
        bitmap->height = height;
        bitmap->pixel_width = width;
        bitmap->pixel_height = height;
        bitmap->pixels = &pixel;
        bitmaps[name] = std::move(bitmap);
    }
    int References(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        return references[name];
    }
    int TotalReferences() {
        std::lock_guard<std::mutex> lock(mutex);
        int total = 0;
        for (auto& entry : references) total += entry.second;
        return total;
    }
    std::vector<std::string> Loads() {
        std::lock_guard<std::mutex> lock(mutex);
        return loads;
    }

    // As the engine's loader: asking with cache mode 0 (nothing) or 16 (look-up) takes no
    // reference.
    static dr_bitmap_t* Load(const char* name, int cache_mode) {
        NewsBitmaps& table = Get();
        std::lock_guard<std::mutex> lock(table.mutex);
        table.loads.push_back(name ? name : "");
        auto found = name ? table.bitmaps.find(name) : table.bitmaps.end();
        if (found == table.bitmaps.end()) return nullptr;
        if (cache_mode != 0 && cache_mode != 16) table.references[name]++;
        return found->second.get();
    }
    static void Release(dr_bitmap_t* bitmap) {
        NewsBitmaps& table = Get();
        std::lock_guard<std::mutex> lock(table.mutex);
        if (bitmap && bitmap->name) table.references[bitmap->name]--;
    }
};

// The answers the fakes give; set by the test before it starts the fetcher.
struct NewsWorld {
    std::atomic<bool> developer{false};
    std::atomic<uint64_t> now{0};  // the second word of the local date and time
    std::string platform_id = "linux";
    std::string screen_size_id = "desktop";  // empty: the platform gives none
    std::mutex mutex;                        // guards opened
    std::vector<std::string> opened;         // "OpenURL" parameters

    static NewsWorld& Get() {
        static NewsWorld world;
        return world;
    }

    static bool Developer() { return Get().developer.load(); }
    static dr_date_time_t Now() { return dr_date_time_t{0, Get().now.load()}; }
    static const char* Call(const char* command, const char* parameter) {
        NewsWorld& world = Get();
        const std::string what = command ? command : "";
        const std::string which = parameter ? parameter : "";
        if (what == "PlatformInfo" && which == "PlatformId") return world.platform_id.c_str();
        if (what == "PlatformInfo" && which == "ScreenSizeId") {
            return world.screen_size_id.empty() ? nullptr : world.screen_size_id.c_str();
        }
        if (what == "OpenURL") {
            std::lock_guard<std::mutex> lock(world.mutex);
            world.opened.push_back(which);
        }
        return nullptr;
    }
};

// The local date and time word of a day, hour and minute.
inline uint64_t LocalTime(int day, int hour, int minute) {
    return (static_cast<uint64_t>(day) << 24) | (static_cast<uint64_t>(hour) << 32) |
           (static_cast<uint64_t>(minute) << 40);
}

// The shown list lands in the memory files as a replacement would leave it; counted.
inline std::atomic<int>& ShownListWrites() {
    static std::atomic<int> writes{0};
    return writes;
}
inline bool ReplaceMemoryFile(const char* path, const void* data, size_t size) {
    ShownListWrites()++;
    std::lock_guard<std::mutex> lock(test_support::MemoryFiles().mutex);
    test_support::MemoryFiles().files[path] = std::string(static_cast<const char*>(data), size);
    return true;
}

// A delegate that allows news while its flag is set.
class NewsDelegate : public AppDelegate {
public:
    bool IsNewsEnabled() override { return allow; }
    bool allow = true;
};

// An HTTP/1.0 reply of status 200 (or the given one) with the body.
inline std::string HttpReply(const std::string& body, int status = 200) {
    return "HTTP/1.0 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// The target of a request's first line ("GET /?a=b HTTP/1.0" gives "/?a=b").
inline std::string RequestTarget(const std::string& request) {
    const size_t start = request.find(' ');
    const size_t end = request.find(' ', start + 1);
    if (start == std::string::npos || end == std::string::npos) return "(no request line)";
    return request.substr(start + 1, end - start - 1);
}

class NewsTest : public GameScreenTest {
protected:
    // The service answers each connection with the replies in order (the last one again after).
    // A test of several cases starts again for each one; the earlier one is torn down first.
    void StartNews(const std::vector<std::string>& ui_names, std::vector<std::string> replies) {
        if (started_) TearDown();
        started_ = true;
        StartScreens(ui_names);
        NewsWorld& world = NewsWorld::Get();
        world.developer = false;
        world.now = LocalTime(5, 3, 12);
        world.platform_id = "linux";
        world.screen_size_id = "desktop";
        world.opened.clear();
        services_.engine->Set(&dr_api_t::DR_IsDeveloperModeEnabled, NewsWorld::Developer)
            .Set(&dr_api_t::DR_GetLocalDateTime, NewsWorld::Now)
            .Set(&dr_api_t::DR_Call, NewsWorld::Call);
        services_.graphics->DR_Graphics_LoadBitmap = NewsBitmaps::Load;
        services_.graphics->DR_Graphics_ReleaseBitmap = NewsBitmaps::Release;
        NewsBitmaps::Get().Clear();
        ShownListWrites() = 0;
        saved_replace_ = NewsFetcher::replace_file;
        NewsFetcher::replace_file = ReplaceMemoryFile;

        replies_ = std::move(replies);
        server_ = std::make_unique<test_support::LoopbackServer>([this](int connection) {
            test_support::LoopbackServer::Reply reply;
            if (!replies_.empty()) {
                reply.bytes = replies_[static_cast<size_t>(connection) < replies_.size() ? connection
                                                                                         : replies_.size() - 1];
            }
            return reply;
        });
        ASSERT_GT(server_->Port(), 0);
        host_ = "127.0.0.1:" + std::to_string(server_->Port());
        CobaltfernFramework::Instance().settings.SetKeyValueString(NewsFetcher::kHostSetting, host_.c_str());

        saved_program_ = DRI_Program;
        program_ = dr_program_t{};
        snprintf(program_.version, sizeof program_.version, "1.2+3");
        snprintf(program_.id, sizeof program_.id, "gloom kin");
        DRI_Program = &program_;
        saved_language_ = LocalizationManager::Instance().current_language;
        LocalizationManager::Instance().current_language = "fi";
        saved_delegate_ = GetAppDelegate();
        SetAppDelegate(&delegate_);
        saved_preloaded_ = ScreenManager::Instance().all_screens_preloaded.load();
    }

    void TearDown() override {
        if (!started_) return;
        started_ = false;
        NewsFetcher::Instance().Shutdown();
        WaitForThreads();
        ScreenManager::Instance().all_screens_preloaded = saved_preloaded_;
        SetAppDelegate(saved_delegate_);
        LocalizationManager::Instance().current_language = saved_language_;
        DRI_Program = saved_program_;
        CobaltfernFramework::Instance().settings.RemoveKeyValue(NewsFetcher::kHostSetting);
        NewsFetcher::replace_file = saved_replace_;
        GameScreenTest::TearDown();
        server_.reset();
        NewsBitmaps::Get().Clear();
    }

    static NewsFetcher& News() { return NewsFetcher::Instance(); }

    // Until the fetch thread ended (at most 10 s).
    static void WaitForFetch() {
        for (int i = 0; i < 10000 && News().IsFetching(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(News().IsFetching());
    }
    // Until the fetch and report threads are done with their requests and the engine threads ended.
    static void WaitForThreads() {
        for (int i = 0; i < 10000 && (News().IsFetching() || NewsFetcher::RunningReports() > 0); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 10000 && DRI_GetThreadCount() > 0; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The targets of the requests the service read, once every report thread ended.
    std::vector<std::string> Targets() {
        WaitForThreads();
        std::vector<std::string> targets;
        for (const std::string& request : server_->Requests()) targets.push_back(RequestTarget(request));
        return targets;
    }

    // Starts the fetcher on an area of 960 x 480 and waits for its first fetch.
    void StartAndFetch(int32_t width = 960, int32_t height = 480) {
        News().Start(width, height);
        WaitForFetch();
    }

    // The query of this test's client values after "?": version, app, platform, ...
    static std::string ClientQuery() {
        return "version=1.2%2B3&app=gloom%20kin&platform=linux&form_factor=desktop&locale=fi&area_size=960x480";
    }

    std::unique_ptr<test_support::LoopbackServer> server_;
    std::vector<std::string> replies_;
    std::string host_;
    NewsDelegate delegate_;

private:
    bool (*saved_replace_)(const char*, const void*, size_t) = nullptr;
    dr_program_t* saved_program_ = nullptr;
    dr_program_t program_{};
    String saved_language_;
    AppDelegate* saved_delegate_ = nullptr;
    bool saved_preloaded_ = false;
    bool started_ = false;
};

}  // namespace game_screens_test
