// In-game tutorial: Enter, Space, Escape or a gamepad's B button close it (the "close" button
// pops it by itself), and the stage screen is on top again.

function IsCloseKey(key)
{
	return key == 13 || key == 27 || key == 32 || key == 827 || key == 891 || key == 955 || key == 1019;
}

function OnKeyDown(key)
{
	if (IsCloseKey(key))
		UI_PopScreen();
}
