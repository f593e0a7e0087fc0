// Drinking from a healing fountain: offered only to a player who has lost hit points. The player
// gets back the share of its health the prompt shows, flashes green under a rise of sparkles and
// the water gurgles. A fountain gives one drink: the interaction is spent afterwards, and the
// fountain shows it is spent, its water and its heart gone dark and its light out. Called with
// the fountain's handle, then the player's.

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
	Actor_PlayAnimation(so_self, "drink");
	Actor_SwitchModel(so_self, "models/objects/healing-fountain-spent.model");
	local light = StageObject_GetKeyValueStageObjectReference(so_self, "light");
	if (light != null)
		Light_SetIntensity(light, 0.0);
}
