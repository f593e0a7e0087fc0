// The enemy types the encyclopedia screens list: the actor types of the enemy files of a folder,
// and a sort of such a list that stays within the list whatever the order it is given.
#include "game/screens/enemy_type_list.h"

#include "engine/core/dr_api.h"
#include "engine/core/root_services.h"
#include "framework/actors/actor_type.h"

Array<ActorType*> ListEnemyTypes(const char* folder, EnemyTypeSource source, bool (*keep)(const ActorType*)) {
    Array<ActorType*> types;
    if (!folder || !dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return types;
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(folder, "*.xml", true);
    if (!files) return types;
    for (int i = 0; i < files->count && files->items; i++) {
        const char* file = files->items[i];
        if (!file) continue;
        ActorType* type = source == EnemyTypeSource::kLoaded ? ActorType::GetLoadedActorType(file)
                                                             : ActorType::FindActorType(file);
        // A file that is not an actor type leaves an entry without data.
        if (!type || (source == EnemyTypeSource::kLoaded && !type->IsDataLoaded())) continue;
        if (types.Contains(type)) continue;
        if (!keep || keep(type)) types.Add(type);
    }
    if (dr->DR_ReleaseStringList) {
        dr->DR_ReleaseStringList(files);
    } else {
        DR_ReleaseStringList(files);
    }
    return types;
}

void SortEnemyTypes(Array<ActorType*>* types, bool (*comes_before)(const ActorType* a, const ActorType* b)) {
    if (!types || !comes_before) return;
    for (int i = 1; i < types->Count(); i++) {
        ActorType* moving = (*types)[i];
        int j = i;
        // j stays above 0, so both compared places lie inside the array.
        while (j > 0 && comes_before(moving, (*types)[j - 1])) {
            (*types)[j] = (*types)[j - 1];
            j--;
        }
        (*types)[j] = moving;
    }
}
