// The hub's book of perks: offered when the hub allows its objects to be used; using it opens the
// perk collection.

function IsInteractionAvailable(so_self, so_activator)
{
	return ShouldHubObjectInteractionBeAvailable(so_self, so_activator);
}

function OnInteraction(so_self, so_activator)
{
	UI_PushScreen("PerkInfo");
}
