// A game module that keeps a copy of every damage record the damage rules hand to the game's
// modules: after the dodge, the multipliers and the rounding, just before the stage takes the
// hit. A test sees each applied hit with its dealer, target, damage type and amount (also as
// a text line made when the hit came). The recorder listens from its construction to its
// destruction.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_module.h"

namespace actor_test {

class DamageRecorder : public GloomkinModule {
public:
    DamageRecorder() { GloomkinGame::Instance().modules.Add(this); }
    ~DamageRecorder() override {
        Array<GloomkinModule*>& modules = GloomkinGame::Instance().modules;
        for (int i = modules.Count() - 1; i >= 0; i--) {
            if (modules[i] == this) modules.RemoveAt(i);
        }
    }
    DamageRecorder(const DamageRecorder&) = delete;
    DamageRecorder& operator=(const DamageRecorder&) = delete;

    // Keeps the record and its line: "<dealer id> <target id> <damage type> <amount>", with
    // " continuous" for a record that cannot be dodged ("none" for a missing actor).
    void OnDamage(DamageInfo* damage) override {
        if (!damage) return;
        records.push_back(*damage);
        char text[192];
        snprintf(text, sizeof text, "%s %s %d %g%s", Name(GetActor(damage->dealer)), Name(GetActor(damage->target)),
                 damage->damage_type, damage->amount, damage->no_dodge ? " continuous" : "");
        lines.push_back(text);
    }
    void Clear() {
        records.clear();
        lines.clear();
    }

    std::vector<DamageInfo> records;
    std::vector<std::string> lines;

private:
    static const char* Name(const SOActor* actor) {
        if (!actor) return "none";
        return actor->id.c_str()[0] ? actor->id.c_str() : "actor";
    }
};

}  // namespace actor_test
