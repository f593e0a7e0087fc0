// A stage script: when the stage's game starts it prints how many of the stage's markers carry
// the tag "counted".

function OnGameStart()
{
	local counted = Stage_QueryStageObjectsWithTag(STAGE_OBJECT_TYPE_MARKER, "counted");
	print("Stage '" + Stage_GetName() + "' starts with " + counted.len() + " counted markers\n");
}
