// The smallest generated level: an empty 8 x 8 stage with one marker in its middle, named
// "generated-centre" and tagged "generated".

Stage_Create(8, 8);
local half = Stage_GetCellSize() * 4;
local marker = Stage_CreateMarker("generated-centre", half, half, 0);
StageObject_AddTag(marker, "generated");
