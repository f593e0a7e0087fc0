// The engine's clocks: milliseconds and nanoseconds since start-up, seconds
// since the epoch, and the local date and time packed into 64-bit words.
#include "engine/core/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace {

double SystemWallClock() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::atomic<double (*)()> g_wall_clock{SystemWallClock};
// The last reading DR_GetTime used; 0 before the first one.
std::atomic<double> g_last_reading{0.0};
std::atomic<uint32_t> g_startup_offset_ms{0};
std::atomic<int64_t> g_nanosecond_base{0};

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first reading ever; taken once, safely against concurrent first calls.
double StartReading() {
    static const double start = g_wall_clock.load()();
    return start;
}

// A wall-clock reading that never falls below the last one returned.
double MonotonicReading() {
    double reading = g_wall_clock.load()();
    double last = g_last_reading.load(std::memory_order_relaxed);
    double value;
    do {
        value = reading;
        if (value < last && last > 0.0) value = last;
    } while (!g_last_reading.compare_exchange_weak(last, value, std::memory_order_relaxed));
    return value;
}

// Milliseconds between the start reading and a new reading, in 32 bits.
uint32_t MillisecondsSinceStart() {
    double start = StartReading();
    double reading = MonotonicReading();
    return static_cast<uint32_t>(static_cast<int64_t>((reading - start) * 1000.0));
}

}  // namespace

uint32_t DR_GetTime() {
    return MillisecondsSinceStart() - g_startup_offset_ms.load(std::memory_order_relaxed);
}

int64_t DR_GetTimeNanoseconds() {
    return SteadyNanoseconds() - g_nanosecond_base.load(std::memory_order_relaxed);
}

int64_t DR_GetTimeSecondsElapsedSinceEpoch() {
    return static_cast<int64_t>(time(nullptr));
}

dr_date_time_t DRI_LocalDateTimeFromSeconds(int64_t seconds_since_epoch) {
    dr_date_time_t packed = {0, 0};
    time_t when = static_cast<time_t>(seconds_since_epoch);
    tm local;
    if (!localtime_r(&when, &local)) return packed;
    // Each field is masked to its width so that none spills into the next.
    packed.date = (static_cast<uint64_t>(static_cast<int64_t>(local.tm_year) + 1900) & 0xFFFF) |
                  ((static_cast<uint64_t>(local.tm_mon + 1) & 0xFF) << 16) |
                  ((static_cast<uint64_t>(local.tm_mday) & 0xFF) << 24) |
                  ((static_cast<uint64_t>(local.tm_hour) & 0xFF) << 32) |
                  ((static_cast<uint64_t>(local.tm_min) & 0xFF) << 40) |
                  ((static_cast<uint64_t>(local.tm_sec) & 0xFF) << 48);
    packed.day_info = (static_cast<uint64_t>(local.tm_wday) & 0xFFFFFFFF) |
                      (static_cast<uint64_t>(local.tm_yday) << 32);
    return packed;
}

dr_date_time_t DR_GetLocalDateTime() {
    return DRI_LocalDateTimeFromSeconds(static_cast<int64_t>(time(nullptr)));
}

uint64_t DR_ConvertTimeToLocalDateTime(int64_t seconds_since_epoch) {
    return DRI_LocalDateTimeFromSeconds(seconds_since_epoch).date;
}

void DRI_InitClocks() {
    g_startup_offset_ms.store(MillisecondsSinceStart(), std::memory_order_relaxed);
    g_nanosecond_base.store(SteadyNanoseconds(), std::memory_order_relaxed);
}

void DRI_SetWallClockForTesting(double (*source)()) {
    g_wall_clock.store(source ? source : SystemWallClock);
    g_last_reading.store(0.0);
}
