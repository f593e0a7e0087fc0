// The engine's clocks: milliseconds and nanoseconds since start-up, seconds
// since the epoch, and the local date and time packed into 64-bit words.
#pragma once

#include <cstdint>

// Packed local date and time.
// date: year bits 0-15, month 1-12 bits 16-23, day of the month bits 24-31,
//       hour bits 32-39, minute bits 40-47, second bits 48-55.
// day_info: day of the week (0 = Sunday) bits 0-31, day of the year
//           (0 = January 1st) bits 32-63.
struct dr_date_time_t {
    uint64_t date;
    uint64_t day_info;
};

// Milliseconds since start-up (DRI_InitClocks), from the wall clock; never
// runs backwards: when the wall clock is set back it stands still until the
// wall clock passes its last value again. Wraps after 2^32 ms.
uint32_t DR_GetTime();

// Nanoseconds of the steady clock since start-up.
int64_t DR_GetTimeNanoseconds();

// Seconds since the epoch, as the system's time().
int64_t DR_GetTimeSecondsElapsedSinceEpoch();

// The current local date and time, both words.
dr_date_time_t DR_GetLocalDateTime();

// The date word of the local time at seconds_since_epoch; 0 when the time
// cannot be converted.
uint64_t DR_ConvertTimeToLocalDateTime(int64_t seconds_since_epoch);

// Both words of the local time at seconds_since_epoch; all zero when the time
// cannot be converted.
dr_date_time_t DRI_LocalDateTimeFromSeconds(int64_t seconds_since_epoch);

// Start-up step: takes the first wall-clock reading when none was taken yet,
// and makes DR_GetTime and DR_GetTimeNanoseconds count from now.
void DRI_InitClocks();

// Replaces the wall-clock source (seconds, double) used by DR_GetTime, and
// forgets the last reading of the previous source. Null restores the system
// clock. For tests.
void DRI_SetWallClockForTesting(double (*source)());
