// The frame driver: the shell's plain logic between the window system and the engine
// (two-stage start-up, one engine frame per refresh, focus, suspension, termination).
#pragma once

// The engine operations the driver calls. engine_frame_ops.h binds them to the engine;
// tests bind recording fakes.
struct dr_frame_driver_ops_t {
    bool (*Preinitialize)(void* platform_handle);
    bool (*InitWindowAndGraphics)();
    bool (*RunFrame)();  // one engine frame (DRI_PlatformRunFrame); false once shutting down
    void (*MainFrame)();
    void (*Shutdown)();
    void (*SignalShutdown)();
    bool (*IsShutdownSignalled)();
    bool (*ServicesExist)();   // the services table exists
    bool (*ProgramLoaded)();   // the services table and the program descriptor exist
    bool (*IsRunning)();       // window and graphics initialisation has finished
    void (*LockCoreMutex)(int index);
    void (*UnlockCoreMutex)(int index);
    void (*SetPlatformSuppliesDelta)();
    void (*SetFrameTimeDelta)(float seconds);
    void (*SetResetDeltaOnce)();
    // Gives the program a focus event (type 10) with its inactive flag: at once, or queued
    // for the next frame while the program's Init has not run.
    void (*DeliverFocusEvent)(bool inactive);
    // Queues the notification event (type 63) "SUSPENDED".
    void (*PostSuspendedEvent)();
};

// The surface operations of the window system.
struct dr_frame_surface_t {
    bool (*FramebufferComplete)(void* user);  // the default framebuffer can be drawn to
    void (*MakeCurrent)(void* user);
    void (*Present)(void* user);              // shows the finished frame
    void* user;
};

// Where the start-up stands.
enum dr_frame_driver_status_t {
    DRI_FRAME_DRIVER_STARTING = 0,          // no complete layout yet
    DRI_FRAME_DRIVER_READY = 1,             // initialised; frames run
    DRI_FRAME_DRIVER_PREINIT_FAILED = 2,    // pre-initialisation answered false
    DRI_FRAME_DRIVER_FRAMEBUFFER_INCOMPLETE = 3,
    DRI_FRAME_DRIVER_INIT_FAILED = 4,       // window and graphics initialisation answered false
};

// What one refresh did.
enum dr_frame_result_t {
    DRI_FRAME_IDLE = 0,     // the application is not active: no frame
    DRI_FRAME_DRAWN = 1,    // a frame ran and was presented
    DRI_FRAME_LAST = 2,     // a frame ran and was presented; the engine is now shutting down
    DRI_FRAME_STOPPED = 3,  // the engine was already shutting down: no frame
};

// The core mutex that guards the platform's frame.
enum { DRI_FRAME_DRIVER_CORE_IMP = 9 };

struct dr_frame_driver_t {
    const dr_frame_driver_ops_t* engine;
    dr_frame_surface_t surface;
    bool preinitialized;          // pre-initialisation ran (whatever it answered)
    bool preinitialize_ok;
    bool initialized;             // window and graphics initialisation succeeded
    bool initialize_failed;       // it answered false; it is never tried again
    bool application_active;      // frames run only while set (or for a pending suspend frame)
    bool suspend_frame_pending;   // one more frame delivers "SUSPENDED" before going idle
    bool terminated;              // the termination sequence ran
    double last_timestamp;        // seconds, of the previous refresh
    int refresh_rate;             // refreshes per second, 0 when unknown
};

// Clears the driver and binds it; the application starts active.
void DRI_InitFrameDriver(dr_frame_driver_t* driver, const dr_frame_driver_ops_t* engine,
                         const dr_frame_surface_t* surface);

// One layout of the window's framebuffer: pre-initialisation the first time (before the
// framebuffer is looked at), then, with a complete framebuffer, window and graphics
// initialisation once, then the platform-supplies-delta flag. A failed stage is not
// retried: later layouts answer the same failure.
dr_frame_driver_status_t DRI_FrameDriverLayout(dr_frame_driver_t* driver);

// One display refresh at timestamp (seconds, rising) with the refresh period duration
// (seconds, 0 when unknown): the refresh rate, the frame delta since the previous
// refresh, then under the core mutex CORE_IMP the current surface, one engine frame and
// the presentation. Only after a READY layout.
dr_frame_result_t DRI_FrameDriverRefresh(dr_frame_driver_t* driver, double timestamp, double duration);

// The window gained or lost the input focus.
void DRI_FrameDriverFocus(dr_frame_driver_t* driver, bool gained);
// The window was minimised: "SUSPENDED" is queued, one more frame delivers it, then the
// driver idles until DRI_FrameDriverResume.
void DRI_FrameDriverSuspend(dr_frame_driver_t* driver);
void DRI_FrameDriverResume(dr_frame_driver_t* driver);

// The termination sequence, once: signal shutdown (when the services table exists), take
// and release CORE_IMP so that a frame in progress ends, then shut the engine down.
void DRI_FrameDriverTerminate(dr_frame_driver_t* driver);

// The engine side of one frame: false without a frame once shutdown is signalled; true
// without a frame before the engine runs; otherwise (with the next delta zeroed when the
// application is not active) the main frame, then false when shutdown was signalled
// meanwhile.
bool DRI_RunEngineFrame(const dr_frame_driver_ops_t* engine, bool application_active);

// Refreshes per second for a refresh period: the nearest whole number to 1 / duration,
// 0 when the duration is not above 0.
int DRI_RefreshRateFromDuration(double duration);
