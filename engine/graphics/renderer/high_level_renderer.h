// The renderer core: the drawing state the graphics services request, and its application to
// OpenGL ES before a draw or clear, touching only the groups marked out of date (render
// targets and viewport, scissor, shader, textures, samplers, blend, render states). Also the
// default projection and the transform constants of shaders. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/renderer_implementation.h"

struct dr_bitmap_t;
struct dr_shader_t;

// RenderTargetSet: four colour targets, a depth target (null where none) and the face of
// each colour target that is a cube map. The empty set means the screen.
struct dr_render_target_set_t {
    dr_bitmap_t* color[4];
    dr_bitmap_t* depth;
    int32_t faces[4];
};

bool DRI_SameRenderTargets(const dr_render_target_set_t& a, const dr_render_target_set_t& b);

// Blend modes; 0 has every factor and equation 0.
enum : int32_t {
    DR_BLEND_NORMAL = 1,
    DR_BLEND_ADDITIVE = 2,
    DR_BLEND_REPLACE = 3,
    DR_BLEND_SUBTRACTIVE = 4,
    DR_BLEND_MULTIPLY = 5,
    DR_BLEND_MULTIPLY_2X = 6,
    DR_BLEND_MULTIPLY_ADD = 7,
    DR_BLEND_MIX_ADD = 8,
};

// The GL factors and equations of a blend mode: colour source, colour destination, alpha
// source, alpha destination, colour equation, alpha equation. Out-of-range modes as 0.
struct dr_blend_factors_t {
    GLenum color_source, color_destination, alpha_source, alpha_destination;
    GLenum color_equation, alpha_equation;
};
dr_blend_factors_t DRI_GetBlendFactors(int32_t mode);

// The default projection for a w x h target with the depth parameters near, d and far:
// pixel coordinates with a top-left origin map to clip space, points at z = d one-to-one.
dr_matrix4_t DRI_DefaultProjection(float width, float height, float near_value, float d, float far_value);

enum { DRI_RENDERER_STACK_SIZE = 32, DRI_RENDER_STATE_COUNT = 32, DRI_RENDERER_UNITS = 8 };

// HighLevelRenderer: the one requested drawing state with its stacks.
class HighLevelRenderer {
public:
    explicit HighLevelRenderer(RendererImplementation* implementation);

    // Brings GL in line with the request: targets and viewport, scissor, the current shader's
    // texture inputs, shader, textures, address modes and filters, blend, render states.
    void ApplyState();
    // Records the set as requested; false when nothing changed. replaced is the set it
    // replaces (for the autoscale switch between the screen and a target).
    bool SetRenderTargets(const dr_render_target_set_t& targets, const dr_render_target_set_t& replaced);
    // Default projection for colour target 0 at the top of the render-target stack, cached.
    dr_matrix4_t GetDefaultProjection();
    // The top of the projection stack, or the default projection for the applied target.
    dr_matrix4_t GetProjection();
    // Writes the current transforms into the constants whose semantic asks for one; a changed
    // constant is marked dirty and *clean cleared.
    void UpdateTransformConstants(ShaderTool::ShaderConstantTable* constants, bool* clean);
    // Requested state back to the start: no targets, no shader, empty units, no scissor,
    // everything zero and out of sync (the scissor counts as applied); identity view and
    // world and the screen on the stacks; the quad template white at the default depth.
    void ResetRequestedState();
    // The end of renderer start, after the built-in shaders and WHITE_TEXTURE were made: reset
    // the state, bind the screen, clear it black and present. True when WHITE_TEXTURE exists.
    bool InitBuiltIns();
    // The state the frame puts back after every Draw of the program: colour white, blend
    // NORMAL, the default shader, address modes CLAMP and filters LINEAR in every unit, render
    // states 0 to 4 at 1, 0, 0, 3, 0, and the default depth at the depth range's middle value.
    void ApplyFrameDefaults();
    // Drawing colour white: the colour, its packed bytes and the quad template's corners.
    void SetColorWhite();
    // Nothing on any texture unit (the shader's own inputs and WHITE_TEXTURE apply at draw).
    void ClearTextureUnits();

