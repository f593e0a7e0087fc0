// What the game delegate's damage rule asks of a game system that is not built yet: the actor
// types' hit-effect sets. It goes when the damage rules' hit effects are built.
#pragma once

#include <string>
#include <vector>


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
};
