// What tests of trigger senders share: a recorder that gives a player's data one perk per
// trigger kind, each of a type whose trigger function keeps a copy of the event it fires on, so
// a test sees which events the player's affixes were offered, in order. Several recorders may
// listen at once (one per player): each keeps only what its own data's perks received.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/affix_trigger_event.h"
#include "game/saves/player_data.h"

namespace trigger_test {

// A copy of one event as a perk received it.
struct RecordedEvent {
    int32_t kind = 0;
    SOActor* actor = nullptr;
    SOActor* alternative_dealer = nullptr;
    std::vector<SOActor*> targets;
    vec3_t position = {0, 0, 0};
    float radius = 0.0f;
    float value = 0.0f;
};

class TriggerRecorder {
public:
    static constexpr int kKinds = 25;

    // Listens on the data's perks (none of its own perks are touched).
    explicit TriggerRecorder(PlayerData* data) : data_(data) {
        static const char* const kNames[kKinds + 1] = {
            "NONE", "DASH", "RECEIVED_DAMAGE", "RECEIVED_DAMAGE_TO_HP", "RECEIVED_DAMAGE_TO_SHIELD",
            "ATTACK_PRIMARY", "ATTACK_SECONDARY", "SKULL_HIT_ENEMY", "SKULL_HIT_ANYTHING", "PLAYER_DIE",
            "AFFIX_GAINED", "QUEST_START", "LEVEL_START", "BREAKABLE_BROKEN", "HEAL", "HEAL_AT_FULL_HP",
            "SKULL_PICKUP", "SKULL_RECALL", "SACRIFICE", "ENEMY_SHIELD_DESTROYED", "HIT_PROJECTILE",
            "LAST_FRIEND_DIED", "KEY_PICKED", "CHALLENGE_STARTED", "LEVEL_CLEARED", "DODGE"};
        Current() = this;
        Live().push_back(this);
        for (int kind = 1; kind <= kKinds; kind++) {
            DMArray* array = new DMArray();
            array->SetAttribute("id", (std::string("recorder_") + kNames[kind]).c_str());
            DMNode* info = array->GetOrAddNode("info");
            info->SetValue("slot", "GLOBAL");
            info->SetValue("trigger_on_event", kNames[kind]);
            arrays_.push_back(array);
            AffixType* type = new AffixType(array, Array<AffixType*>());
            type->trigger_function = &Record;
            types_.push_back(type);
            GXItemAffix* perk = new GXItemAffix();
            perk->affix_type = type;
            perks_.push_back(perk);
            if (data_) data_->inventory.perks.Add(perk);
        }
    }
    // Takes its perks out of the data and deletes them with their types.
    ~TriggerRecorder() {
        for (GXItemAffix* perk : perks_) {
            if (data_) {
                Array<GXItemAffix*>& perks = data_->inventory.perks;
                for (int i = perks.Count() - 1; i >= 0; i--) {
                    if (perks[i] == perk) perks.RemoveAt(i);
                }
            }
            delete perk;
        }
        for (AffixType* type : types_) delete type;
        for (DMArray* array : arrays_) delete array;
        if (Current() == this) Current() = nullptr;
        std::vector<TriggerRecorder*>& live = Live();
        for (size_t i = 0; i < live.size(); i++) {
            if (live[i] == this) {
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    TriggerRecorder(const TriggerRecorder&) = delete;
    TriggerRecorder& operator=(const TriggerRecorder&) = delete;

    std::vector<int32_t> Kinds() const {
        std::vector<int32_t> kinds;
        for (const RecordedEvent& event : events) kinds.push_back(event.kind);
        return kinds;
    }

    std::vector<RecordedEvent> events;

private:
    static TriggerRecorder*& Current() {
        static TriggerRecorder* current = nullptr;
        return current;
    }
    // Every recorder alive, oldest first.
    static std::vector<TriggerRecorder*>& Live() {
        static std::vector<TriggerRecorder*> live;
        return live;
    }
    // The recorder one of whose perks fired; the newest recorder for a perk of none.
    static TriggerRecorder* OwnerOf(const GXItemAffix* affix) {
        for (TriggerRecorder* recorder : Live()) {
            for (const GXItemAffix* perk : recorder->perks_) {
                if (perk == affix) return recorder;
            }
        }
        return Current();
    }
    // Each perk fires every time: no cooldown, not single use.
    static void Record(const AffixTriggerEvent& event, GXItemAffix* affix) {
        if (affix) affix->used_this_run = false;
        TriggerRecorder* recorder = OwnerOf(affix);
        if (!recorder) return;
        RecordedEvent copy;
        copy.kind = event.kind;
        copy.actor = event.actor;
        copy.alternative_dealer = event.alternative_dealer;
        for (SOActor* target : event.targets) copy.targets.push_back(target);
        copy.position = event.position;
        copy.radius = event.radius;
        copy.value = event.value;
        recorder->events.push_back(copy);
    }

    PlayerData* data_ = nullptr;
    std::vector<DMArray*> arrays_;
    std::vector<AffixType*> types_;
    std::vector<GXItemAffix*> perks_;
};

}  // namespace trigger_test
