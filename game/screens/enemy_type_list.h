// The enemy types the encyclopedia screens list: the actor types of the enemy files of a folder,
// and a sort of such a list that stays within the list whatever the order it is given.
#pragma once

#include "engine/core/array.h"

class ActorType;

// How the files become types: only already registered types, or each file loaded as needed.
enum class EnemyTypeSource { kRegistered, kLoaded };

// The types of the "*.xml" files of the folder (its sub-folders included), in the order the file
// system lists them, each type once; a file whose type is not found (or does not load) is
// passed over, as is every type keep refuses (null keeps all). The types stay owned by the
// actor-type registry. Without a file system the list is empty.
Array<ActorType*> ListEnemyTypes(const char* folder, EnemyTypeSource source, bool (*keep)(const ActorType*));

// Orders the types by comes_before (a before b). An insertion sort: it only compares
// neighbours inside the array, so an order that is not a strict weak order (or even has
// cycles) gives some arrangement of the same types and never reads outside the array.
void SortEnemyTypes(Array<ActorType*>* types, bool (*comes_before)(const ActorType* a, const ActorType* b));
