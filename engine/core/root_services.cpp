// The root services of the services table that no other module owns.
#include "engine/core/root_services.h"

#include <cstdlib>

#include "engine/core/clock.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"

// The services table every engine and program module calls through; start-up points it at
// the filled table.
dr_api_t* dr = nullptr;

namespace {

// Larger requests are refused rather than cut to a smaller size.
constexpr size_t kMaxAllocationSize = size_t(4) << 30;

// Pointer 0's position is kept as two keys of the float table.
constexpr int kMouseXKey = 504;
constexpr int kMouseYKey = 505;

// Keys up to this number lose their pressed-since-last-read bit when read.
constexpr int kLastLatchedKey = 255;
constexpr int kPressedSinceLastRead = 2;

bool IsValidKey(int key) { return key >= 1 && key < DR_KEY_STATE_COUNT; }

}  // namespace

void* DR_Alloc(size_t size) {
    void* memory = size <= kMaxAllocationSize ? malloc(size) : nullptr;
    if (!memory && size != 0) {
        DR_Log(2, "Failed to allocate %zu bytes of memory.", size);
    }
    return memory;
}

void DR_Free(void* memory) { free(memory); }

void DR_ReleaseStringList(dr_string_list_t* list) {
    if (!list) return;
    if (list->items) {
        for (int i = 0; i < list->count; i++) free(list->items[i]);
        delete[] list->items;
    }
    delete list;
}

// A key's state is one word that any thread may read or set through these calls (the
// memory estimate is refreshed on the main thread and on the "Loader" thread), so each is
// read and written whole.
int DR_GetKeyStatei(int key) {
    if (!IsValidKey(key)) return 0;
    int32_t* state = &DRI_Engine.key_states[key];
    if (key <= kLastLatchedKey) return __atomic_fetch_and(state, ~kPressedSinceLastRead, __ATOMIC_RELAXED);
    return __atomic_load_n(state, __ATOMIC_RELAXED);
}

float DR_GetKeyStatef(int key) {
    if (!IsValidKey(key)) return 0.0f;
    return DRI_Engine.key_values[key];
}

void DR_SetKeyStatei(int key, int value) {
    if (IsValidKey(key)) __atomic_store_n(&DRI_Engine.key_states[key], static_cast<int32_t>(value), __ATOMIC_RELAXED);
}

void DR_SetKeyStatef(int key, float value) {
    if (IsValidKey(key)) DRI_Engine.key_values[key] = value;
}

dr_vector2_t DR_GetMousePosition(int pointer_index) {
    if (pointer_index != 0) return dr_vector2_t{0.0f, 0.0f};
    return dr_vector2_t{DR_GetKeyStatef(kMouseXKey), DR_GetKeyStatef(kMouseYKey)};
}

bool DR_IsDeveloperModeEnabled() { return DRI_Engine.developer_mode; }

void DR_SignalShutdown() {
    if (!DRI_Engine.shutdown_signalled.exchange(true)) {
        const uint64_t date = DR_GetLocalDateTime().date;
        DR_Log(3, "Signalling shutdown at %d-%d-%d %.2d:%.2d.%2d", static_cast<int>(date & 0xFFFF),
               static_cast<int>((date >> 16) & 0xFF), static_cast<int>((date >> 24) & 0xFF),
               static_cast<int>((date >> 32) & 0xFF), static_cast<int>((date >> 40) & 0xFF),
               static_cast<int>((date >> 48) & 0xFF));
    }
    // Release: threads that poll the flag (the "Loader" thread) read it with acquire.
    if (DRI_Program) __atomic_store_n(&DRI_Program->parameters.quit, static_cast<uint8_t>(1), __ATOMIC_RELEASE);
}

bool DR_IsShutdownSignalled() { return DRI_Engine.shutdown_signalled.load(); }

void DR_PlatformNoOperationB() {}

const char* DR_GetPlatformInfoText() { return DRI_SystemInfoText.c_str(); }
