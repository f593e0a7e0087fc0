// What the game delegate's damage, interaction and collision rules ask of game systems that
// are not built yet: the actor types' hit-effect sets, the player manager's busy answer,
// the game core's hand-off of a started hold interaction, and the game's reference friend
// group and tag set for collisions. Each goes when its own system is built.
#pragma once

#include <string>
#include <vector>

#include "engine/data/key_value_kinds.h"
#include "engine/data/tags.h"
#include "framework/actors/friend_group.h"

class ActorType;
class SOActor;

class DelegateRulesStandIn {
public:
    static DelegateRulesStandIn& Get();
    // Everything back to a game without these systems.
    void Reset() { *this = DelegateRulesStandIn(); }

    // stand-in(items): the hit-effect sets of actor types come with the damage rules' hit
    // effects; until then a type has a set only when listed here, and playing one records
    // "<material> <size x> <size y> <size z> <colour factor> <offset x> <offset y> <offset z>".
    bool HasHitEffectSet(const ActorType* type) const;
    void PlayHitEffect(SOActor* target, const char* material, const float size[3], float colour_factor,
                       const float offset[3]);
    std::vector<const ActorType*> types_with_hit_effects;
    std::vector<std::string> played_hit_effects;
    std::vector<SOActor*> hit_effect_targets;

    // stand-in(game_core): the player manager's IsBusy (a player blocking or charging, or an
    // exit animation running); until it exists no player is busy unless set here.
    bool players_busy = false;

    // stand-in(game_core): the game core's hand-off of a started hold interaction (the command
    // and the player's position) has no operation yet; the hand-offs are kept here.
    void OnPlayerStartedHoldInteraction(const Command& command, const float position[3]);
    struct HoldHandOff {
        Command command;
        float position[3];
    };
    std::vector<HoldHandOff> hold_hand_offs;

    // stand-in(game_core): the game's reference friend group and reference tag set of the
    // collision rule have no home in the game core yet; until they do, an empty holder (id 0,
    // tolerance 0) and an empty tag set (which every actor's tags contain) stand for them.
    ActorFriendGroup reference_friend_group;
    Tags reference_tags;
};
