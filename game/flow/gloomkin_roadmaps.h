// The game's roadmaps: which kinds a stage gets when play starts (the registration table),
// and what the roadmap kinds and the movement helpers ask of the game (its traps, the dash
// range, the player's move direction).
#pragma once

#include <cstdint>

class Stage;

// The switches of the table's optional rows, as the game decides them for a stage.
struct GloomkinRoadmapChoices {
    bool boss_layout = false;  // "layout_class" is "BOSS"
    bool flying_boss = false;  // the boss actor type carries FLYER
    bool dash_reachability = false;
    bool level_validity = false;
};

// The game's answers for the stage: the boss from the stage's layout; the long dash links in
// developer mode, while the automatic player runs, when a unit dashes or when the challenge
// module found a challenge altar on the stage; the level check in developer mode.
GloomkinRoadmapChoices GetGloomkinRoadmapChoices(Stage* stage);
// The battle capability the dash behaviour registers on its units.
const int32_t kDashBehaviourKind = 26;
// Whether a UNIT actor of the stage has the kind among its behaviours' battle capabilities: the
// game core's answer (GloomkinGame::StageHasUnitWithBehaviourKind).
bool StageHasUnitWithBehaviourKind(Stage* stage, int32_t kind);
// Enables the stage's roadmap manager and registers the game's roadmaps in table order.
void CreateGloomkinRoadmaps(Stage* stage, const GloomkinRoadmapChoices& choices);
void CreateGloomkinRoadmaps(Stage* stage);
// Fills the game core's roadmap slot (CreateGloomkinRoadmaps), the roadmap kinds' trap slot and
// the movement helpers' slots (dash range, the direction a player dashes in, a unit's speed
// factor) with the game's answers; the second empties them again.
void InstallGloomkinRoadmapServices();
void RemoveGloomkinRoadmapServices();
