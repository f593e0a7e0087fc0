// What the stage files read and write of actors, whose types and interactions live above the
// stage: the types they name, the type an actor takes from its record, and the actor's own
// interactions. The actors area registers the implementation before any actor type exists.
#pragma once

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/core/string.h"

class ActorInteraction;
class ActorType;
class DMNode;
class KeyValue;
class StageObject;

class StageFileActors {
public:
    virtual ~StageFileActors() = default;

    // ---- Actor types. ----
    // A reference to the type of that name, loaded on first use; null when there is none.
    virtual ActorType* LoadType(const char* name) = 0;
    virtual void AddTypeReference(ActorType* type) = 0;
    // Gives back a reference; nothing for null.
    virtual void ReleaseType(ActorType* type) = 0;
    // The loaded types in registry order.
    virtual int GetTypeCount() = 0;
    virtual ActorType* GetTypeAt(int index) = 0;
    // The name a file stores for the type; "" for null.
    virtual const char* GetTypeName(const ActorType* type) = 0;
    // The scale an actor of the type starts with; 1 for null.
    virtual float GetTypeInitialScale(const ActorType* type) = 0;
    // Whether an actor of the type can stand in a stage: the type has a model and a file.
    virtual bool IsPlaceableType(const ActorType* type) = 0;

    // ---- Actors (stage objects of type SO_TYPE_ACTOR). ----
    virtual ActorType* GetActorType(const StageObject* actor) = 0;
    // An actor read from a stage file takes its type (null: none) with ALIVE | PERMANENT; the
    // tags it already holds stay beside the type's, and its scale is multiplied by the type's
    // initial scale.
    virtual void ApplyType(StageObject* actor, ActorType* type) = 0;
    // The actor's tags that its type does not give it.
    virtual String GetOwnTags(const StageObject* actor) = 0;
    // Clears the PERSISTENT flag of every persistent value the actor shares (same key, kind
    // and text) with its type's custom values, and appends those values to hidden, so that a
    // writer leaves them out.
    virtual void HideTypeValues(StageObject* actor, Array<KeyValue*>* hidden) = 0;

    // ---- The actor's own interactions (not those copied from its type). ----
    // Reads one binary record at the buffer's read position and appends the interaction made
    // of it; false when records cannot be read at all (nothing appended, nothing consumed).
    virtual bool ReadBinaryInteraction(dr_buffer_t* buffer, Array<ActorInteraction*>* own) = 0;
    // The element's "interaction_<n>_..." attributes.
    virtual void ReadXmlInteractions(const DMNode* node, Array<ActorInteraction*>* own) = 0;
    // The actor takes the interactions over as its own (texts localised); the list is emptied.
    virtual void AddOwnInteractions(StageObject* actor, Array<ActorInteraction*>* own) = 0;
    // Deletes the interactions; the list is emptied.
    virtual void DeleteInteractions(Array<ActorInteraction*>* own) = 0;
    // The own interactions, as many as a record holds: a count byte, then one binary record
    // each.
    virtual bool WriteBinaryInteractions(const StageObject* actor, dr_buffer_t* buffer) = 0;
    // The own interactions as attributes numbered from 0.
    virtual bool WriteXmlInteractions(const StageObject* actor, dr_buffer_t* text) = 0;
};

// The registered implementation; until one is registered (a program without actors), one
// that knows no type and reads no interaction record.
StageFileActors& GetStageFileActors();
// Null goes back to the one that knows none. The implementation must outlive its use.
void SetStageFileActors(StageFileActors* actors);
