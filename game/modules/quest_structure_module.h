// The quest structure: the running quest's network of levels (one start level, steps of two or
// three parallel levels, one final level), each level's instructions with the features it must
// hold, its layout and whether it is generated, and the quest map drawn from the network.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/mersenne_twister.h"
#include "game/levelgen/level_instructions.h"
#include "game/modules/gloomkin_module.h"

class GloomkinGame;
class PlayerDataBase;
class Quest;

class GloomkinModuleQuestStructure : public GloomkinModule {
public:
    // The game whose player counts, world state, level flow and fonts the module reads; null
    // answers with one player, no stored players and no running quest.
    explicit GloomkinModuleQuestStructure(GloomkinGame* game = nullptr);
    // Frees the nodes of the last network as well as the array.
    ~GloomkinModuleQuestStructure() override;
    GloomkinModuleQuestStructure(const GloomkinModuleQuestStructure&) = delete;
    GloomkinModuleQuestStructure& operator=(const GloomkinModuleQuestStructure&) = delete;

    void OnStageDraw(Stage*, SOCamera*) override { draw_counter = 0; }
    // Draws the component "questmap" (outside the tutorial and the hub) and answers true.
    bool OnDrawComponent(UIComp* comp) override;
    void OnStageUpdated(Stage*, float) override {}
    void OnActorGameStart(SOActor*) override {}
    void OnStageLeave(Screen*, Stage*) override {}
    void OnCommandWord(uint16_t*) override {}

    // Replaces the network with the quest's: nodes, links, hard level, features and layouts,
    // every draw from the module's generator reseeded with the quest's seed. A null quest or a
    // length below 1 leaves no nodes.
    void GenerateNetwork(Quest* quest);
    // The node at the index; otherwise null and "Did not find level from network at %d (nodes %d)".
    LevelInstructions* GetLevel(int32_t index);
    LevelInstructions* GetFirstLevel() { return nodes.Count() > 0 ? nodes[0] : nullptr; }
    LevelInstructions* GetLastLevel() { return nodes.Count() > 0 ? nodes[nodes.Count() - 1] : nullptr; }
    // The largest depth of the nodes; -1 without nodes.
    int32_t GetMaxDepth() const;
    // Every path from the node along next_levels, depth first in link order: at each node
    // without next levels, the number of nodes on the path whose features hold HEALING.
    void CountHealingOnPaths(LevelInstructions* start, Array<int32_t>* counts);
    void SetShowLevelInfo(bool show) { show_level_info = show; }
    // Draws the network into the component. in_level: the current level is the level flow's,
    // otherwise the highlighted one; highlighted: a node index or -1; player: the colour of the
    // highlighted path (green without).
    void DrawQuestMap(UIComp* comp, int32_t in_level, int32_t highlighted, PlayerDataBase* player, float alpha_factor);

    int32_t player_count = 1;  // players whose first-level extras are added
    bool show_level_info = false;
    int32_t draw_counter = 0;  // network drawings since the last stage draw
    MersenneTwister random;
    Array<LevelInstructions*> nodes;  // owned; a node's position is its node_index
    GloomkinGame* game = nullptr;

private:
    uint32_t Draw() { return random.Next(); }
    double DrawFloat() { return static_cast<double>(random.Next()) * (1.0 / 4294967296.0); }
    // The only entry without a draw, otherwise the entry at (draw mod count); null when empty.
    LevelInstructions* Pick(const Array<LevelInstructions*>& from);
    LevelInstructions* PickMiddleNode();
    void FreeNodes();
    void CreateNodes(Quest* quest, int32_t length);
    void LinkNodes(int32_t length);
    void ChooseHardLevel(Quest* quest, int32_t length);
    void DistributeFeatures(Quest* quest, int32_t length);
    void ChooseLayouts(Quest* quest);
    void DrawNetwork(UIComp* comp, int32_t in_level, int32_t highlighted, PlayerDataBase* player, float alpha_factor);
};
