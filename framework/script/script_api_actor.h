// The Actor family of the framework script API: the natives through which scripts read and
// drive actors (attributes, flags, ownership, interactions, models, props, animations,
// velocities) and chain actions on an actor's action queue.
#pragma once

// Registers the family's natives, the action-queue natives last. A second call changes
// nothing (a name keeps its first registration).
void RegisterActorScriptAPI();

// The action-queue natives alone (script_api_actor_queue.cpp); RegisterActorScriptAPI calls it.
void RegisterActorQueueScriptAPI();
