// The check a generated level passes before it is played: the features its instructions ask
// for are placed, the players have a start, there is a way out, and the exits and the feature
// objects are reached on foot from the start (a walk over the ground cells round the walls).
#pragma once

#include "engine/core/string.h"

class Stage;
struct LevelInstructions;

// What is wrong with the generated level before its enemies, for the log ("missing EXIT;
// unreached ..."); empty when the level is playable. The features the enemy step places (the
// boss, the revenge target, the bloodstones it carries) are that step's to report.
String CheckGeneratedLevel(Stage* stage, const LevelInstructions& level);
