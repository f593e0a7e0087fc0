// The blood altar: using it opens the character perk altar for the player who used it. Taking a
// perk there disables this interaction, so a used altar cannot be opened again.

function OnInteraction(so_self, so_activator)
{
	PushCharacterPerkChanger(so_self, so_activator);
}
