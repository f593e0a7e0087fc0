// The gear vendor's shop: offered when the hub allows its objects to be used (the hub friend
// not waiting to talk); using it opens the vendor screen, which says so while it has no stock.

function IsInteractionAvailable(so_self, so_activator)
{
	return ShouldHubObjectInteractionBeAvailable(so_self, so_activator);
}

function OnInteraction(so_self, so_activator)
{
	UI_PushScreen("GearVendor");
}
