// Short texts floating above actors ("DODGED", "IMMUNE", amounts gained, script texts): each
// actor has its own first-in, first-out queue; one text shows at a time, rising and fading.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

class SOActor;
class Stage;
struct dr_font_t;

// The game core's floating texts, one queue per actor in the order the actors first got one.
class ActorNotificationManager {
public:
    struct Notification {
        dr_font_t* font = nullptr;  // the manager's font when queued; not owned
        String text;
        float duration = 0.0f;      // seconds: text length in bytes x 0.07 + 1
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // drawing uses red, green and blue
    };
    struct ActorQueue {
        StageObjectHandle actor;
        Array<Notification> notifications;  // oldest first
        float elapsed = 0.0f;  // seconds since the first one started showing
        bool showing = false;  // the first one is on screen
    };

    ActorNotificationManager() = default;
    ActorNotificationManager(const ActorNotificationManager&) = delete;
    ActorNotificationManager& operator=(const ActorNotificationManager&) = delete;
    ~ActorNotificationManager();

    // Queues the text over the actor in the colour; null (nothing queued) for no actor or an
    // empty text. When the actor's newest text is the same, that one only takes the colour.
    Notification* PopNotification(SOActor* actor, const char* text, float red, float green, float blue, float alpha);
    // Once a frame: the first text of every queue shows for its duration, then the next one
    // starts in the following update; the queue of an actor that is gone is dropped.
    void Update(float dt);
    // The first text of every queue above its actor, projected through the stage's camera
    // (the active stage when none is given).
    void Draw(Stage* stage = nullptr);
    void SetFont(dr_font_t* new_font) { font = new_font; }
    // The queue of the actor, or null.
    ActorQueue* FindQueue(const SOActor* actor) const;
    // The alpha of a text t seconds into its d seconds: fading in and out over 0.3 s.
    static float GetFade(float t, float d);

    Array<ActorQueue*> queues;  // owned
    dr_font_t* font = nullptr;  // not owned
};

// The combat services' notification slot: the text over the actor on the game core's manager,
// in the colour's red, green, blue and alpha (white without one).
void PopActorNotification(SOActor* actor, const char* text, const float* rgba);
