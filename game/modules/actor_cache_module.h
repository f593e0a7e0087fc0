// The actor cache: the running stage's actors by kind (units, traps, breakables, collectibles),
// the corpses under their limit, the actors with status effects and the level's boss.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/data/key_value_kinds.h"
#include "game/modules/gloomkin_module.h"

class GloomkinGame;

// Lists are filled as actors start and die on the stage and emptied when the stage is left.
// Handles are weak: an entry may name an actor that no longer exists. Main thread, except
// OnGameStart (stage loader).
class GloomkinModuleActorCache : public GloomkinModule {
public:
    // The game core that owns the module (its challenge); the process's game core when null.
    explicit GloomkinModuleActorCache(GloomkinGame* owner = nullptr);

    // Reads the corpse limits from the game settings.
    void OnGameStart(Stage* stage) override;
    // Once a second of UI time: the corpse limit.
    void OnStageUpdated(Stage* stage, float dt) override;
    // A UNIT leaves the units; unless it is SOLID it joins the corpses.
    void OnActorDeathFinished(SOActor* actor) override;
    // A UNIT, TRAP, BREAKABLE or COLLECTIBLE joins its list; a BOSS or REVENGE_TARGET unit
    // becomes the boss.
    void OnActorGameStart(SOActor* actor) override;
    void OnStageLeave(Screen* screen, Stage* stage) override;

    // The actor joins the affected actors unless it is there already.
    void AddAffectedActor(SOActor* actor);
    // The first existing trap, in list order, whose area reaches the point (x, y) with the
    // radius: a box (no "area_shape" or "BOX") by extent in x and y, any other shape by
    // distance; the trap's size counts half. Null when none does.
    SOActor* FindTrapAt(float x, float y, float radius) const;
    bool IsTrapAt(float x, float y, float radius) const { return FindTrapAt(x, y, radius) != nullptr; }
    // The list of a kept kind (UNIT, TRAP, BREAKABLE, COLLECTIBLE); null for any other kind.
    const Array<StageObjectHandle>* GetList(int32_t kind) const;
    // The existing actors of a kept kind's list that are on the stage, in list order; false
    // (the array emptied) for a kind the cache does not keep.
    bool GetActors(Stage* stage, int32_t kind, Array<SOActor*>* actors) const;
    // The boss while it exists, else null.
    SOActor* GetBoss() const;
    // While the corpses outnumber the limit, the oldest leaves the list and, unless it has a
    // "name" key value, slides underground.
    void LimitCorpses(Stage* stage);

    StageObjectHandle boss;
    Array<StageObjectHandle> traps;
    Array<StageObjectHandle> units;
    Array<StageObjectHandle> corpses;  // oldest first
    Array<StageObjectHandle> breakables;
    Array<StageObjectHandle> collectibles;
    Array<StageObjectHandle> affected_actors;
    int32_t max_corpses = 0;
    int32_t max_corpses_endless = 0;  // in an endless challenge while its altar exists

private:
    GloomkinGame& Game() const;
    Array<StageObjectHandle>* ListOf(int32_t kind);

    GloomkinGame* owner = nullptr;
};
