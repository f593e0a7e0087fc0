// Tests of the frame driver's plain logic against a recording engine and surface.
#include "platform/linux/frame_driver.h"

#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

namespace {

// A recording stand-in for the engine and the window system: every call appends its
// name (with its argument) to calls; answers come from the fields.
struct FakeEngine {
    std::vector<std::string> calls;
    bool preinitialize_answer = true;
    bool init_answer = true;
    bool framebuffer_complete = true;
    bool services_exist = true;
    bool program_loaded = true;
    bool running = true;
    bool shutdown = false;
    int signal_in_main_frame = 0;  // the main frame numbered so signals shutdown (0 never)
    int main_frames = 0;
    dr_frame_driver_t* driver = nullptr;  // for RunFrame, which reads its active flag
};

FakeEngine* fake = nullptr;

void Record(const std::string& call) { fake->calls.push_back(call); }

const dr_frame_driver_ops_t kFakeOps = {
    /* Preinitialize */ [](void* handle) {
        Record(handle ? "Preinitialize(handle)" : "Preinitialize");
        return fake->preinitialize_answer;
    },
    /* InitWindowAndGraphics */ []() {
        Record("InitWindowAndGraphics");
        return fake->init_answer;
    },
    /* RunFrame */ []() {
        Record("RunFrame");
        return DRI_RunEngineFrame(&kFakeOps, fake->driver->application_active);
    },
    /* MainFrame */ []() {
        Record("MainFrame");
        if (++fake->main_frames == fake->signal_in_main_frame) fake->shutdown = true;
    },
    /* Shutdown */ []() { Record("Shutdown"); },
    /* SignalShutdown */ []() {
        Record("SignalShutdown");
        fake->shutdown = true;
    },
    /* IsShutdownSignalled */ []() { return fake->shutdown; },
    /* ServicesExist */ []() { return fake->services_exist; },
    /* ProgramLoaded */ []() { return fake->program_loaded; },
    /* IsRunning */ []() { return fake->running; },
    /* LockCoreMutex */ [](int index) { Record("Lock(" + std::to_string(index) + ")"); },
    /* UnlockCoreMutex */ [](int index) { Record("Unlock(" + std::to_string(index) + ")"); },
    /* SetPlatformSuppliesDelta */ []() { Record("SetPlatformSuppliesDelta"); },
    /* SetFrameTimeDelta */ [](float seconds) {
        char text[64];
        snprintf(text, sizeof(text), "Delta(%.4f)", seconds);
        Record(text);
    },
    /* SetResetDeltaOnce */ []() { Record("ResetDeltaOnce"); },
    /* DeliverFocusEvent */ [](bool inactive) { Record(inactive ? "Focus(1)" : "Focus(0)"); },
    /* PostSuspendedEvent */ []() { Record("Post(SUSPENDED)"); },
};

const dr_frame_surface_t kFakeSurface = {
    /* FramebufferComplete */ [](void*) {
        Record("FramebufferComplete");
        return fake->framebuffer_complete;
    },
    /* MakeCurrent */ [](void*) { Record("MakeCurrent"); },
    /* Present */ [](void*) { Record("Present"); },
    nullptr,
};

class FrameDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = FakeEngine();
        fake = &engine_;
        engine_.driver = &driver_;
        DRI_InitFrameDriver(&driver_, &kFakeOps, &kFakeSurface);
    }
    void TearDown() override { fake = nullptr; }

    // Calls recorded since the last Take.
    std::vector<std::string> Take() {
        std::vector<std::string> calls;
        calls.swap(engine_.calls);
        return calls;
    }
    // A started driver, its start-up calls already taken.
    void Start() {
        ASSERT_EQ(DRI_FRAME_DRIVER_READY, DRI_FrameDriverLayout(&driver_));
        Take();
    }

    FakeEngine engine_;
    dr_frame_driver_t driver_;
};

using Calls = std::vector<std::string>;

// ---- Start-up ----

