// The tutorial lever's pull: the lever swings back, and the gate of the id "tutorial_gate"
// rises and stops being solid; the routes through it are rebuilt. Called with the lever's
// handle, then the handle of the actor pulling it.

function OnInteraction(so_self, so_activator)
{
	Actor_PlayAnimation(so_self, "pull");
	local gate = StageObject_GetById("tutorial_gate");
	if (gate == null)
		return;
	Actor_PlayAnimation(gate, "open");
	Actor_SetActorFlag(gate, "SOLID", false);
	local at = StageObject_GetStagePosition(gate);
	UpdateRoadmapsAroundPoint(at[0], at[1], 150.0);
}
