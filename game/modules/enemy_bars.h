// The health bars of the fights: one row per visible boss under the HUD's overlays, and a small
// segmented bar with its level, icons and floating damage and healing numbers over other foes.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "game/modules/indicator.h"

class SOActor;
class Stage;
class UIComp;

// The bars above the combatants other than players and bosses. Records are heap-owned; a removed
// record's place is taken by the last one. A record's actor is set once, by Add; the records are
// also kept by actor address, so that finding one does not walk the list.
class EnemyBarList {
public:
    static constexpr int kMaxNumbers = 8;
    // A damage (positive) or healing (negative) number rising from the bar; age runs 0..1.
    struct FloatingNumber {
        float age = 0.0f;
        float amount = 0.0f;
        int32_t damage_type = 0;
        float offset = 0.0f;  // pixels to the right of the bar's fill end
    };
    struct Bar {
        BarSegmented2 hit_points;
        BarSegmented2 shield;
        StageObjectHandle actor;
        float anchor[3] = {0, 0, 0};
        float screen_x = -100.0f;
        float screen_y = -100.0f;
        float dead_time = 0.0f;
        float off_screen_time = 0.0f;
        float alpha = 0.0f;
        FloatingNumber numbers[kMaxNumbers];
        int32_t number_count = 0;
    };

    EnemyBarList() = default;
    EnemyBarList(const EnemyBarList&) = delete;
    EnemyBarList& operator=(const EnemyBarList&) = delete;
    ~EnemyBarList() { Clear(); }

    // Starts bars for newly seen foes, fades, ages numbers and eases the bars, once a frame.
    void Update(Stage* stage, float dt);
    // Every bar with its level, name, icons and numbers, in the component's space.
    void Draw(UIComp* comp, Stage* stage);
    bool Contains(const SOActor* actor) const { return Find(actor) != nullptr; }
    // The record of the actor while it is tracked, else null: the first in the list whose actor
    // handle still names it.
    Bar* Find(const SOActor* actor) const;
    // A new record for the actor (null for no actor); the caller checks Contains first.
    Bar* Add(SOActor* actor);
    // After damage (amount > 0 with its type) or healing (minus the healed points, type 0):
    // refreshes the actor's bars and, when asked, adds a floating number. Untracked: nothing.
    void NotifyChange(SOActor* actor, float amount, int32_t damage_type, bool add_number);
    // Nothing with eight numbers alive; a same-type number younger than 0.01 absorbs the amount;
    // else a new one, placed right of the newest when that one is still young and near.
    void AddNumber(Bar* bar, float amount, int32_t damage_type) const;
    // Deletes every record (a level is entered).
    void Clear();
    // The shield-repair effect at the actor.
    static void SpawnShieldRepairEffect(SOActor* actor);

    Array<Bar*> bars;
    float ui_scale = 1.0f;  // the overlay's scale when last drawn; sizes the numbers added

private:
    // The records made for one actor address: the one record, or, when a stale record of an
    // actor that lived at the same address is still fading, how many there are.
    struct AddressRecords {
        Bar* bar = nullptr;
        int count = 0;
    };

    void UpdateBar(int index, float dt);
    void Forget(const Bar* bar);

    std::unordered_map<const dr_stage_object_t*, AddressRecords> by_address;
};

// The rows of the living bosses in sight; a row keeps its place while the others fade.
class BossBarList {
public:
    static constexpr float kRowHeight = 40.0f;
    struct Bar {
        float row_position = 0.0f;
        int32_t row_index = 0;
        BarSolid hit_points;
        BarSolid shield;
        StageObjectHandle actor;
        String name;
        float dead_time = 0.0f;
        float off_screen_time = 0.0f;
        float alpha = 0.0f;
    };

    BossBarList() = default;
    BossBarList(const BossBarList&) = delete;
    BossBarList& operator=(const BossBarList&) = delete;
    ~BossBarList() { Clear(); }

    // Starts rows for newly seen bosses, fades rows out once their boss is gone or has been off
    // screen for 3 seconds, eases rows and bars.
    void Update(Stage* stage, float dt);
    // The rows across the top of the screen (the component's width, the screen's without one).
    void Draw(UIComp* comp);
    Bar* Find(const SOActor* actor) const;
    // A new row for the boss, with every row's index set to its place in the list.
    Bar* Add(SOActor* actor);
    void Clear();

    Array<Bar*> bars;
};

// The text size of a floating number: 0.75 x UI scale (1.25 times that on mobile), grown by up
// to twice for large hits.
float EnemyBarNumberTextSize(float amount, float ui_scale);
