// The hub's stash chest: offered when the hub allows its objects to be used (the hub friend not
// waiting to talk); using it opens the stash of every item the players own.

function IsInteractionAvailable(so_self, so_activator)
{
	return ShouldHubObjectInteractionBeAvailable(so_self, so_activator);
}

function OnInteraction(so_self, so_activator)
{
	UI_PushScreen("Stash");
}
