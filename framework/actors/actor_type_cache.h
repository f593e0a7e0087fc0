// The actor-type cache: when the last actor of a type goes away the type is parked with that
// last reference instead of freeing its assets; the oldest parked type is released only when
// the cache is full ("actor_type_cache_size", read at each parking).
#pragma once

#include "engine/core/array.h"

class ActorType;
struct dr_mutex_t;

class ActorTypeCache {
public:
    ActorTypeCache();
    ~ActorTypeCache();
    ActorTypeCache(const ActorTypeCache&) = delete;
    ActorTypeCache& operator=(const ActorTypeCache&) = delete;

    // The framework's cache.
    static ActorTypeCache& Instance();

    // Creates the lock "CobaltfernCache" (framework start-up, before any actor exists).
    void CreateLock();
    void DestroyLock();
    // An actor takes a type: a parked type whose only reference is the cache's is taken back
    // out; otherwise a reference is added. Null does nothing.
    void AcquireActorType(ActorType* type);
    // An actor gives its type back: its last reference parks the type; another one is
    // dropped. Null does nothing.
    void ReleaseActorType(ActorType* type);
    // Releases the oldest parked type when the cache holds the limit or more (a limit below 1
    // never evicts).
    void EvictOldest();
    // Releases every parked type once (outside the lock).
    void Clear();
    // The limit: the framework setting "actor_type_cache_size", 16 while there is none.
    static int GetLimit();

    // Lock order: this lock, then the actor-type list's lock.
    dr_mutex_t* lock = nullptr;
    Array<ActorType*> parked;  // oldest first; each carries the cache's one reference
};
