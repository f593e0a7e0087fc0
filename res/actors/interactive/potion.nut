// Taking a potion: offered only to a player who has lost hit points, so that a potion is never
// wasted on a whole player. The player gets back what the prompt shows (the red potion a share
// of its health, the full potion all of it), flashes green under a rise of sparkles, and the
// bottle is gone with its gulp. Called with the potion's handle, then the player's.

function IsInteractionAvailable(so_self, so_activator)
{
	return Actor_GetAttributeHitPoints(so_activator) < Actor_GetAttributeMaximumHitPoints(so_activator);
}

function OnInteraction(so_self, so_activator)
{
	local heal = Command_Create("custom_heal");
	KeyValueStore_SetKeyValueFloat(Command_GetKeyValueStore(heal), "amount", GetHealAmountFromInteractive(so_self, so_activator));
	Stage_SendStageObjectCommandWithDelete(so_activator, heal);
	local flash = Command_Create("flash");
	KeyValueStore_SetKeyValueFloat(Command_GetKeyValueStore(flash), "flash_length", 0.5);
	Stage_SendStageObjectCommandWithDelete(so_activator, flash);
	local at = StageObject_GetStagePosition(so_activator);
	Stage_SpawnEffect("effects/heal-sparkles.xml", at[0], at[1], at[2], 0.0);
	Stage_KillActorAndStartDeathAnimation(so_self, "taken");
}
