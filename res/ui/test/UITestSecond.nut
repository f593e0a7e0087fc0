// Second UI test screen: the back action (Escape, a gamepad's B) leaves it.

function OnBackAction()
{
	UI_PopScreen("UITestSecond");
}
