// The lever's pull: the game hears "remote_activate" through the lever's command; these hooks
// only tell the console how the pull goes. Each is called with the lever's handle, then the
// handle of the actor pulling it.

function OnInteractionStarted(so_self, so_activator)
{
	print("The lever starts to move.\n");
}

function OnInteractionCancelled(so_self, so_activator)
{
	print("The lever springs back.\n");
}

function OnInteraction(so_self, so_activator)
{
	print("The lever clicks into place.\n");
}
