// The default ground tile brush: the chosen tile on the cell, unturned and at its own scale.

function SetGroundTile(cell_x, cell_y, type_id)
{
	Stage_SetGroundTile(cell_x, cell_y, type_id, 0.0, 1.0);
}

function RemoveGroundTile(cell_x, cell_y)
{
	Stage_RemoveGroundTile(cell_x, cell_y);
}
