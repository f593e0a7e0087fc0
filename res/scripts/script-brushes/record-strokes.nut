// Records every call the editor makes of this brush in the stage's key value
// "script_brush_calls" (one "name(arguments);" each), so that a stroke can be read back.
// Its setting "label" starts every record.

label <- "record";

function Record(text)
{
	local store = Stage_GetKeyValueStore();
	local calls = KeyValueStore_GetKeyValueAsString(store, "script_brush_calls");
	if (calls == null)
		calls = "";
	KeyValueStore_SetKeyValueString(store, "script_brush_calls", calls + label + ":" + text + ";");
}

function Point(x, y)
{
	return x.tointeger() + "," + y.tointeger();
}

function GetHelpText()
{
	return "Records each call in the stage key value script_brush_calls. Radius: BRUSH_RADIUS.";
}

function OnInitialize(values)
{
	KeyValueStore_SetKeyValueString(values, "label", "record");
}

function OnActivated(values)
{
	local text = KeyValueStore_GetKeyValueAsString(values, "label");
	if (text != null)
		label = text;
}

function OnKeyDown(key)
{
	Record("key(" + key + ")");
}

function OnMouseDownAtGroundPosition(x, y)
{
	Record("down(" + Point(x, y) + ",r" + BRUSH_RADIUS + ")");
}

function OnMouseButtonDownAtGroundPosition(button, x, y)
{
	Record("button_down(" + button + ")");
}

function OnMouseMoveAtGroundPosition(x, y)
{
	Record("move(" + Point(x, y) + ")");
}

function OnMouseMoveWithButtonDownAtGroundPosition(button, x, y)
{
	Record("move_button(" + button + ")");
}

function OnMouseUpAtGroundPosition(x, y)
{
	Record("up(" + Point(x, y) + ")");
}

function OnMouseButtonUpAtGroundPosition(button, x, y)
{
	Record("button_up(" + button + ")");
}

function OnDraw(x, y)
{
	// Drawn every frame: only the last point is kept.
	KeyValueStore_SetKeyValueString(Stage_GetKeyValueStore(), "script_brush_drawn_at", x + "," + y);
}
