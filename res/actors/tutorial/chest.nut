// The tutorial chest's opening: the lid swings up and stays up; the coins come from the game's
// loot of the interaction "loot". Called with the chest's handle, then the opener's.

function OnInteraction(so_self, so_activator)
{
	Actor_PlayAnimation(so_self, "open");
}
