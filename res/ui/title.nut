// Title screen: the screen comes up from black, the fader settling as a dim veil over the
// background, and the prompt fades out and in every half second while the screen waits.

blink_time <- 0.0;
fade_time <- 0.0;

// Seconds the fader takes from black to its resting veil.
const FADE_SECONDS = 0.75;
const FADER_REST_ALPHA = 0.35;

function OnEnter()
{
	blink_time = 0.0;
	fade_time = 0.0;
	UI_SetProperty("fader", "alpha", 1.0);
	UI_SetVisible("press_to_start", true);
}

function OnUpdate(dt)
{
	if (fade_time < FADE_SECONDS)
	{
		fade_time += dt;
		local t = fade_time < FADE_SECONDS ? fade_time / FADE_SECONDS : 1.0;
		UI_SetProperty("fader", "alpha", 1.0 - (1.0 - FADER_REST_ALPHA) * t);
	}
	blink_time += dt;
	if (blink_time < 0.5)
		return;
	blink_time -= 0.5;
	UI_SetVisibleWithAnimation("press_to_start", !UI_GetProperty("press_to_start", "visible"));
}
