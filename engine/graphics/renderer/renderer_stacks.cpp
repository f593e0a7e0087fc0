// The stacks of the drawing state as graphics services: projection, view and world
// transforms, render-target sets, scissor rectangles and shaders. A push onto a full stack
// or a pop from an empty one shows a popup and leaves that stack as it is.
#include <string.h>

#include "engine/core/geometry.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/shader.h"

namespace {

constexpr int kFull = DRI_RENDERER_STACK_SIZE - 1;

HighLevelRenderer* Renderer() { return DRI_GetRendererObjects().renderer; }

dr_matrix4_t Identity() {
    dr_matrix4_t m = {};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

void Popup(const char* text) {
    if (dr) dr->DR_Popup(1, "%s", text);
}

// --- Transforms

void PushProjectionTransform(const dr_matrix4_t* matrix) {
    DRI_FlushPendingBatch();
    HighLevelRenderer* r = Renderer();
    if (r->projection_top >= kFull) {
        Popup("HighLevelRenderer::PushProjectionTransform(): Attempting to push to full stack.");
        return;
    }
    const dr_matrix4_t entry = matrix ? *matrix : r->GetDefaultProjection();
    r->PushProjection(entry);
}

void PopProjectionTransform() {
    DRI_FlushPendingBatch();
    if (!Renderer()->PopProjection())
        Popup("HighLevelRenderer::PopProjectionTransform(): Attempting to pop from empty stack.");
}

dr_matrix4_t PeekProjectionTransform() {
    HighLevelRenderer* r = Renderer();
    return r->projection_top >= 0 ? r->projection_stack[r->projection_top] : r->GetDefaultProjection();
}

void PushViewTransform(const dr_matrix4_t* matrix) {
    DRI_FlushPendingBatch();
    HighLevelRenderer* r = Renderer();
    if (r->view_top >= kFull) {
        Popup("HighLevelRenderer::PushViewTransform(): Attempting to push to full stack.");
        return;
    }
    r->view_stack[++r->view_top] = matrix ? *matrix : Identity();
    r->view_world_valid = r->view_position_valid = false;
}

void PopViewTransform() {
    DRI_FlushPendingBatch();
    HighLevelRenderer* r = Renderer();
    if (r->view_top <= 0) {
        Popup("HighLevelRenderer::PopViewTransform(): Attempting to pop from empty stack.");
        return;
    }
    r->view_top--;
    r->view_world_valid = r->view_position_valid = false;
}

dr_matrix4_t PeekViewTransform() {
    HighLevelRenderer* r = Renderer();
    return r->view_top >= 0 ? r->view_stack[r->view_top] : Identity();
}

// The new entry is the current top x the matrix; null pushes the identity itself.
void PushWorld(const dr_matrix4_t* matrix, bool combine) {
    HighLevelRenderer* r = Renderer();
    if (r->world_top >= kFull) {
        Popup("HighLevelRenderer::PushWorldTransform(): Attempting to push to full stack.");
        return;
    }
    dr_matrix4_t entry = Identity();
    if (matrix && combine && r->world_top >= 0) {
        MultiplyMatrices4x4(entry.m, r->world_stack[r->world_top].m, matrix->m);
    } else if (matrix) {
        entry = *matrix;
    }
    r->world_stack[++r->world_top] = entry;
    r->view_world_valid = false;
}

void PopWorld() {
    HighLevelRenderer* r = Renderer();
    if (r->world_top <= 0) {
        Popup("HighLevelRenderer::PopWorldTransform(): Attempting to pop from empty stack.");
        return;
    }
    r->world_top--;
    r->view_world_valid = false;
}

void PushWorldTransform(const dr_matrix4_t* matrix) {
    DRI_FlushPendingBatch();
    PushWorld(matrix, true);
}

void PopWorldTransform() {
    DRI_FlushPendingBatch();
    PopWorld();
}

dr_matrix4_t PeekWorldTransform() {
    HighLevelRenderer* r = Renderer();
    return r->world_top >= 0 ? r->world_stack[r->world_top] : Identity();
}

// --- Render targets

void PushRenderTargets(const dr_render_target_set_t* targets) {
    HighLevelRenderer* r = Renderer();
    // The push goes onto three stacks. When one of them is full none changes, and the pop
    // that matches the refused push does nothing, so it cannot take away an outer target.
    const bool targets_full = r->target_top >= kFull;
    const bool projection_full = r->projection_top >= kFull;
    const bool world_full = r->world_top >= kFull;
    if (targets_full || projection_full || world_full) {
        if (targets_full) Popup("HighLevelRenderer::PushRenderTargets(): Attempting to push to full stack.");
        if (projection_full) Popup("HighLevelRenderer::PushProjectionTransform(): Attempting to push to full stack.");
        if (world_full) Popup("HighLevelRenderer::PushWorldTransform(): Attempting to push to full stack.");
        r->refused_target_pushes++;
        return;
    }
    dr_render_target_set_t set = {};
    if (targets) set = *targets;
    r->PushRenderTargets(set);
    DRI_FlushPendingBatch();
    r->PushProjection(r->GetDefaultProjection());
    PushWorld(nullptr, false);
}

void PushRenderTarget(dr_bitmap_t* color_target) {
    dr_render_target_set_t set = {};
    set.color[0] = color_target;
    PushRenderTargets(&set);
}

void PushRenderTargetWithDepth(dr_bitmap_t* color_target, dr_bitmap_t* depth_target) {
    dr_render_target_set_t set = {};
    set.color[0] = color_target;
    set.depth = depth_target;
    PushRenderTargets(&set);
}

void PopRenderTargets() {
    HighLevelRenderer* r = Renderer();
    if (r->refused_target_pushes > 0) {
        r->refused_target_pushes--;
        return;
    }
    if (!r->PopRenderTargets()) Popup("HighLevelRenderer::PopRenderTargets(): Attempting to pop from empty stack.");
    DRI_FlushPendingBatch();
    PopWorld();
    if (!r->PopProjection()) Popup("HighLevelRenderer::PopProjectionTransform(): Attempting to pop from empty stack.");
}

dr_bitmap_t* PeekRenderTargets() {
    HighLevelRenderer* r = Renderer();
    return r->target_top >= 0 ? r->target_stack[r->target_top].color[0] : nullptr;
}

// --- Scissor rectangles

void UseScissor(HighLevelRenderer* r, const int32_t* rectangle) {
    memcpy(r->scissor, rectangle, sizeof(r->scissor));
    r->scissor_applied = false;
    r->in_sync = false;
}

void PushScissorRectangle(int x, int y, int width, int height) {
    HighLevelRenderer* r = Renderer();
    if (r->scissor_top >= kFull) {
        Popup("HighLevelRenderer::PushScissorRectangle(): Attempting to push to full stack.");
        return;
    }
    const int32_t left = x > 0 ? x : 0;
    const int32_t top = y > 0 ? y : 0;
    const int32_t visible_width = width + (x < 0 ? x : 0);
    const int32_t visible_height = height + (y < 0 ? y : 0);
    int32_t rectangle[4] = {left, top, left + (visible_width > 0 ? visible_width : 0),
                            top + (visible_height > 0 ? visible_height : 0)};
    if (r->scissor_top >= 0) {
        const int32_t* outer = r->scissor_stack[r->scissor_top];
        if (rectangle[1] < outer[3] && outer[1] < rectangle[3] && outer[0] < rectangle[2] && rectangle[0] < outer[2]) {
            for (int k = 0; k < 2; k++) rectangle[k] = rectangle[k] > outer[k] ? rectangle[k] : outer[k];
            for (int k = 2; k < 4; k++) rectangle[k] = rectangle[k] < outer[k] ? rectangle[k] : outer[k];
        } else {
            memset(rectangle, 0, sizeof(rectangle));
        }
    }
    memcpy(r->scissor_stack[++r->scissor_top], rectangle, sizeof(rectangle));
    UseScissor(r, rectangle);
}

void PopScissorRectangle() {
    HighLevelRenderer* r = Renderer();
    if (r->scissor_top < 0) {
        Popup("HighLevelRenderer::PopScissorRectangle(): Attempting to pop from empty stack.");
        return;
    }
    r->scissor_top--;
    if (r->scissor_top >= 0) {
        UseScissor(r, r->scissor_stack[r->scissor_top]);
    } else {
        r->ClearScissor();
    }
}

// --- Shaders

void PushShader(dr_shader_t* shader) {
    HighLevelRenderer* r = Renderer();
    if (r->shader_top >= kFull) {
        Popup("HighLevelRenderer::PushShader(): Attempting to push to full stack.");
        return;
    }
    if (!shader) shader = r->default_shader;
    r->SetShader(shader);
    r->shader_stack[++r->shader_top] = shader;
}

void PopShader() {
    HighLevelRenderer* r = Renderer();
    if (r->shader_top < 0) {
        Popup("HighLevelRenderer::PopShader(): Attempting to pop from empty stack.");
        return;
    }
    r->shader_top--;
    dr_shader_t* shader = r->shader_top >= 0 ? r->shader_stack[r->shader_top] : nullptr;
    r->SetShader(shader ? shader : r->default_shader);
}

}  // namespace

void DRI_FillRendererStackSlots(dr_graphics_api_t* t) {
    t->DR_Graphics_PeekProjectionTransform = PeekProjectionTransform;
    t->DR_Graphics_PeekRenderTargets = PeekRenderTargets;
    t->DR_Graphics_PeekViewTransform = PeekViewTransform;
    t->DR_Graphics_PeekWorldTransform = PeekWorldTransform;
    t->DR_Graphics_PopProjectionTransform = PopProjectionTransform;
    t->DR_Graphics_PopRenderTargets = PopRenderTargets;
    t->DR_Graphics_PopScissorRectangle = PopScissorRectangle;
    t->DR_Graphics_PopShader = PopShader;
    t->DR_Graphics_PopViewTransform = PopViewTransform;
    t->DR_Graphics_PopWorldTransform = PopWorldTransform;
    t->DR_Graphics_PushProjectionTransform = PushProjectionTransform;
    t->DR_Graphics_PushRenderTarget = PushRenderTarget;
    t->DR_Graphics_PushRenderTargets = PushRenderTargets;
    t->DR_Graphics_PushRenderTargetWithDepth = PushRenderTargetWithDepth;
    t->DR_Graphics_PushScissorRectangle = PushScissorRectangle;
    t->DR_Graphics_PushShader = PushShader;
    t->DR_Graphics_PushViewTransform = PushViewTransform;
    t->DR_Graphics_PushWorldTransform = PushWorldTransform;
}
