// The shader registry: 128 slots handed out by name for the life of the process, loaded from
// a Shader XML description and the compiled ESSL files of the active target, created as GL
// programs through the backend (at once on the main thread, at the next frame when another
// thread asks); reloading, the shader-selection and constant services, user parameters; the
// built-in shaders "internal_default", "internal_distance_field" and the default's untextured
// twin "internal_default_untextured".
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "engine/core/array.h"
#include "engine/core/threading.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/shader_xml_reader.h"
#include "engine/shader_translators/translation_driver.h"

enum { DRI_SHADER_SLOTS = 128 };

// One text per stage (vertex, pixel, rchit, rgen, rmiss); present marks the stages given.
struct dr_shader_sources_t {
    String code[ShaderTool::kShaderStageCount];
    bool present[ShaderTool::kShaderStageCount] = {};
};

class ShaderRegistry {
public:
    ShaderRegistry(RendererImplementation* implementation, HighLevelRenderer* renderer);
    ~ShaderRegistry();
    ShaderRegistry(const ShaderRegistry&) = delete;
    ShaderRegistry& operator=(const ShaderRegistry&) = delete;

    // DR_Graphics_GetShader: the slot of that name, loaded on its first request; null only
    // when all 128 slots are taken (with a popup). A shader that failed stays unloaded.
    // Without a backend (before renderer start) the slot is registered and its Shader XML
    // read, but it stays unloaded until LoadForRendererStart. Any thread.
    dr_shader_t* GetShader(const char* name);
    // The slot of a name, added when new (*existed tells); null when the registry is full.
    dr_shader_t* FindOrAddShader(const char* name, bool* existed);
    // The compiled ESSL file of a stage: "shaders/ESSL30/<base>.<stage>" for
    // "shaders/<base>.xml"; empty for a name outside "shaders/".
    static String CompiledFilePath(const char* name, uint32_t target, int32_t stage);

    // Built-ins, for the active target: created from their Shader XML text and hand-written
    // code; false when the default or the distance-field shader is missing (the untextured
    // twin is optional: without it the default shader reads WHITE_TEXTURE).
    bool CreateBuiltInShaders();
    dr_shader_t* CreateBuiltInShader(const char* name, const char* xml);

    // Selection: null means "internal_default"; a shader without a GL program is ignored.
    void SetShader(dr_shader_t* shader);
    void SetSecondaryShader(dr_shader_t* shader);
    bool IsShaderLoaded(const dr_shader_t* shader) const;
    // DR_Graphics_IsShaderLoaded: off the main thread it first waits, sleeping 1 ms at a time,
    // while the shader's program is waiting for the main thread.
    bool WaitUntilShaderLoaded(const dr_shader_t* shader);
    // Whether the shader waits for its program to be made on the main thread.
    bool IsShaderWaiting(const dr_shader_t* shader);
    // The frame's half of a deferred creation (main thread): every waiting shader gets its GL
    // program from the sources and description kept for it.
    void CreatePendingShaders();

    // DR_Graphics_ReleaseShader (main thread; the caller flushes the batch): loads the shader
    // again from its files, forced. The slot stays where it is; its previous program is
    // released on success and on failure (the shader then stays unloaded) and kept when the
    // files are up to date. The current shader is applied again at the next draw. True when
    // it was loaded again.
    bool ReloadShader(dr_shader_t* shader);

    // DR_Graphics_GetShaderUserParameter: the "value" of the node named name in the array
    // "user" of the shader's Shader XML (an engine database of the shader's name), or null.
    // The text is the registry's own copy and stays readable for the registry's life, also
    // after a reload reads the file again. Any thread.
    const char* GetUserParameter(const dr_shader_t* shader, const char* name);

    // Constants: index by name (-1 when absent), storage by index (null out of range), and
    // setters that copy the value in and mark it for upload only when it differs.
    static int GetConstantIndex(const ShaderTool::ShaderConstantTable& table, const char* name);
    static float* GetConstant(ShaderTool::ShaderConstantTable& table, int index);
    void SetConstant(dr_shader_t* shader, ShaderTool::ShaderConstantTable* table, int index, const void* value);
    void SetPixelConstant(dr_shader_t* shader, int index, const void* value);
    void SetVertexConstant(dr_shader_t* shader, int index, const void* value);
    void SetSharedConstant(dr_shader_t* shader, int index, const void* value);

