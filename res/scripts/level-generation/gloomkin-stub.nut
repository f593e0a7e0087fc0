// The stage of a generated level: loading this script as a stage generates and enters the
// current quest level. When there is no game or stage to generate it into, the level is a small
// empty grid, so the stage still loads.

if (!GenerateLevel())
{
	InitializeEmptyStage(16, 16);
}
