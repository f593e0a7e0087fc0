// The asset manager over the engine's bitmap registry: loading threads, queued releases and
// the reference counts its entries hold. Pixels come from a loader that can be held shut, so
// the tests see the threads while they load.
#include "framework/services/asset_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/features.h"
#include "engine/core/threading.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_pixels.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "engine/startup/services_table.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

// The loader: counts loads per name and loading thread, and holds every load while shut.
struct Loader {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int waiting = 0;
    std::map<std::string, int> loads;
    std::set<int> threads;
};

Loader& TheLoader() {
    static Loader loader;
    return loader;
}

bool HeldLoad(dr_bitmap_t* bitmap, uint32_t) {
    if (!bitmap->name || bitmap->name[0] == '!') return true;
    Loader& loader = TheLoader();
    std::unique_lock<std::mutex> lock(loader.mutex);
    loader.loads[bitmap->name]++;
    loader.threads.insert(dr->threading->DR_Threading_GetCurrentThreadId());
    loader.waiting++;
    loader.changed.notify_all();
    loader.changed.wait(lock, [&loader] { return loader.open; });
    loader.waiting--;
    bitmap->width = bitmap->height = 4;
    bitmap->state = DRI_BITMAP_READY;
    return true;
}

// Every test here starts loading threads, so the suite's name marks it for the thread checks.
class AssetManagerThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        test_support::ClearMessages();
        engine_.emplace();
        engine_->Fill(DRI_FillServicesTable)
            .Set(&dr_api_t::DR_Popup, test_support::RecordPopup)
            .Set(&dr_api_t::DR_Log, test_support::RecordLog)
            .Set(&dr_api_t::DR_DebugPrint, test_support::RecordDebugPrint);
        DRI_FeatureFlags.reference_counting = true;
        Loader& loader = TheLoader();
        loader.open = true;
        loader.waiting = 0;
        loader.loads.clear();
        loader.threads.clear();
        DRI_SetBitmapLoadFunction(HeldLoad);
    }

    void TearDown() override {
        Open();
        WaitUntilIdle();
        manager_.reset();
        // The loading threads end just after they give up their count.
        for (int i = 0; i < 10000 && DRI_GetThreadCount() > 0; i++) DR_Threading_Sleep(1);
        for (int i = 0; i < DR_Graphics_GetNumBitmaps(); i++)
            if (dr_bitmap_t* bitmap = DR_Graphics_GetBitmapByIndex(&i)) DR_Graphics_RemoveBitmapHandle(bitmap);
        DRI_SetBitmapLoadFunction(nullptr);
        ModelManager::FreeAll();
        engine_.reset();
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
    }

    static void Shut() {
        std::lock_guard<std::mutex> lock(TheLoader().mutex);
        TheLoader().open = false;
    }
    static void Open() {
        {
            std::lock_guard<std::mutex> lock(TheLoader().mutex);
            TheLoader().open = true;
        }
        TheLoader().changed.notify_all();
    }
    // Waits (30 s at most) until that many loads are held by the shut loader.
    static bool WaitForHeldLoads(int count) {
        Loader& loader = TheLoader();
        std::unique_lock<std::mutex> lock(loader.mutex);
        return loader.changed.wait_for(lock, std::chrono::seconds(30), [&] { return loader.waiting == count; });
    }
    static int Loads(const std::string& name) {
        std::lock_guard<std::mutex> lock(TheLoader().mutex);
        return TheLoader().loads.count(name) ? TheLoader().loads[name] : 0;
    }
    static int LoadingThreadsSeen() {
        std::lock_guard<std::mutex> lock(TheLoader().mutex);
        return (int)TheLoader().threads.size();
    }
    // Waits (10 s at most) until no loading thread runs.
    void WaitUntilIdle() {
        for (int i = 0; i < 10000 && manager_->LoadingThreads() > 0; i++) DR_Threading_Sleep(1);
        ASSERT_EQ(0, manager_->LoadingThreads());
    }

    AssetManager& Manager() { return *manager_; }

    // The log lines and popups since the last clear (debug prints left out).
    static std::vector<test_support::RecordedMessage> Reports() {
        std::vector<test_support::RecordedMessage> reports;
        for (const test_support::RecordedMessage& message : test_support::Messages())
            if (message.kind != test_support::MessageKind::kDebugPrint) reports.push_back(message);
        return reports;
    }

    // Five async requests against the shut loader: four threads each hold one load, the fifth
    // bitmap stays queued.
    void QueueFiveHeld(dr_bitmap_t* (&bitmaps)[5]) {
        Shut();
        for (int i = 0; i < 5; i++) {
            const std::string name = "async-" + std::to_string(i) + ".png";
            bitmaps[i] = Manager().LoadBitmapAsync(name.c_str());
            ASSERT_NE(nullptr, bitmaps[i]);
        }
        EXPECT_EQ(4, Manager().LoadingThreads());
        ASSERT_TRUE(WaitForHeldLoads(4));
        EXPECT_EQ(0, Loads("async-4.png"));
        EXPECT_TRUE(Manager().Owns(bitmaps[4]));
    }

    std::optional<test_support::TestEngine> engine_;
    std::optional<AssetManager> manager_{std::in_place};
};

