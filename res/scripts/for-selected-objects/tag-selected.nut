// Tags every selected stage object "reviewed" and records how many times it was reviewed in
// its key value "review_count".

function ApplyActionForStageObject(so_handle)
{
	StageObject_AddTag(so_handle, "reviewed");
	local count = StageObject_GetKeyValue(so_handle, "review_count", 0);
	StageObject_SetKeyValueInteger(so_handle, "review_count", count + 1);
}
