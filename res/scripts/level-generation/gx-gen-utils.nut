// Helpers that level generation runs in a script VM of its own while it builds a level.

// The water layers of a flooded level: one layer of the water actor type `type` at the height
// `level` (stage units) over the whole stage, centred on it. Answers the number of layers made.
function MakeWaterLayers(type, level)
{
	if (typeof type != "string" || type.len() == 0)
	{
		DR_Print("MakeWaterLayers: no water type given\n");
		return 0;
	}
	if (typeof level != "integer" && typeof level != "float")
	{
		DR_Print("MakeWaterLayers: the water level is not a number\n");
		return 0;
	}
	if (!DR_FileExists(type))
	{
		DR_Print(format("MakeWaterLayers: water type '%s' not found\n", type));
		return 0;
	}
	local cell = Stage_GetCellSize();
	local layer = Stage_CreateActor(type, Stage_GetWidth() * cell * 0.5, Stage_GetHeight() * cell * 0.5, level);
	if (layer == null)
	{
		DR_Print(format("MakeWaterLayers: no layer of '%s' could be made\n", type));
		return 0;
	}
	DR_Print(format("MakeWaterLayers: %s at level %d\n", type, level.tointeger()));
	return 1;
}
