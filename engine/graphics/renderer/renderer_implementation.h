// The OpenGL ES backend: picks the OpenGL ES version and the optional features from the
// context, owns the GL entry-point table and the GL state cache, and creates textures,
// programs, vertex and index buffer objects. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/core/array.h"
#include "engine/graphics/renderer/gl_functions.h"
#include "engine/graphics/renderer/gl_state_cache.h"
#include "engine/graphics/renderer/gl_texture.h"

class ContextImplementation;
namespace ShaderTool {
struct ShaderDescription;
struct ShaderConstantTable;
}  // namespace ShaderTool

// Feature flags, in log order.
enum : uint32_t {
    DRI_GL_FEATURE_ANISOTROPIC_FILTERING = 0x1,
    DRI_GL_FEATURE_BUFFER_MAPPING = 0x2,
    DRI_GL_FEATURE_DEBUG_CALLBACK = 0x4,
    DRI_GL_FEATURE_IMMUTABLE_BUFFERS = 0x8,
    DRI_GL_FEATURE_IMMUTABLE_TEXTURES = 0x10,
    DRI_GL_FEATURE_INSTANCED_DRAWING = 0x20,
    DRI_GL_FEATURE_MAX_MIPMAP_LEVEL = 0x40,
    DRI_GL_FEATURE_MULTIPLE_RENDER_TARGETS = 0x80,
    DRI_GL_FEATURE_NPOT_ADDRESSING = 0x100,
    DRI_GL_FEATURE_UNIFORM_BUFFERS = 0x200,
    DRI_GL_FEATURE_VERTEX_ARRAY_OBJECTS = 0x400,
    DRI_GL_FEATURE_BGRA_VERTEX_FORMAT = 0x800,
};
// The one bit of the second feature word.
enum : uint32_t { DRI_GL_FEATURE2_COLOR_BUFFER_FLOAT = 0x1 };

// Usage flag of buffer objects: GL_STATIC_DRAW; without it GL_DYNAMIC_DRAW.
enum : int32_t { DRI_GL_USAGE_STATIC = 4 };
// Attachment bits of DiscardFramebuffer.
enum : int32_t { DRI_GL_DISCARD_COLOR = 1, DRI_GL_DISCARD_DEPTH = 2, DRI_GL_DISCARD_STENCIL = 4 };

// "OpenGL ES 3.2 Mesa" -> 3, 2 (after the caller skipped the prefix): the text is cut to 15
// characters; the major number is the text before the first '.', the minor number the digits
// after it up to the end, a space or another '.', and 0 when that part is longer than 9
// characters. False when there is no '.'.
bool DRI_ParseGLVersion(const char* text, int* major, int* minor);

// Whether name occurs in the space-separated list as a whole name.
bool DRI_HasGLExtension(const char* list, const char* name);

// Whether the GL_RENDERER text names one of Mesa's software rasterisers ("llvmpipe (LLVM
// 15.0.6, 256 bits)", "softpipe"); false for null.
bool DRI_IsSoftwareGLRenderer(const char* renderer);

// Name of a feature bit as logged; null for a bit without one.
const char* DRI_GetGLFeatureName(uint32_t bit);

// One vertex attribute of a layout.
struct dr_gl_vertex_attribute_t {
    GLuint index;
    GLsizei offset;
    GLenum type;
    GLint components;
    GLboolean normalised;
};

// The attributes a vertex format (bits POSITION 1 ... 4_BONE_WEIGHTS 256) has, in attribute
// order, and the stride; the colour is BGRA-typed when bgra is set.
int DRI_BuildGLVertexLayout(int32_t format, bool bgra, Array<dr_gl_vertex_attribute_t>* layout);

// GPU storage of a vertex buffer.
struct VertexBufferStorage {
    uint8_t* data = nullptr;  // mapped memory while mapped, else the CPU copy (no mapping)
    int32_t size = 0;
    GLuint buffer = 0;
    Array<dr_gl_vertex_attribute_t> layout;  // kept only without vertex array objects
    GLuint last_element_buffer = 0;          // element buffer last bound with the VAO
    int32_t stride = 0;
    GLuint vertex_array = 0;
};

// GPU storage of an index buffer (16-bit indices).
struct IndexBufferStorage {
    uint8_t* data = nullptr;
    int32_t size = 0;
    GLuint buffer = 0;
};

// A linked program: its GL name and the location of _const_viewport_dimensions (-1: none).
struct ProgramInfo {
    GLuint program = 0;
    GLint viewport_dimensions = -1;
};

// Where CreateTexture puts a bitmap's pixels: the texture size and the texture-coordinate
// range of the pixels (u 0..u_max, v v_min..1).
struct dr_gl_texture_extent_t {
    int32_t width;
    int32_t height;
    float u_max;
    float v_min;
};

