// Small questions many units ask about actors: lists of actor handles and of points, area
// shape names, and the colours and coloured names of damage types.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

class SOActor;

// A list of stage-object handles that name actors.
class ActorHandleList {
public:
    // Whether any handle resolves to the actor.
    bool Contains(const SOActor* actor) const;
    // Removes every handle that resolves to the actor, walking from the end.
    void Remove(const SOActor* actor);

    Array<StageObjectHandle> handles;
};

// Whether a point of the (x, y, z) list lies within the squared radius of (x, y) on the ground.
bool IsAnyPointNear(const Array<vec3_t>& points, float x, float y, float squared_radius);

// False only for "BOX"; null and every other text is a circle.
bool IsCircleAreaShape(const char* text);
const char* AreaShapeToString(bool is_circle);

// The drawing colour of a damage type (indices 1 to 13), else the given colour.
void SetDrawColorForDamageType(int index, float r, float g, float b, float a);
// The damage type's colour with alpha 1 (indices 1 to 13); other indices leave the colour.
void GetDamageTypeColor(int index, float* r, float* g, float* b, float* a);
// "|#rrggbb|<localised DAMAGE_TYPE_name>|#rrggbb|": the damage colour, then back to the
// current drawing colour.
String GetDamageTypeColoredText(int index);
// Every "{damage_type}" of the text replaced by GetDamageTypeColoredText.
String ReplaceDamageTypeTag(const char* text, int index);
