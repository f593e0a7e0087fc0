// The quest map shown at a level exit: the running quest's network drawn into the stage
// screen's "qmap_exit" component, the exit's next level highlighted in the activator's colour.
#pragma once

#include <stdint.h>

class GloomkinModuleQuestStructure;
class SOActor;

// The stage screen's exit preview component.
constexpr const char* kQuestExitPreviewComponent = "qmap_exit";

// Draws the network into the "Stage" screen's "qmap_exit" component as seen from inside the
// level, with the next level highlighted for the activator's player; nothing without the
// network, the screen or the component.
void DrawQuestExitPreview(GloomkinModuleQuestStructure* network, int32_t next_level, SOActor* activator,
                          float alpha);
