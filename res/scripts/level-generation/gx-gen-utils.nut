// Helpers that level generation runs in a script VM of its own while it builds a level.

// The water layers of a flooded level: one layer of the water actor type `type` at the height
// `level` (stage units) over the whole stage. Answers the number of layers made: the layer is
// checked and announced here, but the script API has no way yet to create a stage object, so
// none is made.
// stand-in(scripting): the layer actor is created once scripts can create actors.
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
	DR_Print(format("MakeWaterLayers: %s at level %d\n", type, level.tointeger()));
	return 0;
}