TEST_F(AssetManagerThreadTest, FiveAsyncLoadsUseFourThreads) {
    dr_bitmap_t* bitmaps[5];
    QueueFiveHeld(bitmaps);
    Open();
    WaitUntilIdle();
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(1, Loads(bitmaps[i]->name)) << bitmaps[i]->name;
        EXPECT_TRUE(Manager().Owns(bitmaps[i]));
        EXPECT_EQ(DRI_BITMAP_READY, bitmaps[i]->state);
    }
    EXPECT_EQ(4, LoadingThreadsSeen());
}

TEST_F(AssetManagerThreadTest, ReleasedQueuedBitmapIsNeverLoaded) {
    dr_bitmap_t* bitmaps[5];
    QueueFiveHeld(bitmaps);
    Manager().ReleaseBitmap(bitmaps[4]);
    EXPECT_FALSE(Manager().Owns(bitmaps[4]));
    Open();
    WaitUntilIdle();
    EXPECT_EQ(0, Loads("async-4.png"));
    EXPECT_EQ(0, bitmaps[4]->references);
    EXPECT_NE(DRI_BITMAP_READY, bitmaps[4]->state);
    for (int i = 0; i < 4; i++) EXPECT_EQ(1, bitmaps[i]->references) << bitmaps[i]->name;
    EXPECT_TRUE(Reports().empty());
}

// Every recorded entry holds one reference, whether it came from a synchronous load or a
// loading thread, and ReleaseAll gives each back; references of other owners stay.
TEST_F(AssetManagerThreadTest, ReferenceCountsBalanceAfterReleaseAll) {
    dr_bitmap_t* shared = dr->graphics->DR_Graphics_LoadBitmap("shared.png", 4);
    ASSERT_EQ(1, shared->references);

    struct Row {
        const char* name;
        int sync_loads;
        int async_loads;
        int references_held;     // while the manager holds its entries
        int references_after;    // after ReleaseAll
    };
    const Row rows[] = {
        {"sync.png", 2, 0, 2, 0},
        {"async.png", 0, 2, 2, 0},
        {"both.png", 1, 1, 2, 0},
        {"shared.png", 1, 1, 3, 1},
    };
    for (const Row& row : rows) {
        for (int i = 0; i < row.sync_loads; i++) Manager().GetBitmap(row.name);
        // One at a time: the engine's registry does not take two loads of one bitmap at once.
        for (int i = 0; i < row.async_loads; i++) {
            Manager().LoadBitmapAsync(row.name);
            WaitUntilIdle();
        }
    }
    Model* model = Manager().LoadModelAsync("props/barrel.model");
    ASSERT_EQ(model, Manager().LoadModelAsync("props/barrel.model"));
    WaitUntilIdle();
    EXPECT_EQ(2, model->references);
    for (const Row& row : rows) {
        dr_bitmap_t* bitmap = dr->graphics->DR_Graphics_LoadBitmap(row.name, 16);
        ASSERT_NE(nullptr, bitmap) << row.name;
        EXPECT_EQ(row.references_held, bitmap->references) << row.name;
    }
    Manager().ReleaseAll();
    for (const Row& row : rows) {
        dr_bitmap_t* bitmap = dr->graphics->DR_Graphics_LoadBitmap(row.name, 16);
        EXPECT_EQ(row.references_after, bitmap->references) << row.name;
        EXPECT_FALSE(Manager().Owns(bitmap)) << row.name;
    }
    EXPECT_EQ(0, model->references);
    EXPECT_FALSE(Manager().Owns(model));
    // The model manager loads the model once; the file does not exist.
    const std::vector<test_support::RecordedMessage> reports = Reports();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ("Model file 'props/barrel.model' not found.", reports[0].text);
}

TEST_F(AssetManagerThreadTest, SynchronousLoadsAndDuplicatesShareOneReferencePerEntry) {
    dr_bitmap_t* first = Manager().GetBitmap("twice.png");
    dr_bitmap_t* second = Manager().GetBitmap("twice.png");
    ASSERT_EQ(first, second);
    EXPECT_EQ(1, Loads("twice.png"));
    EXPECT_EQ(2, first->references);

    Manager().ReleaseBitmap(first);
    EXPECT_EQ(1, first->references);
    EXPECT_TRUE(Manager().Owns(first));
    Manager().ReleaseBitmap(first);
    EXPECT_EQ(0, first->references);
    EXPECT_FALSE(Manager().Owns(first));
    EXPECT_TRUE(Reports().empty());

    // A release the manager holds no entry for drops nothing; only real names are logged.
    struct Row {
        dr_bitmap_t* bitmap;
        const char* log;
    };
    dr_bitmap_t* none = Manager().GetBitmap(nullptr);
    ASSERT_STREQ("!NONE", none->name);
    EXPECT_FALSE(Manager().Owns(none));
    const Row rows[] = {
        {first, "AssetManager::ReleaseBitmap bitmap 'twice.png' not found in this AM resource list."},
        {none, nullptr},
    };
    for (const Row& row : rows) {
        test_support::ClearMessages();
        const int references = row.bitmap->references;
        Manager().ReleaseBitmap(row.bitmap);
        EXPECT_EQ(references, row.bitmap->references) << row.bitmap->name;
        const std::vector<test_support::RecordedMessage> messages = Reports();
        if (!row.log) {
            EXPECT_TRUE(messages.empty()) << row.bitmap->name;
            continue;
        }
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ(1, messages[0].level);
        EXPECT_EQ(row.log, messages[0].text);
    }
}

}  // namespace
