#include "framework/actors/actor_ai_null.h"

String ActorAINull::GetDescription() const {
    return String("Null AI that does nothing. Very light weight and never forcefully awake.");
}
