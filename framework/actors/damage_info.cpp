#include "framework/actors/damage_info.h"

#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/services/damage_types.h"
#include "framework/stage/objects/stage_object_handles.h"

String DamageInfo::ToString() const {
    if (time < 0) return String("No damage");
    const char* type_name = GetDamageTypeName(damage_type >= 0 && damage_type <= 12 ? damage_type : 0);
    String text = String::Format("%g (%s)", amount, type_name ? type_name : "");
    if (SOActor* by = GetActor(dealer)) {
        ActorType* type = by->GetActorType();
        text.AppendFormat(" by PUID #%d (%s)", static_cast<int>(dealer.puid), type ? type->GetFileName() : "");
    }
    return text;
}
