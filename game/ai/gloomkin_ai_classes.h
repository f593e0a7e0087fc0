// The game's AI classes and behaviours, registered by the game's delegate after the
// framework's own AIs: every behaviour under its name with its flags, think interval, states
// and status effects.
#pragma once

#include "framework/ai/ai_behavior_base.h"

// Registers the game's AIs, then its behaviours, in their fixed order.
void RegisterGloomkinAIClasses();

// stand-in(ai): a behaviour whose class is not built yet: it carries its registered settings
// and does nothing else; each is replaced by its own class as that is built.
class PendingAIBehavior : public AIBehaviorBase {
public:
    PendingAIBehavior(const char* behavior_name, int32_t behavior_flags, float interval, int32_t required,
                      int32_t forbidden, std::initializer_list<int32_t> blocking, std::initializer_list<int32_t> needed,
                      bool is_stateless)
        : AIBehaviorBase(behavior_name, behavior_flags, interval, required, forbidden, blocking, needed),
          stateless(is_stateless) {}
    bool IsStateless() const override { return stateless; }
    AIBehavior* Clone() const override { return new PendingAIBehavior(*this); }

    bool stateless;
};
