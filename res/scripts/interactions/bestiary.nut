// The hub's bestiary lectern: offered when the hub allows its objects to be used; using it opens
// the bestiary at its first page.

function IsInteractionAvailable(so_self, so_activator)
{
	return ShouldHubObjectInteractionBeAvailable(so_self, so_activator);
}

function OnInteraction(so_self, so_activator)
{
	UI_PushScreen("Bestiary");
}
