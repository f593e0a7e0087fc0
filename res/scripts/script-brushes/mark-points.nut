// Marks where the left button is pressed and let go: each press and release is recorded in the
// stage's key value "script_brush_calls". It has no help text and no preview of its own, so the
// editor shows its default help text and draws its circle.

function Record(text)
{
	local store = Stage_GetKeyValueStore();
	local calls = KeyValueStore_GetKeyValueAsString(store, "script_brush_calls");
	if (calls == null)
		calls = "";
	KeyValueStore_SetKeyValueString(store, "script_brush_calls", calls + "mark:" + text + ";");
}

function OnMouseButtonDownAtGroundPosition(button, x, y)
{
	if (button == 510)
		Record("down(" + x.tointeger() + "," + y.tointeger() + ",r" + BRUSH_RADIUS + ")");
}

function OnMouseButtonUpAtGroundPosition(button, x, y)
{
	if (button == 510)
		Record("up(" + x.tointeger() + "," + y.tointeger() + ")");
}
