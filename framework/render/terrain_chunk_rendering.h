// The renderer's side of the terrain chunks: their ground and merged actors queued into the
// renderer's material sets, and the source of the STATIC actors they bake, which the stage
// renderer registers with the terrain chunks.
#pragma once

#include "framework/stage/chunks/terrain_actor_source.h"

class StageRenderer;
class TerrainChunk;

// The ground instance (whole, or its visible surfaces when its box crosses the view) into the
// renderer's ground set, the static-actor instance into its general set and the shadow
// instance into its shadow set; nothing unless the terrain chunk is ready and visible.
void DrawTerrainChunkGroundAndActors(StageRenderer* renderer, TerrainChunk* terrain);

const TerrainActorSource* GetRendererTerrainActorSource();
