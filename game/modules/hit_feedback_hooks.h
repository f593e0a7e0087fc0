// The game core's part in the hit feedback: the particle maker's damage numbers float as the
// game's actor notifications, and its hit overlay is the camera's flash of the game's hit image.
#pragma once

// Fills the slots of the game's particle maker (DamageEffects::GetMaker); at game start-up.
void InstallHitFeedbackHooks();
// Empties them again (tests).
void RemoveHitFeedbackHooks();
