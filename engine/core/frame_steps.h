// What engine areas hand the main frame: the renderer implementation's operations, which
// the graphics area installs when it fills its sub-table. The frame only calls what is here.
#pragma once

// The depths of the renderer's world, view and projection transform stacks and of its
// render-target stack: -1 when a stack is empty, changed by one with every push and pop.
struct dr_render_stack_depths_t {
    int world;
    int view;
    int projection;
    int render_targets;
};

// The renderer implementation: the operations of the renderer in use, installed when its
// graphics sub-table is filled. While DRI_RendererOperations is null there is no renderer
// implementation and frames do no program work. Every operation must be set.
struct dr_renderer_operations_t {
    // Renderer start: the base entries of the stacks; false when the graphics cannot be set up.
    bool (*Start)();
    // Renderer shutdown: drawing state cleared, stacks emptied.
    void (*Stop)();
    // At frame start: drawing state back to its defaults (alpha and colour 1, 1, 1, 1, no
    // scissor rectangle, no cached textures) and the frame's vertex buffer bound.
    void (*BeginFrame)();
    // After the program's Draw: the drawing state back to its frame defaults.
    void (*ResetDrawingState)();
    void (*GetStackDepths)(dr_render_stack_depths_t* depths);
    // Processes at most max_entries entries of the resource queue, then the buffer and shader
    // queues; returns the number of resource entries processed.
    int (*ProcessQueues)(int max_entries);
    // At frame end: draws what the frame wrote and hands it to the rendering context.
    void (*EndFrame)();
    // Set by a stand-in that keeps the frame's state without drawing: it answers no renderer
    // queries and packs colours in the order used before a renderer exists.
    bool stand_in;
};

extern const dr_renderer_operations_t* DRI_RendererOperations;

// Whether a renderer implementation that answers renderer queries is installed.
bool DRI_RendererImplementationExists();
