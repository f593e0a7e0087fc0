// Attack visualisation records: how an attack is telegraphed on the ground (rings, areas,
// borders, impact effects and decals, screen shake), read from "viz-infos.xml" and found by
// the name an actor type gives in its key value "attack_viz_info".
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/actors/actor_combat.h"

class DecalType;
class DMNode;
struct ParticleEffect;
struct dr_bitmap_t;

class VizInfo {
public:
    // Reads "viz-infos.xml": the node "DEFAULT" fills the default record, every other node is
    // appended in file order; then the names are offered to the key-value editor as the
    // template "attack_viz_info". A missing file or array leaves the list empty.
    static void LoadVizInfos();
    // The first record of exactly that name; the default record for null, "DEFAULT" or a name
    // no record has.
    static VizInfo* GetVizInfo(const char* viz_name);
    static VizInfo* GetDefault();
    static int GetCount();
    // Empties the list and puts the default record back to its start values.
    static void Clear();

    // A record from a node's attributes (absent ones keep the field defaults below).
    void ReadFromNode(const DMNode* node);
    // The record in the form the attack visualiser reads (MakeAttackDamage); the defaults
    // for null.
    static AttackVizInfo ToAttackVizInfo(const VizInfo* viz);

    String name;
    Array<float> speed_multipliers;
    Array<float> shake_strengths;  // padded with 0 to the number of speed multipliers
    ParticleEffect* area_effect = nullptr;
    ParticleEffect* border_effect = nullptr;
    ParticleEffect* impact_effect = nullptr;
    DecalType* impact_decal = nullptr;
    dr_bitmap_t* ring_bitmap = nullptr;
    float stroke_thickness = 0.0f;
    float opacity = 0.0f;
    float area_opacity = 0.5f;
    float color[4] = {1, 1, 1, 1};
    uint8_t has_color = 0;
    uint8_t dashed = 0;
};

