// The red gate's word to a player without the red key who comes near: what opens it, over the
// player, as the locked bars rattle. Called with the gate's handle, then the handle of the actor
// that came near.

function IsInteractionAvailable(so_self, so_activator)
{
	return !HasKey("red");
}

function OnInteraction(so_self, so_activator)
{
	PopNotification(so_activator, StageObject_GetKeyValueStringLocalized(so_self, "locked_text"));
	Actor_PlayAnimation(so_self, "rattle");
}
