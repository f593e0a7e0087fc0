// The renderer's start, shutdown and frame steps, installed as the engine's renderer
// implementation when the graphics sub-table is filled.
#pragma once

class ContextImplementation;

// Makes the renderer the one the main frame drives (DRI_RendererOperations).
void DRI_InstallRenderer();
// The context the next start uses; null (the default) takes the platform's.
void DRI_ChooseRendererContext(ContextImplementation* context);
// Releases every GPU object, resets the drawing state and closes the context; nothing when
// the renderer is not started.
void DRI_StopRenderer();
