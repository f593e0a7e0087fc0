// Actors driven by the game AI base on a small stage: types with custom key values and
// behaviours, commands by name, and the recorded calls of the pathfinding seam; the combat
// services are emptied again after each test.
#pragma once

#include <string>

#include "framework/ai/actor_ai_base.h"
#include "framework/actors/ai_behavior.h"
#include "framework/ai/ai_state.h"
#include "framework/actors/status_effects.h"
#include "framework/ai/damager_thing.h"
#include "framework/ai/pathfinding_stand_in.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace actor_test {

class GameAITest : public ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        GetPathfindingRefreshes().Clear();
        // Every status-effect kind, for the commands and behaviour rules that name them.
        std::string kinds;
        for (const char* id : {"POISONED", "INVULNERABILITY", "INFLICT_DOUBLE_DAMAGE", "RECEIVE_DOUBLE_DAMAGE",
                               "RECEIVE_HALF_DAMAGE", "PREVENT_ACTION", "SLOW", "SPEED", "DASH", "FLEE"}) {
            kinds += std::string("<node id=\"") + id + "\"/>";
        }
        File("status-effects.xml", "<root><array id=\"a\">" + kinds + "</array></root>");
        StatusEffectType::LoadStatusEffects();
        InstallAICombatServices();
    }
    void TearDown() override {
        DamagerThingManager::Clear();
        DamagerThingType::ClearAll();
        GetPathfindingRefreshes().Clear();
        ActorStageTest::TearDown();
        AIBehavior::ClearAIBehaviors();
        StatusEffectType::ClearStatusEffects();
        GetCombatServices() = CombatServices();
    }

    // Flat ground at height 0 of the floor tile under every cell.
    void FlattenFloor() {
        for (int y = 0; y < stage_.height; y++) {
            for (int x = 0; x < stage_.width; x++) {
                if (StageCell* cell = stage_.GetCell(x, y)) {
                    cell->tile_type = &floor_;
                    cell->SetHeight(0.0f);
                }
            }
        }
    }

    // A type whose AI is the given one, with extra arrays (CUSTOM_KEY_VALUES, AI_BEHAVIORS ...).
    ActorType* TypeWith(const std::string& name, ActorAI* ai, const std::string& more,
                        const std::string& attributes = "") {
        File(name, TypeFile(attributes, "", more));
        ActorType* type = ActorType::LoadActorType(name.c_str());
        delete type->ai;
        type->ai = ai;
        return type;
    }

    static std::string Custom(const std::string& nodes) {
        return "<array id=\"CUSTOM_KEY_VALUES\">" + nodes + "</array>";
    }
    static std::string StringValue(const std::string& key, const std::string& value) {
        return "<node id=\"" + key + "\" type=\"STRING\" flags=\"PERSISTENT\" value=\"" + value + "\"/>";
    }

    static GloomkinAIState* State(SOActor* actor) { return ActorAIBase::GetState(actor); }

    // Delivers a command of the word (registered on first use) with the parameters set by fill.
    template <typename Fill>
    void Send(SOActor* actor, const char* word, Fill fill) {
        uint16_t id = GetCommandWordId(word);
        if (!id) id = RegisterCommandWord(word, "");
        Command command;
        command.InitWithCommandWord(id);
        fill(&command);
        actor->GetAI()->OnCommand(actor, &command);
    }
    void Send(SOActor* actor, const char* word) {
        Send(actor, word, [](Command*) {});
    }

    GroundTileType floor_;
};

}  // namespace actor_test
