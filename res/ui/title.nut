// Title screen: the prompt blinks while the screen waits for the player.

function OnEnter()
{
	UI_SetVisible("press_to_start", true);
}

function OnUpdate(dt)
{
	if (UI_IsIntervalElapsed(0.5))
		UI_SetVisibleWithAnimation("press_to_start", !UI_GetProperty("press_to_start", "visible"));
}
