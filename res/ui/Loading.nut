// Loading screen: says in the log when the framework has started and the menu takes over.

function OnScreenMessage(key, value)
{
	if (key == "LoadingReady")
		print("Loading screen: LoadingReady.");
}
