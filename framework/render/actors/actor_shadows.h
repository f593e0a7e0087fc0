// Actor shadows: the cookie shadow under an actor (one quad rebuilt when the actor moves, or
// one quad per skeleton bone) and the static shadow mesh baked once into the ground for STATIC
// actors. The drawing itself is ActorRenderer::DrawShadow and ActorRenderer::BakeStaticShadow;
// these helpers are what they share with the billboard variant and the terrain.
#pragma once

#include <cstdint>

struct MeshBuffer;
class ModelSurfaceMaterial;
class SOActor;

// Where the actor's shadow sits: its stage position, or its shadow bone's world position, and
// the terrain height under that point (10000 where the stage has no ground data).
void GetActorShadowAnchor(const SOActor* actor, float* x, float* y, float* ground);

// The shadow alpha fade of the single-quad form: the size and alpha for an actor d units above
// its ground (d > 55 gives alpha 0), with the birth growth e and death fade h already applied.
struct CookieShadowShape {
    float size;
    float alpha;
};
CookieShadowShape ComputeCookieShadowShape(float d, float e, float h, float shadow_scale, float shadow_alpha);

// The per-bone alpha base A for a bone v units from the ground (negative above it).
float ComputeBoneShadowStrength(float v);

// The terrain's shadow model takes a STATIC actor's baked mesh: appends its vertices (format 7)
// and indices (offset past the vertices already there) to the buffer, sets the actor's terrain
// shadow flag and, for WRAP_ON_SURFACE types, asks for a new bake against the new ground.
// False (nothing appended) without a baked mesh, in another format, or when the merged buffer
// would pass 16-bit indices. The mesh's material comes back in *material.
// The terrain rebuild calls this for every STATIC actor of the rebuilt part.
bool TakeActorShadowIntoTerrain(SOActor* actor, MeshBuffer* into, ModelSurfaceMaterial** material);

class SOLight;

// The actors that cast a shadow into a directional light's shadow map, queued into the light's
// depth buckets for its shadow pass: every actor of the light's stage whose spatial entry lies
// in the light's shadow box and that is no prop, has a renderer and a model, is enabled and
// visible, is not ONLY_VISIBLE_IN_EDITOR, is STATIC or "dynamic_actors_cast_shadows" is on, and
// whose stage position projects inside the shadow volume; the props of a caster are candidates
// too. Nothing for a zero shadow box or a light without a stage. With skip_baked, actors already
// in their terrain chunk's cached depth geometry are left out. Returns how many were queued.
int QueueActorShadowCasters(SOLight* light, bool skip_baked = false);
