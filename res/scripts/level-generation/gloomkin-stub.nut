// The stage of a generated level: loading this script as a stage asks the game to generate the
// current quest level into it. When the generator makes nothing, the level is a small empty
// grid, so the level still loads and plays.

if (!GenerateLevel())
{
	InitializeEmptyStage(16, 16);
}
