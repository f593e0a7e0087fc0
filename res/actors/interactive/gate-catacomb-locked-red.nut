// The red gate's unlocking: offered only to a player carrying the red key; the key is used up,
// the portcullis rises, the gate stops being solid and the routes through it are rebuilt.
// Called with the gate's handle, then the handle of the actor unlocking it.

function IsInteractionAvailable(so_self, so_activator)
{
	return HasKey("red");
}

function OnInteraction(so_self, so_activator)
{
	ConsumeKey("red");
	Actor_PlayAnimation(so_self, "open");
	Actor_SetActorFlag(so_self, "SOLID", false);
	Actor_SetInteractionEnabled(so_self, "locked", false);
	StageObject_AddTag(so_self, "DOOR_OPEN");
	local at = StageObject_GetStagePosition(so_self);
	UpdateRoadmapsAroundPoint(at[0], at[1], 150.0);
}
