#include "game/flow/gloomkin_delegate_rules_stand_in.h"

#include <algorithm>

#include "engine/core/string.h"

DelegateRulesStandIn& DelegateRulesStandIn::Get() {
    static DelegateRulesStandIn stand_in;
    return stand_in;
}

bool DelegateRulesStandIn::HasHitEffectSet(const ActorType* type) const {
    return type && std::find(types_with_hit_effects.begin(), types_with_hit_effects.end(), type) !=
                       types_with_hit_effects.end();
}

void DelegateRulesStandIn::PlayHitEffect(SOActor* target, const char* material, const float size[3],
                                         float colour_factor, const float offset[3]) {
    played_hit_effects.push_back(String::Format("%s %g %g %g %g %g %g %g", material ? material : "", size[0], size[1],
                                                size[2], colour_factor, offset[0], offset[1], offset[2])
                                     .c_str());
    hit_effect_targets.push_back(target);
}
