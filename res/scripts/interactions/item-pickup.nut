// An item lying in the world: the player who walks onto it is offered it in the item picker,
// next to what that player wears in the same slot. Called with the collectible's handle, then
// the handle of the player.

function OnInteraction(so_self, so_activator)
{
	UI_SendScreenMessage("ItemPicker", "collectible", so_self.tostring());
	UI_SendScreenMessage("ItemPicker", "collector", so_activator.tostring());
	UI_PushScreen("ItemPicker");
}
