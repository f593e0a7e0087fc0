// Title screen: the prompt fades out and in every half second while the screen waits.

blink_time <- 0.0;

function OnEnter()
{
	blink_time = 0.0;
	UI_SetVisible("press_to_start", true);
}

function OnUpdate(dt)
{
	blink_time += dt;
	if (blink_time < 0.5)
		return;
	blink_time -= 0.5;
	UI_SetVisibleWithAnimation("press_to_start", !UI_GetProperty("press_to_start", "visible"));
}
