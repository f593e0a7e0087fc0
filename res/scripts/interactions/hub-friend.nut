// The hub friend's talk: offered while the friend has a conversation to tell and is not telling
// one; using it starts the conversation with the player who pressed.

function IsInteractionAvailable(so_self, so_activator)
{
	return ShouldHubFriendTalkInteractionBeAvailable(so_self, so_activator);
}

function OnInteraction(so_self, so_activator)
{
	OnHubFriendTalk(so_self, so_activator);
}