class RendererImplementation {
public:
    RendererImplementation(ContextImplementation* context, int display_width, int display_height);
    ~RendererImplementation();

    // Reads the "opengl_version" parameter (null when absent): "3.0" sets the override index
    // to 0, "2.0" to 1; anything else leaves it as it is.
    void ParseVersionOverride(const char* opengl_version);
    int GetVersionOverrideIndex() const { return version_override_; }

    // With the context current: version, shading language, entry points, features, the
    // texture-format table and the cache. False (logged) when the context is unusable.
    bool InitGL();

    int GetMajorVersion() const { return major_; }
    int GetMinorVersion() const { return minor_; }
    const char* GetShaderHeader() const { return header_; }
    uint32_t GetShaderTarget() const { return target_; }  // ShaderTool::kTargetESSL20 or 30
    uint32_t GetFeatures() const { return features_; }
    uint32_t GetFeatures2() const { return features2_; }
    bool HasFeature(uint32_t bit) const { return (features_ & bit) != 0; }
    float GetMaxAnisotropy() const { return max_anisotropy_; }
    // Called after each draw call. A software rasteriser bins the draws it is given and fills
    // their pixels on its own threads only once they are submitted; submitted every
    // kDrawsPerSubmission draws, the pixels of the frame's first draws are filled while the
    // later draws' vertices are shaded, where they would otherwise wait for the frame's end.
    // A GPU is left to submit when its driver chooses.
    void CountDraw() {
        if (!submits_in_parts_ || ++draws_since_submission_ < kDrawsPerSubmission) return;
        draws_since_submission_ = 0;
        gl.glFlush();
    }
    static const int kDrawsPerSubmission = 32;
    // Limits read by InitGL: the maximum texture size (at most 16384; 0 before InitGL) and the
    // number of texture image units.
    int32_t GetMaxTextureSize() const { return max_texture_size_; }
    int32_t GetTextureUnitCount() const { return texture_units_; }
    // Bitmap formats 1 to 8 (anything else as 8).
    bool IsFormatRenderable(int32_t format) const;
    bool IsFormatSampleable(int32_t format) const;

    // Textures. CreateTexture makes the texture for a bitmap whose pixel array is
    // pixel_width x pixel_height with *levels mipmap levels (forced to 1 without
    // "Max Mipmap Level Setting") and allocates its storage; null for a type other
    // than 2D or cube map.
    GL::Texture* CreateTexture(int32_t type, int32_t format, int32_t pixel_width, int32_t pixel_height,
                               int32_t* levels, dr_gl_texture_extent_t* extent);
    void UploadTexture(GL::Texture* texture, int32_t format, int32_t width, int32_t height, int32_t levels,
                       int32_t type, const void* pixels, bool skip_mipmaps);
    // Takes the texture off every attachment and unit that holds it, then deletes it.
    void DetachTexture(GL::Texture* texture);
    void DeleteTexture(GL::Texture* texture);

    // Programs. The constants' renderer data receive their location + 1 (0: no location).
    // False, logged, with nothing left behind on a compile or link failure. The shaders of a
    // linked program are kept for the programs created after it: a later program with the same
    // vertex or pixel code attaches the compiled shader again instead of compiling it anew
    // (many programs share one vertex shader). They are deleted by ReleaseCompiledShaders.
    bool CreateProgram(const ShaderTool::ShaderDescription& description, const char* vertex_source,
                       const char* pixel_source, ShaderTool::ShaderConstantTable* vertex_constants,
                       ShaderTool::ShaderConstantTable* pixel_constants, ProgramInfo* program);
    void DeleteProgram(ProgramInfo* program);
    // Deletes the shaders kept for reuse; called before the next draw and when the programs go,
    // so a run of program creations (a registry's loading) compiles each distinct code once.
    void ReleaseCompiledShaders();
    bool HasCompiledShaders() const { return !compiled_shaders_.empty(); }
    // Uploads the constants that have a location and are dirty, unless *clean is set; then
    // sets *clean.
    void UploadConstants(ShaderTool::ShaderConstantTable* vertex_constants,
                         ShaderTool::ShaderConstantTable* pixel_constants, bool* clean);

