// A hub object's answer while the hub friend has something new to say: the object's own use
// waits until the friend has been heard, and pressing USE beside it says so over the object
// rather than doing nothing. Offered exactly when the object's own use is not and the friend
// has a conversation to tell and is not telling one; the words are the friend's "waiting_text".

function IsInteractionAvailable(so_self, so_activator)
{
	local friend = StageObject_GetById("hub_friend");
	if (!friend || ShouldHubObjectInteractionBeAvailable(so_self, so_activator)) return false;
	return ShouldHubFriendTalkInteractionBeAvailable(friend, so_activator) == true;
}

function OnInteraction(so_self, so_activator)
{
	local friend = StageObject_GetById("hub_friend");
	if (friend) PopNotification(so_self, StageObject_GetKeyValueStringLocalized(friend, "waiting_text"));
}
