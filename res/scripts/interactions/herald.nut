// The herald's proclamation: it turns to face the square, walks its few steps while it calls
// out, stops, bows its head for a moment and says its piece. Each action waits for the one
// before it; a new listener starts the proclamation over.

function OnInteraction(so_self, so_activator)
{
	Actor_ClearActionQueue(so_self);
	Actor_QueueActionTurn(so_self, 180.0);
	Actor_QueueActionPlayAnimation(so_self, "walk", false);
	Actor_QueueActionWait(so_self, 1.5);
	Actor_QueueActionStopAnimation(so_self, "walk", false);
	Actor_QueueActionPlayAnimation(so_self, "idle", false);
	Actor_QueueActionWait(so_self, 0.5);
	Actor_QueueActionRunScript(so_self, "print(\"Hear ye: the gates close at nightfall.\\n\");");
}
