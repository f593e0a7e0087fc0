// A marker that greets actors walking into it and counts them while the level runs.
// The stage calls these hooks with the marker's handle and the actor's handle.

visitors <- 0;

function OnGameStart(marker)
{
	visitors = 0;
}

function OnActorEnter(marker, actor)
{
	visitors += 1;
	print("Welcome, visitor " + visitors + "\n");
}

function OnActorLeave(marker, actor)
{
	print("Farewell\n");
}
