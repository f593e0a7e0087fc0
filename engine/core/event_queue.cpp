// The engine event queue and the release of event payloads.
#include "engine/core/event_queue.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/array.h"
#include "engine/core/engine_state.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"

namespace {

// Events posted since the last pump; guarded by core mutex RESOURCE_QUEUE.
Array<dr_event_t> event_queue;
// The events of the pump running now; main thread only.
Array<dr_event_t> delivery;
// Set once at start-up on the main thread.
dr_input_filter_t input_filter = nullptr;

// Frees a heap text or block and forgets it.
template <typename T>
void FreeAndClear(T*& pointer) {
    free(pointer);
    pointer = nullptr;
}

}  // namespace

void DR_InitEvent(dr_event_t* event, int type) {
    if (!event) return;
    memset(event, 0, sizeof *event);
    event->type = type;
}

void DR_PostEvent(const dr_event_t* event) { DRI_PostEvent(event); }

void DRI_PostEvent(const dr_event_t* event) {
    if (!event) return;
    DRI_LockCoreMutex(DRI_CORE_MUTEX_RESOURCE_QUEUE);
    event_queue.Add(*event);
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_RESOURCE_QUEUE);
}

void DRI_SetInputFilter(dr_input_filter_t filter) { input_filter = filter; }

int DRI_FilterEvent(dr_event_t* event) {
    if (!event) return 0;
    if (input_filter) return input_filter(event);
    if (!DRI_Engine.running || !DRI_Program || !DRI_Program->HandleEvent) return 0;
    dr_event_t copy = *event;
    return DRI_Program->HandleEvent(&copy);
}

void DRI_PumpEvents() {
    // Only the copy happens under the mutex, so HandleEvent may post without deadlock.
    DRI_LockCoreMutex(DRI_CORE_MUTEX_RESOURCE_QUEUE);
    delivery.Assign(event_queue);
    event_queue.Clear();
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_RESOURCE_QUEUE);

    for (int i = 0; i < delivery.Count(); i++) {
        DRI_FilterEvent(&delivery[i]);
        DRI_ReleaseEventPayload(&delivery[i]);
    }
    delivery.Clear();
}

void DRI_ReleaseEventPayload(dr_event_t* event) {
    if (!event) return;
    switch (event->type) {
        case DR_EVENT_BLOCK_18:
        case DR_EVENT_BLOCK_20:
        case DR_EVENT_BLOCK_44:
            FreeAndClear(event->block.block);
            break;
        case DR_EVENT_FILE_DROPPED:
            FreeAndClear(event->file_dropped.path);
            break;
        case DR_EVENT_LEADERBOARD_SCORES: {
            dr_leaderboard_scores_event_t& e = event->leaderboard_scores;
            FreeAndClear(e.scores);
            FreeAndClear(e.category);
            FreeAndClear(e.error);
            break;
        }
        case DR_EVENT_SHARE_RESULT: {
            dr_share_result_event_t& e = event->share_result;
            FreeAndClear(e.block);
            FreeAndClear(e.result);
            FreeAndClear(e.request_id);
            break;
        }
        case DR_EVENT_SOCIAL_LOGIN: {
            dr_social_login_event_t& e = event->social_login;
            if (e.user) {
                FreeAndClear(e.user->name);
                FreeAndClear(e.user->id);
                FreeAndClear(e.user);
            }
            FreeAndClear(e.block);
            break;
        }
        case DR_EVENT_SOCIAL_FRIENDS: {
            dr_social_friends_event_t& e = event->social_friends;
            if (e.friends) {
                for (int32_t i = 0; i < e.count; i++) {
                    FreeAndClear(e.friends[i].name);
                    FreeAndClear(e.friends[i].id);
                }
                FreeAndClear(e.friends);
            }
            e.count = 0;
            break;
        }
        default:
            break;
    }
}
