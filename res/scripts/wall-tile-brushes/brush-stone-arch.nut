// A wall brush: the two feet of a stone arch, a stone wall tile in the painted cell and another
// two cells further along x; the stone tileset joins them with their neighbours.

function SetWallTile(cell_x, cell_y)
{
	Stage_SetWallTileFromTileset(cell_x, cell_y, 0.0, "stone");
	Stage_SetWallTileFromTileset(cell_x + 2, cell_y, 0.0, "stone");
}