    // Buffer objects.
    bool CreateVertexBufferObject(int32_t size, int32_t format, int32_t usage, VertexBufferStorage* storage);
    bool CreateIndexBufferObject(int32_t count, int32_t usage, IndexBufferStorage* storage);
    void DeleteVertexBufferObject(VertexBufferStorage* storage);
    void DeleteIndexBufferObject(IndexBufferStorage* storage);
    void BindVertexLayout(VertexBufferStorage* vertices, IndexBufferStorage* indices);
    // Makes the first bytes of the buffer, the part just written, visible to the GPU: the
    // colours of that part become RGBA when the format has COLOR, then the buffer is unmapped
    // (mapping) or that part of its CPU copy is sent. The CPU copy keeps the colours as the
    // program wrote them, so a later write of only some vertices leaves the others' colours
    // right. Byte counts beyond the buffer are cut to it. red_is_blue: the caller knows every
    // colour in that part has equal red and blue, which the swap would leave as they are.
    void UploadVertexBuffer(VertexBufferStorage* storage, int32_t format, int32_t bytes, bool red_is_blue = false);
    // The memory to write the buffer through: the whole buffer mapped, or its CPU copy. Null
    // when mapping fails.
    uint8_t* MapVertexBuffer(VertexBufferStorage* storage);
    // Maps for a writer that may change only part of the buffer: the rest keeps its contents.
    uint8_t* MapVertexBufferToEdit(VertexBufferStorage* storage, int32_t format);
    // The same for an index buffer, written whole.
    void UploadIndexBuffer(IndexBufferStorage* storage);
    uint8_t* MapIndexBuffer(IndexBufferStorage* storage);
    uint8_t* MapIndexBufferToEdit(IndexBufferStorage* storage);

    // Applies each unit's sampler values to the texture bound there.
    void ApplySamplerStates();
    void DiscardFramebuffer(int32_t attachments);

    // Cached state: each call reaches GL only when the value differs from the cache.
    void SetActiveTextureUnit(int32_t unit);
    void BindTexture(int32_t unit, GL::Texture* texture);
    void BindFramebuffer(GLuint framebuffer);
    void BindRenderTargetFramebuffer();  // made on first use
    void AttachColor(int32_t index, GL::Texture* texture, int32_t face);
    void AttachDepth(GL::Texture* texture);
    void UseProgram(GLuint program);
    void BindArrayBuffer(GLuint buffer);
    void BindElementBuffer(GLuint buffer);
    void BindVertexArray(GLuint vertex_array);
    void SetBlending(bool on);
    void SetBlendFunction(GLenum color_source, GLenum color_destination, GLenum alpha_source,
                          GLenum alpha_destination);
    void SetBlendEquation(GLenum color_equation, GLenum alpha_equation);
    void SetClearColor(float red, float green, float blue, float alpha);
    void SetClearDepth(float depth);
    void SetViewport(GLint x, GLint y, GLint width, GLint height);
    void SetDepthRange(float near_value, float far_value);
    void SetScissorBox(GLint x, GLint y, GLint width, GLint height);
    void SetScissorTest(bool on);
    void SetColorWrites(bool on);
    void SetDepthWrites(bool on);
    void SetFaceCulling(bool on);
    void SetCullFace(GLenum face);
    void SetDepthTest(bool on);
    void SetDepthFunction(GLenum function);

    ContextImplementation* context() const { return context_; }
    int display_width() const { return display_width_; }
    int display_height() const { return display_height_; }
    // The screen's size after a mode switch in place (the window changed, the context stays).
    void SetDisplaySize(int width, int height) {
        display_width_ = width;
        display_height_ = height;
    }

    // The entry points; tests may wrap members after InitGL.
    dr_gl_functions_t gl;
    GLStateCache cache;

private:
    GLuint CompileShader(GLenum kind, const char* source);
    // The kept shader of that kind and code, or a new one (*fresh set); 0 on a failure.
    GLuint FindOrCompileShader(GLenum kind, const char* source, bool* fresh);
    static std::string CompiledShaderKey(GLenum kind, const char* source);
    void SetFirstGLState();
    void BindVertexAttributes(const Array<dr_gl_vertex_attribute_t>& layout, int32_t stride);

    ContextImplementation* context_;
    int display_width_;
    int display_height_;
    char header_[32];
    int major_ = 0;
    int minor_ = 0;
    uint32_t target_ = 0;
    uint32_t features_ = 0;
    uint32_t features2_ = 0;
    float max_anisotropy_ = 0.0f;
    bool submits_in_parts_ = false;  // a software rasteriser: see CountDraw
    int draws_since_submission_ = 0;
    int32_t max_texture_size_ = 0;
    int32_t texture_units_ = 0;
    uint8_t formats_[8][2] = {};  // renderable, sampleable per format 1..8
    int version_override_ = -1;    // -1 none, 0 for 3.0, 1 for 2.0
    // The shaders of linked programs kept for reuse, by kind and code.
    std::unordered_map<std::string, GLuint> compiled_shaders_;
};
