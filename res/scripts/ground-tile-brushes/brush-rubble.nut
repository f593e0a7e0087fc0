// Scatters rubble: whatever tile is chosen, a painted cell becomes rubble. Erasing falls back
// to the editor's own clearing, since the brush has no RemoveGroundTile.

function SetGroundTile(cell_x, cell_y, type_id)
{
	Stage_SetGroundTile(cell_x, cell_y, "rubble", 0.0, 1.0);
}
