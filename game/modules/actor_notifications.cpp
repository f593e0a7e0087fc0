// The floating texts over actors: queuing (merging a repeat of the newest text), the per-actor
// countdown, and the drawing above each actor's projected position.
#include "game/modules/actor_notifications.h"

#include <string.h>

#include <algorithm>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/modules/gloomkin_game.h"

namespace {

const float kSecondsPerByte = 0.07f;
const float kFadeSeconds = 0.3f;
const float kStartHeight = 100.0f;  // pixels above the actor
const float kRise = 10.0f;          // further pixels over the text's life

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void SetAlpha(dr_graphics_api_t* g, float alpha) {
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&alpha);
}

void SetColour(dr_graphics_api_t* g, float r, float gr, float b) {
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&r, &gr, &b);
}

void SetTextScale(dr_graphics_api_t* g, float scale) {
    const float angle = 0.0f;
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&scale, &scale, &angle);
}

void SetTextAlign(dr_graphics_api_t* g, int flags) {
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&flags);
}

void SetTextWrap(dr_graphics_api_t* g, float width) {
    if (g->DR_Graphics_SetTextWrapWidth) g->DR_Graphics_SetTextWrapWidth(&width);
}

bool SameText(const String& a, const char* b, int length) {
    return a.Length() == length && memcmp(a.c_str(), b, static_cast<size_t>(length)) == 0;
}

// The actor of a queue while its handle is valid; null once it is gone.
SOActor* LiveActor(const StageObjectHandle& handle) { return handle.serial != 0 ? GetActor(handle) : nullptr; }

// One queue's frame; false when its actor is gone (the queue is then dropped).
bool UpdateQueue(ActorNotificationManager::ActorQueue* queue, float dt) {
    if (queue->notifications.Count() == 0) return LiveActor(queue->actor) != nullptr;
    if (!LiveActor(queue->actor)) {
        queue->notifications.Clear();
        queue->elapsed = 0.0f;
        queue->showing = false;
        return false;
    }
    if (queue->showing) {
        queue->elapsed += dt;
        if (queue->elapsed > queue->notifications[0].duration) {
            queue->notifications.RemoveAt(0);
            queue->showing = false;
        }
    } else {
        queue->elapsed = 0.0f;
        queue->showing = true;
    }
    return true;
}

// The frame's text size: the UI fill scale grown with the user's UI scale modifier.
float TextSize() {
    const ScreenManager& screens = ScreenManager::Instance();
    return screens.ui_scale * (screens.ui_scale_modifier * 0.3f + 1.2f) * 0.5f;
}

}  // namespace

ActorNotificationManager::~ActorNotificationManager() {
    for (ActorQueue* queue : queues) delete queue;
    queues.Clear();
}

ActorNotificationManager::ActorQueue* ActorNotificationManager::FindQueue(const SOActor* actor) const {
    for (ActorQueue* queue : queues) {
        if (actor && LiveActor(queue->actor) == actor) return queue;
    }
    return nullptr;
}

ActorNotificationManager::Notification* ActorNotificationManager::PopNotification(SOActor* actor, const char* text,
                                                                                  float red, float green, float blue,
                                                                                  float alpha) {
    if (!actor || !text || !text[0]) return nullptr;
    ActorQueue* queue = FindQueue(actor);
    if (!queue) {
        queue = new ActorQueue;
        queue->actor.Set(actor);
        queues.Add(queue);
    }
    const int length = static_cast<int>(strlen(text));
    Array<Notification>& list = queue->notifications;
    Notification* record = nullptr;
    if (list.Count() > 0 && SameText(list[list.Count() - 1].text, text, length)) {
        record = &list[list.Count() - 1];
    } else {
        Notification added;
        added.font = font;
        added.text = text;
        added.duration = static_cast<float>(length) * kSecondsPerByte + 1.0f;
        list.Add(added);
        record = &list[list.Count() - 1];
    }
    record->colour[0] = red;
    record->colour[1] = green;
    record->colour[2] = blue;
    record->colour[3] = alpha;
    return record;
}

void ActorNotificationManager::Update(float dt) {
    for (int i = 0; i < queues.Count();) {
        if (UpdateQueue(queues[i], dt)) {
            i++;
            continue;
        }
        // A gone actor's queue is dropped rather than kept for the rest of the program, so the
        // list does not grow with every actor that ever had a text.
        delete queues[i];
        queues.RemoveAt(i);
    }
}

float ActorNotificationManager::GetFade(float t, float d) {
    float a = 1.0f;
    if (t < kFadeSeconds) {
        a = t / kFadeSeconds;
    } else if (d - t < kFadeSeconds) {
        a = (d - t) / kFadeSeconds;
    }
    return std::min(a, 1.0f);
}

void ActorNotificationManager::Draw(Stage* stage) {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    if (!stage) stage = Stage::GetActive();
    SetTextScale(g, 1.0f);
    SetTextAlign(g, 0);
    SetAlpha(g, 1.0f);
    SetColour(g, 1.0f, 1.0f, 1.0f);
    if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(DR_BLEND_NORMAL);
    const float s = TextSize();
    SetTextScale(g, s);
    SetTextAlign(g, DR_ALIGN_CENTER);
    SetTextWrap(g, std::min(std::max(400.0f * s, 400.0f), 600.0f));
    // The renderer keeps no line width between calls: there is none to reset.
    for (ActorQueue* queue : queues) {
        if (queue->notifications.Count() == 0) continue;
        const Notification& first = queue->notifications[0];
        const float t = queue->elapsed, d = first.duration;
        const float a = GetFade(t, d);
        if (a <= 0.0f) continue;
        SetAlpha(g, a);
        SetColour(g, first.colour[0], first.colour[1], first.colour[2]);
        SOActor* actor = LiveActor(queue->actor);
        if (!actor || !stage || !g->DR_Graphics_DrawText || !first.font) continue;
        const vec3_t screen = stage->ProjectStagePointToScreen(GetStagePosition(actor));
        const float x = screen.x, y = screen.y - (t * kRise / d + kStartHeight);
        g->DR_Graphics_DrawText(first.font, &x, &y, "%s", first.text.c_str());
    }
    SetTextWrap(g, 0.0f);
}

void PopActorNotification(SOActor* actor, const char* text, const float* rgba) {
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float* c = rgba ? rgba : kWhite;
    GloomkinGame::Instance().notifications.PopNotification(actor, text, c[0], c[1], c[2], c[3]);
}