TEST_F(FrameDriverTest, FirstLayoutPreinitialisesThenInitialisesAfterTheFramebuffer) {
    EXPECT_EQ(DRI_FRAME_DRIVER_READY, DRI_FrameDriverLayout(&driver_));
    EXPECT_EQ((Calls{"Preinitialize", "FramebufferComplete", "InitWindowAndGraphics",
                     "SetPlatformSuppliesDelta"}),
              Take());
    // A later layout (a new size) neither pre-initialises nor initialises again.
    EXPECT_EQ(DRI_FRAME_DRIVER_READY, DRI_FrameDriverLayout(&driver_));
    EXPECT_EQ((Calls{"FramebufferComplete", "SetPlatformSuppliesDelta"}), Take());
    EXPECT_TRUE(driver_.initialized);
}

TEST_F(FrameDriverTest, FailedStagesStopTheStartUpAndAreNotRetried) {
    struct Case {
        const char* name;
        bool preinitialize, framebuffer, init;
        dr_frame_driver_status_t first;
        Calls first_calls;
        Calls second_calls;  // a second layout with every answer now true
        dr_frame_driver_status_t second;
    } cases[] = {
        {"pre-initialisation fails", false, true, true, DRI_FRAME_DRIVER_PREINIT_FAILED,
         {"Preinitialize"}, {}, DRI_FRAME_DRIVER_PREINIT_FAILED},
        {"window and graphics fail", true, true, false, DRI_FRAME_DRIVER_INIT_FAILED,
         {"Preinitialize", "FramebufferComplete", "InitWindowAndGraphics"}, {},
         DRI_FRAME_DRIVER_INIT_FAILED},
        // An incomplete framebuffer only waits: the next complete one initialises.
        {"framebuffer incomplete", true, false, true, DRI_FRAME_DRIVER_FRAMEBUFFER_INCOMPLETE,
         {"Preinitialize", "FramebufferComplete"},
         {"FramebufferComplete", "InitWindowAndGraphics", "SetPlatformSuppliesDelta"},
         DRI_FRAME_DRIVER_READY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        engine_.preinitialize_answer = c.preinitialize;
        engine_.framebuffer_complete = c.framebuffer;
        engine_.init_answer = c.init;
        EXPECT_EQ(c.first, DRI_FrameDriverLayout(&driver_));
        EXPECT_EQ(c.first_calls, Take());
        EXPECT_FALSE(driver_.initialized);

        engine_.preinitialize_answer = engine_.framebuffer_complete = engine_.init_answer = true;
        EXPECT_EQ(c.second, DRI_FrameDriverLayout(&driver_));
        EXPECT_EQ(c.second_calls, Take());
        EXPECT_EQ(c.second == DRI_FRAME_DRIVER_READY, driver_.initialized);
    }
}

// ---- Frames ----

TEST_F(FrameDriverTest, RefreshRunsOneFrameUnderCoreImp) {
    Start();
    EXPECT_EQ(DRI_FRAME_DRAWN, DRI_FrameDriverRefresh(&driver_, 0.5, 1.0 / 60));
    EXPECT_EQ((Calls{"Delta(0.5000)", "Lock(9)", "MakeCurrent", "RunFrame", "MainFrame", "Present",
                     "Unlock(9)"}),
              Take());
}

TEST_F(FrameDriverTest, DeltaIsTheTimeSinceThePreviousRefresh) {
    Start();
    // The first refresh carries the whole time since the timestamp origin.
    const double timestamps[] = {0.25, 0.5, 0.5, 2.0};
    const char* expected[] = {"Delta(0.2500)", "Delta(0.2500)", "Delta(0.0000)", "Delta(1.5000)"};
    for (int i = 0; i < 4; i++) {
        DRI_FrameDriverRefresh(&driver_, timestamps[i], 0.0);
        EXPECT_EQ(expected[i], Take().front()) << i;
    }
}

TEST_F(FrameDriverTest, RefreshRateIsTheNearestWholeNumberOfRefreshesPerSecond) {
    struct Case {
        double duration;
        int rate;
    } cases[] = {
        {1.0 / 60, 60}, {1.0 / 59.94, 60}, {1.0 / 144, 144}, {0.3, 3},  {0.4, 3},
        {1.0, 1},       {2.0, 1},          {3.0, 0},         {0.0, 0},  {-0.016, 0},
        {NAN, 0},       {1e-12, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(c.rate, DRI_RefreshRateFromDuration(c.duration));
    }
    Start();
    DRI_FrameDriverRefresh(&driver_, 1.0, 1.0 / 60);
    EXPECT_EQ(60, driver_.refresh_rate);
}

TEST_F(FrameDriverTest, ShutdownDuringAFrameStopsAfterPresentingIt) {
    Start();
    engine_.signal_in_main_frame = 3;
    EXPECT_EQ(DRI_FRAME_DRAWN, DRI_FrameDriverRefresh(&driver_, 1, 0));
    EXPECT_EQ(DRI_FRAME_DRAWN, DRI_FrameDriverRefresh(&driver_, 2, 0));
    Take();
    EXPECT_EQ(DRI_FRAME_LAST, DRI_FrameDriverRefresh(&driver_, 3, 0));
    EXPECT_EQ((Calls{"Delta(1.0000)", "Lock(9)", "MakeCurrent", "RunFrame", "MainFrame", "Present",
                     "Unlock(9)"}),
              Take());
    // Afterwards the lock is still taken and released, but no frame runs or is presented.
    EXPECT_EQ(DRI_FRAME_STOPPED, DRI_FrameDriverRefresh(&driver_, 4, 0));
    EXPECT_EQ((Calls{"Delta(1.0000)", "Lock(9)", "Unlock(9)"}), Take());
    EXPECT_EQ(3, engine_.main_frames);
}

TEST_F(FrameDriverTest, EngineFrameDependsOnShutdownRunningAndActive) {
    struct Case {
        const char* name;
        bool shutdown_before, running, active;
        int signal_in_frame;
        bool result;
        Calls calls;
    } cases[] = {
        {"ordinary frame", false, true, true, 0, true, {"MainFrame"}},
        {"inactive: the next delta is zero", false, true, false, 0, true,
         {"ResetDeltaOnce", "MainFrame"}},
        {"not running yet: ready later", false, false, true, 0, true, {}},
        {"shut down: no frame", true, true, true, 0, false, {}},
        {"shut down before running", true, false, true, 0, false, {}},
        {"shutdown signalled in the frame", false, true, true, 1, false, {"MainFrame"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        engine_.shutdown = c.shutdown_before;
        engine_.running = c.running;
        engine_.signal_in_main_frame = c.signal_in_frame;
        EXPECT_EQ(c.result, DRI_RunEngineFrame(&kFakeOps, c.active));
        EXPECT_EQ(c.calls, Take());
    }
}

// ---- Focus and suspension ----

TEST_F(FrameDriverTest, FocusChangesGiveFocusEventsAndTheActiveFlag) {
    struct Case {
        const char* name;
        bool program_loaded, shutdown, gained;
        Calls calls;
    } cases[] = {
        {"focus lost", true, false, false, {"Focus(1)"}},
        {"focus gained", true, false, true, {"Focus(0)"}},
        {"lost after shutdown: no event", true, true, false, {}},
        {"lost before the program exists: no event", false, false, false, {}},
        {"gained before the program exists", false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        engine_.program_loaded = c.program_loaded;
        engine_.shutdown = c.shutdown;
        driver_.application_active = !c.gained;
        DRI_FrameDriverFocus(&driver_, c.gained);
        EXPECT_EQ(c.calls, Take());
        EXPECT_EQ(c.gained, driver_.application_active);
    }
}

TEST_F(FrameDriverTest, InactiveApplicationDrawsNothingUntilFocusReturns) {
    Start();
    DRI_FrameDriverFocus(&driver_, false);
    Take();
    EXPECT_EQ(DRI_FRAME_IDLE, DRI_FrameDriverRefresh(&driver_, 1, 0));
    EXPECT_EQ(Calls{}, Take());
    DRI_FrameDriverFocus(&driver_, true);
    EXPECT_EQ(DRI_FRAME_DRAWN, DRI_FrameDriverRefresh(&driver_, 2, 0));
    EXPECT_EQ(1, engine_.main_frames);
}

// Minimising queues "SUSPENDED" and runs one more frame (with a zero delta) so the program
// receives it before the application goes idle.
TEST_F(FrameDriverTest, SuspendDeliversOneMoreFrameThenIdles) {
    Start();
    DRI_FrameDriverSuspend(&driver_);
    EXPECT_EQ(Calls{"Post(SUSPENDED)"}, Take());
    EXPECT_FALSE(driver_.application_active);

    EXPECT_EQ(DRI_FRAME_DRAWN, DRI_FrameDriverRefresh(&driver_, 1, 0));
    EXPECT_EQ((Calls{"Delta(1.0000)", "Lock(9)", "MakeCurrent", "RunFrame", "ResetDeltaOnce",
                     "MainFrame", "Present", "Unlock(9)"}),
              Take());
    EXPECT_EQ(DRI_FRAME_IDLE, DRI_FrameDriverRefresh(&driver_, 2, 0));
    EXPECT_EQ(DRI_FRAME_IDLE, DRI_FrameDriverRefresh(&driver_, 3, 0));
    EXPECT_EQ(1, engine_.main_frames);

    DRI_FrameDriverResume(&driver_);
    EXPECT_EQ(DRI_FRAME_DRAWN, DRI_FrameDriverRefresh(&driver_, 4, 0));
    EXPECT_EQ(2, engine_.main_frames);
}

// A focus loss that comes before the minimise (as window systems send them) still leaves
// the suspend frame to run.
TEST_F(FrameDriverTest, SuspendFrameRunsAfterAnEarlierFocusLoss) {
    Start();
    DRI_FrameDriverFocus(&driver_, false);
    DRI_FrameDriverSuspend(&driver_);
    EXPECT_EQ(DRI_FRAME_DRAWN, DRI_FrameDriverRefresh(&driver_, 1, 0));
    EXPECT_EQ(DRI_FRAME_IDLE, DRI_FrameDriverRefresh(&driver_, 2, 0));
    EXPECT_EQ(1, engine_.main_frames);
}

TEST_F(FrameDriverTest, SuspendBeforeTheProgramExistsPostsNothing) {
    engine_.program_loaded = false;
    DRI_FrameDriverSuspend(&driver_);
    EXPECT_EQ(Calls{}, Take());
    EXPECT_FALSE(driver_.suspend_frame_pending);
    EXPECT_FALSE(driver_.application_active);
}

// ---- Termination ----

TEST_F(FrameDriverTest, TerminationSignalsWaitsForTheFrameThenShutsDownOnce) {
    struct Case {
        const char* name;
        bool services_exist;
        Calls calls;
    } cases[] = {
        {"engine started", true, {"SignalShutdown", "Lock(9)", "Unlock(9)", "Shutdown"}},
        {"no services table", false, {"Lock(9)", "Unlock(9)", "Shutdown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        engine_.services_exist = c.services_exist;
        DRI_FrameDriverTerminate(&driver_);
        EXPECT_EQ(c.calls, Take());
        DRI_FrameDriverTerminate(&driver_);
        EXPECT_EQ(Calls{}, Take());
    }
}

TEST_F(FrameDriverTest, NoFrameRunsAfterTermination) {
    Start();
    DRI_FrameDriverTerminate(&driver_);
    Take();
    EXPECT_EQ(DRI_FRAME_STOPPED, DRI_FrameDriverRefresh(&driver_, 1, 0));
    EXPECT_EQ(0, engine_.main_frames);
}

}  // namespace
