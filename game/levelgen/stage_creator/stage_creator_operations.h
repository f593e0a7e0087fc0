// The creator steps that work on the stage as a whole or on an area: "STOP" ends a script early,
// "PASTE_STAGE" pastes a prefabricated stage file at a cell, "CLEAR_AREA" deletes the objects of
// an area and "SMOOTH_GROUND" reloads and saves every chunk so the ground joins across borders.
#pragma once

#include <stdint.h>

#include "game/levelgen/stage_creator/stage_creator_operation.h"

class StageChunk;

// Factories, so the screen creates each kind without its class layout.
StageCreatorOperation* CreateStageCreatorOperationStop();
StageCreatorOperation* CreateStageCreatorOperationPasteStage();
StageCreatorOperation* CreateStageCreatorOperationClearArea();
StageCreatorOperation* CreateStageCreatorOperationSmoothGround();

// What the area steps share: loading the chunks of a box (min x y z, max x y z) grown by one
// chunk, deleting the objects standing inside it, and saving the chunks around it.
namespace stage_creator {

// Loaded chunks are kept to this many after every step.
const int kLoadedChunkLimit = 16;
// A chunk and its neighbours.
const int kChunkBlock = 9;

// Loads, and waits for, the chunks overlapping the box grown by one chunk in x and y.
void LoadChunksAroundBox(Stage* stage, const float* box);
// Deletes every registered object (the base camera aside) whose x and y lie inside the box,
// borders included, from the last to the first; the number deleted.
int DeleteObjectsInBox(Stage* stage, const float* box);
// Marks wholly modified and saves the loaded chunks from one chunk before to one after the box,
// then frees the loaded chunks beyond the limit.
void SaveChunksAroundBox(Stage* stage, const float* box);
// Frees the loaded chunks beyond that many (those kept longest go first).
void FreeChunksBeyond(Stage* stage, int count);
// Loads, and waits for, the chunk with its neighbours; the chunks loaded before are first freed
// down to what leaves room for the nine, so no more than the limit are ever loaded.
void LoadChunkWithNeighbours(Stage* stage, StageChunk* chunk);
// Loads the chunk with its neighbours, marks it wholly modified, saves it and frees the loaded
// chunks beyond the limit.
void RebuildChunk(Stage* stage, int32_t chunk_index);
// "1", "true" and "TRUE" (an absent value gives the default).
bool IsTrueText(const char* text, bool default_value);
// The C library's decimal reading; the default when the value is absent.
int32_t ReadInteger(const char* text, int32_t default_value);

}  // namespace stage_creator
