// A stage with actors for the combat tests: each actor may get a small AI state (kind, level,
// damage multiplier, shield, immunities, its status-effect list) that the combat services
// read, the player's key values and a recording of every damage dealt through the damage
// rules' slot.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/actors/actor_combat.h"
#include "framework/actors/status_effects.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace combat_test {

struct FakeState {
    int32_t kind = 0;
    int32_t level = 1;
    float damage_multiplier = 1.0f;
    float shield = 0.0f;
    float shield_max = 0.0f;
    Array<DamageTypeModifier> immunities;
    Array<const StatusEffectType*> immune_types;
    StatusEffectList effects;
    std::map<std::string, float> player_values;
    std::vector<int32_t> capabilities;  // a unit's or player's own
};

struct Dealt {
    SOActor* dealer;
    SOActor* target;
    int32_t damage_type;
    float amount;
};

struct Record {
    std::map<SOActor*, std::unique_ptr<FakeState>> states;
    std::vector<Dealt> dealt;
    // Called for each damage after it is recorded (a kill, for instance).
    void (*on_dealt)(SOActor* target, float amount) = nullptr;
    std::vector<std::string> notifications;
};

inline Record& Rec() {
    static Record record;
    return record;
}

inline FakeState* StateOf(SOActor* actor) {
    auto found = Rec().states.find(actor);
    return found == Rec().states.end() ? nullptr : found->second.get();
}

inline bool GetState(SOActor* actor, CombatAIStateView* out) {
    FakeState* state = StateOf(actor);
    if (!state) return false;
    out->kind = state->kind;
    out->level = &state->level;
    out->damage_multiplier = &state->damage_multiplier;
    out->shield_points = &state->shield;
    out->shield_points_max = &state->shield_max;
    out->immunities = &state->immunities;
    out->immune_status_effects = &state->immune_types;
    out->status_effects = &state->effects;
    return true;
}

inline bool HasOwnCapability(SOActor* actor, int32_t capability) {
    FakeState* state = StateOf(actor);
    if (!state) return false;
    for (int32_t c : state->capabilities) {
        if (c == capability) return true;
    }
    return false;
}

inline void AddOwnCapability(SOActor* actor, int32_t capability) {
    if (FakeState* state = StateOf(actor)) state->capabilities.push_back(capability);
}

inline float PlayerValue(SOActor* player, const char* key, float default_value) {
    FakeState* state = StateOf(player);
    if (!state) return default_value;
    auto found = state->player_values.find(key);
    return found == state->player_values.end() ? default_value : found->second;
}

inline void Deal(SOActor* dealer, SOActor* target, int32_t damage_type, float amount) {
    Rec().dealt.push_back(Dealt{dealer, target, damage_type, amount});
    if (Rec().on_dealt) Rec().on_dealt(target, amount);
}

inline void Notify(SOActor*, const char* text, const float* rgba) {
    Rec().notifications.push_back(std::string(text) + " " + std::to_string(static_cast<int>(rgba[0] * 100)) + "," +
                                  std::to_string(static_cast<int>(rgba[1] * 100)) + "," +
                                  std::to_string(static_cast<int>(rgba[2] * 100)));
}

class CombatTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        Rec().states.clear();
        Rec().dealt.clear();
        Rec().notifications.clear();
        Rec().on_dealt = nullptr;
        CombatServices& services = GetCombatServices();
        services = CombatServices();
        services.get_ai_state = GetState;
        services.unit_has_capability = HasOwnCapability;
        services.unit_add_capability = AddOwnCapability;
        services.player_has_capability = HasOwnCapability;
        services.player_key_value_float = PlayerValue;
        services.deal_damage = Deal;
        services.pop_notification = Notify;
    }
    void TearDown() override {
        for (auto& entry : Rec().states) entry.second->effects.Clear(nullptr);
        Rec().states.clear();
        GetCombatServices() = CombatServices();
        StatusEffectType::ClearStatusEffects();
        ActorCombat::Clear();
        ActorStageTest::TearDown();
    }

    // A loaded type with attributes and custom key values (nodes of CUSTOM_KEY_VALUES).
    ActorType* TypeWithKeys(const std::string& name, const std::string& keys, const std::string& attributes = "",
                            const std::string& info = "") {
        const std::string more = "<array id=\"CUSTOM_KEY_VALUES\">" + keys + "</array>";
        std::string text = TypeFile(attributes, "", more);
        if (!info.empty()) {
            const std::string version = "<node id=\"version\" value=\"1\"/>";
            text.replace(text.find(version), version.size(), version + info);
        }
        File(name, text);
        return ActorType::LoadActorType(name.c_str());
    }

    // An actor with an AI state of the kind.
    FakeState* GiveState(SOActor* actor, int32_t kind) {
        auto state = std::make_unique<FakeState>();
        state->kind = kind;
        FakeState* raw = state.get();
        Rec().states[actor] = std::move(state);
        return raw;
    }
};

}  // namespace combat_test