    // Drawing-state setters: each clears its group's applied flag and the in-sync flag on a
    // change.
    void SetBlend(int32_t mode);
    void SetRenderState(int32_t index, int32_t value);  // clears the flag even when equal
    // Scissor in top-left pixels, clipped at 0; a negative width or height gives an empty box.
    void SetScissorRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
    void ClearScissor();  // no scissor
    void SetShader(dr_shader_t* shader);
    // The bitmap's texture, or WHITE_TEXTURE's when it has none, or nothing.
    void SetTexture(int32_t unit, dr_bitmap_t* bitmap);
    void SetTextureAddressMode(int32_t unit, int32_t s, int32_t t, int32_t r);
    void SetTextureFilter(int32_t unit, int32_t minification, int32_t magnification, int32_t mip);
    void SetDepthRange(float near_value, float d, float far_value);
    // Clears of the current targets under the current scissor; the state is applied first.
    void Clear(float red, float green, float blue, float alpha, float depth);
    void ClearRGBA(float red, float green, float blue, float alpha);
    void ClearRGB(float red, float green, float blue) { ClearRGBA(red, green, blue, 1.0f); }
    void ClearDepth(float depth);
    // Flushes the pending batch, then applies the state when it is out of sync.
    void Sync();
    // Before a texture is destroyed: the pending batch flushed, then the texture taken off
    // every unit that has it.
    void UnbindTexture(GL::Texture* texture);
    // The eye position of the top of the view stack, cached until the view stack changes.
    const float* GetViewPosition();
    // The texture size of colour target 0 at the top of the render-target stack, or the
    // screen size when the top is the screen.
    void GetRenderTargetSize(int* width, int* height) const;
    // Draws indexed primitives (GL_TRIANGLES or GL_LINES, index_count 16-bit indices) from the
    // two buffers under the current state: transform constants, viewport dimensions and dirty
    // constants of the current shader, then the vertex layout and the samplers. More than one
    // instance draws instanced. Without apply_state the state is drawn as it was last applied
    // (the batch's flush: its vertices belong to that state, not to a newer request).
    void DrawIndexed(VertexBufferStorage* vertices, IndexBufferStorage* indices, GLenum mode, int32_t index_count,
                     int32_t instances, bool apply_state = true);
    // Whether vertices of alpha 1 drawn under the applied state give the same pixels with
    // blending off: NORMAL blending, a program that leaves their alpha at 1 (the default
    // shader's untextured twin, or the default shader on WHITE_TEXTURE) and colour targets of
    // fixed-point formats (the screen, 8-bit bitmaps), where src * 1 + dst * 0 is src and the
    // alpha 1 + dst alpha saturates to 1. Float targets keep blending: their alpha does not
    // saturate, and 0 * dst is not 0 for an infinite or NaN dst.
    bool OpaqueVerticesNeedNoBlending() const;

    // Stacks (their push and pop operations belong to the graphics services).
    bool PushRenderTargets(const dr_render_target_set_t& targets);
    bool PopRenderTargets();
    bool PushProjection(const dr_matrix4_t& matrix);
    bool PopProjection();

    RendererImplementation* implementation() const { return gl_; }
    // The drawing state outlives the backend: renderer start hands it the new one, shutdown null.
    void set_implementation(RendererImplementation* implementation) { gl_ = implementation; }

