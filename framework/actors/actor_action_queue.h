// The actor's action queue: scripts chain moves, turns, animations, waits, script runs and
// command sends that the actor carries out one after another. Each queue operation sends the
// actor a "queue_action" command whose text names the action; the actor's command handling
// turns the command into an action object at the end of its list, and the actor's think
// performs the first action of the list until it is done.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"

class SOActor;
class Stage;
struct Command;

// The action names: the text of a "queue_action" command up to its first comma.
extern const String kActionClearQueue;
extern const String kActionSetLastAsCurrent;
extern const String kActionMove;
extern const String kActionTurn;
extern const String kActionTurnTowardsPosition;
extern const String kActionSnapToBone;
extern const String kActionPlayAnimation;
extern const String kActionStopAnimation;
extern const String kActionWait;
extern const String kActionWaitForCommandWord;
extern const String kActionWaitForScript;
extern const String kActionRunScript;
extern const String kActionSendCommandWord;
extern const String kActionSetSolid;
extern const String kActionSetVisible;
extern const String kActionAnimateCamera;
extern const String kActionClearQueueAction;

// One queued action. The list's first action is the current one: it starts once, then updates
// on every think of the actor until it reports done.
class ActorAction {
public:
    ActorAction() { sub_actions.shrink = true; }
    ActorAction(const ActorAction&) = delete;
    ActorAction& operator=(const ActorAction&) = delete;
    // Deletes the sub-actions.
    virtual ~ActorAction();

    // Run when SOActor::ClearActionQueue takes the action off the list.
    virtual void OnCleared(SOActor* actor);
    virtual void Start(SOActor* actor);
    // True when the action is finished.
    virtual bool Update(SOActor* actor, float frame_time);
    // Every command the actor receives while the action is current.
    virtual void OnCommand(SOActor* actor, Command* command);
    // The action's name, for the debug view and the tests.
    virtual const char* GetName() const = 0;

    Array<ActorAction*> sub_actions;
    bool clearable = true;
    bool started = false;
};

// Builds the action a "queue_action" command describes; null for an unknown name or a
// command without what its action needs (a line in the log says which).
ActorAction* CreateActorAction(SOActor* actor, const Command* command);

// What the move-to-distance search asks of path finding, and the wall check of a move's legs
// (is_path_clear). An empty slot uses the stage: the path on the actor's roadmap
// (SOActor::FindPath) and Stage::IsPathClearOfActors.
struct ActionQueueQueries {
    bool (*find_path)(SOActor* actor, const vec3_t& target, Array<vec3_t>* path) = nullptr;
    bool (*is_path_clear)(Stage* stage, const vec3_t& from, const vec3_t& to, float radius) = nullptr;
};
ActionQueueQueries& GetActionQueueQueries();

// The angle of the k-th candidate of the move-to-distance search around the straight angle a:
// a, then a - 7.5, a + 7.5, a - 15, ... a + 60 degrees (k = 0 .. 16).
float GetDistanceCandidateAngle(float straight_angle, int k);
const int kDistanceCandidateCount = 17;