    // DR_Graphics_ShaderHasDefinition: the word is one of the shader's tags (separated by
    // spaces, ',' or ';').
    static bool HasDefinition(const dr_shader_t* shader, const char* word);

    // Renderer start, right after the backend was handed over (DRI_SetRendererImplementation):
    // forgets deferred creations, loads again every registered shader whose name ends in
    // ".xml", then creates the built-in shaders (CreateBuiltInShaders). False when a
    // built-in shader is missing.
    bool LoadForRendererStart();
    // Renderer shutdown, before the backend goes: every GL program deleted, the loaded flags
    // cleared, deferred creations forgotten (they were made for this backend).
    void DeletePrograms();
    // Every slot emptied and its name forgotten, as in a registry just made (programs deleted
    // while a backend is set). For tests that need a fresh process registry.
    void ForgetShaders();

    // The slots live as long as the process; their programs only as long as one backend.
    // Waits for a load in progress on another thread, so that each load sees one backend.
    void set_implementation(RendererImplementation* implementation);

    int used() const { return used_; }
    dr_shader_t* slot(int index) { return (index >= 0 && index < used_) ? &slots_[index] : nullptr; }

private:
    // 0 loaded, 1 failed, 3 up to date (2, try again, never comes from this platform's popup).
    int LoadShader(dr_shader_t* shader, bool copy_description, bool forced);
    // Translates the description in reader_ for the renderer's target into sources;
    // false with the report in error. Caller holds translator_lock_.
    bool TranslateSources(const char* name, dr_shader_sources_t* sources, String* error);
    void CopyDescription(dr_shader_t* shader, const ShaderTool::ShaderDescription& description);
    bool CreateInRenderer(dr_shader_t* shader, const ShaderTool::ShaderDescription& description,
                          const dr_shader_sources_t& sources);
    void ClearContent(dr_shader_t* shader);
    // Loads a slot without content; on failure its partial content is cleared again.
    int LoadEmptySlot(dr_shader_t* shader, bool forced);
    // Main thread: the GL program from the description and sources, with the popup on failure.
    bool CreateProgram(dr_shader_t* shader, const ShaderTool::ShaderDescription& description,
                       const dr_shader_sources_t& sources);
    // Off the main thread: the shader waits, with copies of sources and description.
    void QueueCreation(dr_shader_t* shader, const ShaderTool::ShaderDescription& description,
                       const dr_shader_sources_t& sources);
    void ForgetPendingCreations();

    // A creation asked for off the main thread, waiting for the frame.
    struct PendingShader {
        dr_shader_t* shader;
        dr_shader_sources_t sources;
        ShaderTool::ShaderDescription description;
    };

    // Set under translator_lock_ by renderer start and stop (main thread); other threads read
    // it only inside a load, which holds that lock.
    RendererImplementation* gl_;
    HighLevelRenderer* renderer_;
    dr_shader_t slots_[DRI_SHADER_SLOTS];
    int used_ = 0;
    // Reads Shader XML files and translates sources without compiled files; its
    // reader and log serve every read.
    ShaderTool::TranslationDriver driver_;
    ShaderTool::MessageLog& log_ = driver_.messages;
    ShaderTool::ShaderXMLReader& reader_ = driver_.reader;
    // Lock order: ShaderTranslator, then the data manager's DATAMAN or the core RESOURCE_QUEUE
    // mutex (which guards waiting_ and pending_, as it guards the upload queue); GET_SHADER is
    // never held with either.
    NamedLockSite translator_lock_{"ShaderTranslator"};
    Array<dr_shader_t*> waiting_;
    Array<PendingShader*> pending_;  // owned
    // Every user-parameter text handed out, once each; under translator_lock_.
    std::set<std::string> user_texts_;
};
