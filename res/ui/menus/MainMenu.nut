// Main menu: "Quit" ends the program; "Play" restarts the menu's timeline event until there is
// a game to start.

function OnClick(name)
{
	if (name == "quit_button")
		DR_SignalShutdown();
}
