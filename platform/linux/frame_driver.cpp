// The frame driver's plain logic; every engine and window-system call goes through the
// driver's operation tables.
#include "platform/linux/frame_driver.h"

#include <limits.h>
#include <math.h>

void DRI_InitFrameDriver(dr_frame_driver_t* driver, const dr_frame_driver_ops_t* engine,
                         const dr_frame_surface_t* surface) {
    *driver = dr_frame_driver_t();
    driver->engine = engine;
    if (surface) driver->surface = *surface;
    driver->application_active = true;
}

dr_frame_driver_status_t DRI_FrameDriverLayout(dr_frame_driver_t* driver) {
    const dr_frame_driver_ops_t* engine = driver->engine;
    if (!driver->preinitialized) {
        driver->preinitialized = true;
        driver->preinitialize_ok = engine->Preinitialize(nullptr);
    }
    if (!driver->preinitialize_ok) return DRI_FRAME_DRIVER_PREINIT_FAILED;
    if (driver->initialize_failed) return DRI_FRAME_DRIVER_INIT_FAILED;

    if (driver->surface.FramebufferComplete && !driver->surface.FramebufferComplete(driver->surface.user))
        return DRI_FRAME_DRIVER_FRAMEBUFFER_INCOMPLETE;

    if (!driver->initialized) {
        if (!engine->InitWindowAndGraphics()) {
            driver->initialize_failed = true;
            return DRI_FRAME_DRIVER_INIT_FAILED;
        }
        driver->initialized = true;
    }
    engine->SetPlatformSuppliesDelta();
    return DRI_FRAME_DRIVER_READY;
}

int DRI_RefreshRateFromDuration(double duration) {
    if (!(duration > 0.0)) return 0;  // also NaN
    double rate = floor(1.0 / duration + 0.5);
    return rate >= (double)INT_MAX ? INT_MAX : (int)rate;
}

dr_frame_result_t DRI_FrameDriverRefresh(dr_frame_driver_t* driver, double timestamp, double duration) {
    const dr_frame_driver_ops_t* engine = driver->engine;
    if (!driver->application_active && !driver->suspend_frame_pending) return DRI_FRAME_IDLE;

    driver->refresh_rate = DRI_RefreshRateFromDuration(duration);
    engine->SetFrameTimeDelta((float)(timestamp - driver->last_timestamp));
    driver->last_timestamp = timestamp;

    // Once shutdown is signalled no frame runs and nothing new is presented; the lock is
    // still taken so that the order against a frame in progress stays the same.
    bool stopped_before = engine->IsShutdownSignalled();
    bool running = false;
    engine->LockCoreMutex(DRI_FRAME_DRIVER_CORE_IMP);
    if (!stopped_before) {
        if (driver->surface.MakeCurrent) driver->surface.MakeCurrent(driver->surface.user);
        running = engine->RunFrame();
        if (driver->surface.Present) driver->surface.Present(driver->surface.user);
    }
    engine->UnlockCoreMutex(DRI_FRAME_DRIVER_CORE_IMP);

    driver->suspend_frame_pending = false;
    if (stopped_before) return DRI_FRAME_STOPPED;
    return running ? DRI_FRAME_DRAWN : DRI_FRAME_LAST;
}

void DRI_FrameDriverFocus(dr_frame_driver_t* driver, bool gained) {
    const dr_frame_driver_ops_t* engine = driver->engine;
    if (engine->ProgramLoaded() && !engine->IsShutdownSignalled()) engine->DeliverFocusEvent(!gained);
    driver->application_active = gained;
}

void DRI_FrameDriverSuspend(dr_frame_driver_t* driver) {
    const dr_frame_driver_ops_t* engine = driver->engine;
    if (engine->ProgramLoaded()) {
        engine->PostSuspendedEvent();
        driver->suspend_frame_pending = true;
    }
    driver->application_active = false;
}

void DRI_FrameDriverResume(dr_frame_driver_t* driver) { driver->application_active = true; }

void DRI_FrameDriverTerminate(dr_frame_driver_t* driver) {
    if (driver->terminated) return;
    driver->terminated = true;
    const dr_frame_driver_ops_t* engine = driver->engine;
    if (engine->ServicesExist()) engine->SignalShutdown();
    engine->LockCoreMutex(DRI_FRAME_DRIVER_CORE_IMP);
    engine->UnlockCoreMutex(DRI_FRAME_DRIVER_CORE_IMP);
    engine->Shutdown();
}

bool DRI_RunEngineFrame(const dr_frame_driver_ops_t* engine, bool application_active) {
    if (engine->IsShutdownSignalled()) return false;
    if (!engine->IsRunning()) return true;
    if (!application_active) engine->SetResetDeltaOnce();
    engine->MainFrame();
    return !engine->IsShutdownSignalled();
}