    dr_render_target_set_t applied_targets;
    dr_shader_t* applied_shader = nullptr;
    dr_render_target_set_t requested_targets;
    dr_render_target_set_t previous_targets;
    dr_shader_t* shader = nullptr;
    dr_shader_t* secondary_shader = nullptr;
    GL::Texture* unit_textures[DRI_RENDERER_UNITS];
    dr_bitmap_t* unit_bitmaps[DRI_RENDERER_UNITS];
    int32_t scissor[4];  // left, top, right, bottom; left -1: none
    int32_t address_modes[DRI_RENDERER_UNITS][3];
    int32_t filters[DRI_RENDERER_UNITS][3];  // magnification, minification, mip
    float color[4];
    uint8_t packed_color[4];  // blue, green, red, alpha
    int32_t blend = 0;
    int32_t render_states[DRI_RENDER_STATE_COUNT];
    bool blend_applied = false;
    bool targets_applied = false;
    bool targets_applied_since_request = false;
    bool scissor_applied = true;
    bool shader_applied = false;
    bool address_modes_applied = false;
    bool filters_applied = false;
    bool textures_applied = false;
    bool render_state_applied[DRI_RENDER_STATE_COUNT];
    dr_shader_t* default_shader = nullptr;
    dr_shader_t* distance_field_shader = nullptr;
    // The program that stands in for the default shader while texture unit 0 holds
    // WHITE_TEXTURE or nothing: the same colours without the texture read. Null: none.
    dr_shader_t* untextured_shader = nullptr;
    dr_bitmap_t* white_texture = nullptr;
    dr_render_target_set_t target_stack[DRI_RENDERER_STACK_SIZE];
    int32_t target_top = -1;
    int32_t refused_target_pushes = 0;  // render-target pushes refused since; their pops do nothing
    float depth_default = 0.5f;
    float depth_d = 0.5f;  // the middle depth parameter
    float depth_far = 1.0f;
    float depth_near = 0.1f;
    dr_matrix4_t projection_stack[DRI_RENDERER_STACK_SIZE];
    int32_t projection_top = -1;
    dr_matrix4_t view_stack[DRI_RENDERER_STACK_SIZE];
    int32_t view_top = -1;
    dr_matrix4_t world_stack[DRI_RENDERER_STACK_SIZE];
    int32_t world_top = -1;
    dr_batch_vertex_t quad[4];
    dr_matrix4_t default_projection;
    bool default_projection_valid = false;
    // GetProjection's default projection and the target size and depth range it was made for.
    dr_matrix4_t applied_projection;
    float applied_projection_inputs[5] = {};
    bool applied_projection_valid = false;
    dr_matrix4_t view_world;
    bool view_world_valid = false;
    float view_position[3] = {0.0f, 0.0f, 0.0f};  // eye of the view transform; pushes and pops of
    bool view_position_valid = false;             // the view stack clear the valid flag
    int32_t scissor_stack[DRI_RENDERER_STACK_SIZE][4];  // clipped and nested rectangles
    int32_t scissor_top = -1;
    dr_shader_t* shader_stack[DRI_RENDERER_STACK_SIZE];
    int32_t shader_top = -1;
    bool in_sync = false;

private:
    // No textures, address modes, filters, scissor rectangle, colour or render states requested.
    void ClearRequestedInputs();
    void ApplyRenderTargets();
    // The shader whose program draws the requested state: the untextured twin of the default
    // shader while unit 0 samples only white, else the requested shader.
    dr_shader_t* ProgramShader() const;
    void ApplyScissor();
    void MergeShaderTextureInputs();
    void BindTextures();
    void ConvertAddressModes();
    void ConvertFilters();
    void ApplyBlend();
    void ApplyRenderStates();
    void ScreenSize(int* width, int* height) const;
    // The texture size of a render target that has its texture, else the screen size.
    void TargetSize(const dr_bitmap_t* target, int* width, int* height) const;

    RendererImplementation* gl_;
    // The autoscale in force on the screen while a render target is entered.
    float saved_scale_x_ = 1.0f, saved_scale_y_ = 1.0f;
    float saved_offset_x_ = 0.0f, saved_offset_y_ = 0.0f;
};
