// The hub's map table: using it opens the world map, where the players choose their next quest.

function OnInteraction(so_self, so_activator)
{
	UI_PushScreen("WorldMap");
}
