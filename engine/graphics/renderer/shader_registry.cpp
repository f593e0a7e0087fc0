// The shader registry and the built-in shaders.
#include "engine/graphics/renderer/shader_registry.h"

#include <stdlib.h>
#include <string.h>

#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/shader_compiler/shader_targets.h"

namespace {

const char* const kDefaultName = "internal_default";
const char* const kDistanceFieldName = "internal_distance_field";
const char* const kUntexturedName = "internal_default_untextured";

// The opening both the default shader and its untextured twin share: the same inputs, the same
// constant and the first two outputs.
#define DEFAULT_SHADER_XML_HEAD \
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n" \
    "<array id=\"info\"><node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"3\"/></array>\n" \
    "<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\"/>" \
    "<node id=\"color\" semantic=\"COLOR\"/><node id=\"texture_coordinate\" semantic=\"TEXTURE_COORDINATE_0\"/></array>\n" \
    "<array id=\"vertex_constants\"><node id=\"world_view_proj\" type=\"FLOAT4X4\" " \
    "semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\"/></array>\n" \
    "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\"/>" \
    "<node id=\"color\" type=\"FLOAT4\" semantic=\"COLOR\"/>"

// The built-ins' Shader XML with their sources in the engine's shader language, translated
// for the renderer's target when they are created; the distance-field text adds its tag and
// its smoothing constant and lists the texture coordinate before the colour.
const char* const kDefaultXml =
    DEFAULT_SHADER_XML_HEAD
    "<node id=\"texture_coordinate\" type=\"FLOAT2\" semantic=\"TEXTURE_COORDINATE\"/></array>\n"
    "<array id=\"pixel_textures\"><node id=\"diffuse\" type=\"2D\"/></array>\n"
    "<array id=\"pixel_output\"><node id=\"color\"/></array>\n"
    "<array id=\"sources\"><node type=\"vertex\"><![CDATA[\n"
    "void main()\n{\n"
    "\toutput.position = input.position * constants.world_view_proj;\n"
    "\toutput.color = input.color;\n"
    "\toutput.texture_coordinate = input.texture_coordinate;\n"
    "}\n]]></node>\n"
    "<node type=\"pixel\"><![CDATA[\n"
    "void main()\n{\n"
    "\tfloat4 diffuse = sampleTexture(texture.diffuse, input.texture_coordinate);\n"
    "\toutput.color = input.color * diffuse;\n"
    "}\n]]></node></array>\n"
    "</root>\n";

// The default shader's twin for draws whose diffuse texture is WHITE_TEXTURE (rectangles,
// lines, untextured triangles): the vertex colour alone, which is what the default shader
// gives there, without the texture read.
const char* const kUntexturedXml =
    DEFAULT_SHADER_XML_HEAD "</array>\n"
    "<array id=\"pixel_output\"><node id=\"color\"/></array>\n"
    "<array id=\"sources\"><node type=\"vertex\"><![CDATA[\n"
    "void main()\n{\n"
    "\toutput.position = input.position * constants.world_view_proj;\n"
    "\toutput.color = input.color;\n"
    "}\n]]></node>\n"
    "<node type=\"pixel\"><![CDATA[\n"
    "void main()\n{\n"
    "\toutput.color = input.color;\n"
    "}\n]]></node></array>\n"
    "</root>\n";
#undef DEFAULT_SHADER_XML_HEAD

const char* const kDistanceFieldXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
    "<array id=\"info\"><node id=\"version\" value=\"2\"/><node id=\"revision\" value=\"3\"/>"
    "<node id=\"tags\" value=\"DISTANCE_FIELD\"/></array>\n"
    "<array id=\"vertex_input\"><node id=\"position\" semantic=\"POSITION\"/>"
    "<node id=\"color\" semantic=\"COLOR\"/><node id=\"texture_coordinate\" semantic=\"TEXTURE_COORDINATE_0\"/></array>\n"
    "<array id=\"vertex_constants\"><node id=\"world_view_proj\" type=\"FLOAT4X4\" "
    "semantic=\"WORLD_VIEW_PROJECTION_TRANSFORM\"/></array>\n"
    "<array id=\"vertex_output\"><node id=\"position\" type=\"FLOAT4\" semantic=\"POSITION\"/>"
    "<node id=\"texture_coordinate\" type=\"FLOAT2\" semantic=\"TEXTURE_COORDINATE\"/>"
    "<node id=\"color\" type=\"FLOAT4\" semantic=\"COLOR\"/></array>\n"
    "<array id=\"pixel_constants\"><node id=\"smoothing\" type=\"FLOAT4\"/></array>\n"
    "<array id=\"pixel_textures\"><node id=\"diffuse\" type=\"2D\"/></array>\n"
    "<array id=\"pixel_output\"><node id=\"color\"/></array>\n"
    "<array id=\"sources\"><node type=\"vertex\"><![CDATA[\n"
    "void main()\n{\n"
    "\toutput.position = input.position * constants.world_view_proj;\n"
    "\toutput.color = input.color;\n"
    "\toutput.texture_coordinate = input.texture_coordinate;\n"
    "}\n]]></node>\n"
    "<node type=\"pixel\"><![CDATA[\n"
    "void main()\n{\n"
    "\tfloat4 diffuse = sampleTexture(texture.diffuse, input.texture_coordinate);\n"
    "\tfloat edge = constants.smoothing.x;\n"
    "\tdiffuse.a = smoothstep(0.5 - edge, 0.5 + edge, diffuse.a);\n"
    "\toutput.color = input.color * diffuse;\n"
    "}\n]]></node></array>\n"
    "</root>\n";


// Bytes and component type of a vertex input by semantic bit (1 float, 2 unsigned byte).
void VertexInputLayout(int32_t semantic, int32_t* bytes, int32_t* type, int32_t* components) {
    switch (semantic) {
        case 2:
        case 128: *bytes = 4, *type = 2, *components = 4; return;
        case 4:
        case 16: *bytes = 8, *type = 1, *components = 2; return;
        case 256: *bytes = 16, *type = 1, *components = 4; return;
        default: *bytes = 12, *type = 1, *components = 3; return;
    }
}

bool IsTagSeparator(char c) { return c == '\0' || c == ' ' || c == ',' || c == ';'; }

bool EndsWith(const char* text, const char* end) {
    const size_t length = strlen(text), end_length = strlen(end);
    return length >= end_length && strcmp(text + length - end_length, end) == 0;
}

void SleepOneMillisecond() {
    if (dr && dr->threading && dr->threading->DR_Threading_Sleep) {
        dr->threading->DR_Threading_Sleep(1);
    } else {
        DR_Threading_Sleep(1);
    }
}

void SwapTables(ShaderTool::ShaderConstantTable* a, ShaderTool::ShaderConstantTable* b) {
    std::swap(a->storage, b->storage);
    std::swap(a->entries, b->entries);
    std::swap(a->totalSize, b->totalSize);
    std::swap(a->count, b->count);
}

// Everything of a slot but its name, kind, index and source stamp.
void SwapContent(dr_shader_t* a, dr_shader_t* b) {
    for (int i = 0; i < DRI_SHADER_TEXTURE_INPUTS; i++) std::swap(a->textures[i], b->textures[i]);
    SwapTables(&a->pixel_constants, &b->pixel_constants);
    SwapTables(&a->shared_constants, &b->shared_constants);
    SwapTables(&a->vertex_constants, &b->vertex_constants);
    std::swap(a->program, b->program);
    std::swap(a->tags, b->tags);
    std::swap(a->texture_count, b->texture_count);
    std::swap(a->vertex_input_count, b->vertex_input_count);
    std::swap(a->vertex_format, b->vertex_format);
    for (int i = 0; i < DRI_SHADER_VERTEX_INPUTS; i++) std::swap(a->vertex_inputs[i], b->vertex_inputs[i]);
    std::swap(a->flags, b->flags);
}

// Reads a whole file; false when it cannot be opened. *short_read when fewer bytes came than
// the file holds.
bool ReadWholeFile(const char* path, String* text, bool* short_read) {
    *short_read = false;
    dr_file_info_t info = {};
    if (!DR_FileSystem_GetFileInfo(path, &info)) return false;
    dr_file_t* file = DR_FileSystem_OpenFile(path, "r");
    if (!file) return false;
    std::vector<char> bytes((size_t)(info.size > 0 ? info.size : 0) + 1, '\0');
    const size_t read = info.size > 0 ? DR_FileSystem_ReadFile(bytes.data(), (size_t)info.size, file) : 0;
    DR_FileSystem_CloseFile(file);
    if ((int64_t)read < info.size) *short_read = true;
    bytes[read] = '\0';
    text->Assign(bytes.data());
    return true;
}

}  // namespace

ShaderRegistry::ShaderRegistry(RendererImplementation* implementation, HighLevelRenderer* renderer)
    : gl_(implementation), renderer_(renderer) {}

ShaderRegistry::~ShaderRegistry() { ForgetShaders(); }

void ShaderRegistry::ForgetShaders() {
    ForgetPendingCreations();
    for (int i = 0; i < used_; i++) {
        ClearContent(&slots_[i]);
        free(slots_[i].name);
        slots_[i].name = nullptr;
    }
    used_ = 0;
}

dr_shader_t* ShaderRegistry::FindOrAddShader(const char* name, bool* existed) {
    CoreMutexLock lock(DRI_CORE_MUTEX_GET_SHADER);
    if (!name) name = "!NONE";
    *existed = false;
    int free_slot = used_;
    for (int i = 0; i < used_; i++) {
        if (!slots_[i].name) {
            free_slot = i;
            break;
        }
        if (strcmp(slots_[i].name, name) == 0) {
            *existed = true;
            return &slots_[i];
        }
    }
    DR_DebugPrint("Caching shader '%s'...", name);
    if (free_slot >= DRI_SHADER_SLOTS) {
        DR_Popup(1, "Failed to load shader '%s': Ormel is out of free shaders.", name);
        return nullptr;
    }
    if (free_slot == used_) used_++;
    dr_shader_t* shader = &slots_[free_slot];
    ClearContent(shader);
    shader->name = strdup(name);
    shader->kind = 4;
    shader->slot = free_slot;
    shader->source_stamp = 0;
    return shader;
}

dr_shader_t* ShaderRegistry::GetShader(const char* name) {
    bool existed = false;
    dr_shader_t* shader = FindOrAddShader(name, &existed);
    if (!shader || existed) return shader;
    LoadEmptySlot(shader, false);
    return shader;
}

int ShaderRegistry::LoadEmptySlot(dr_shader_t* shader, bool forced) {
    int result = LoadShader(shader, true, forced);
    while (result != 0) {
        ClearContent(shader);
        if (result != 2) break;
        result = LoadShader(shader, true, true);
    }
    return result;
}

String ShaderRegistry::CompiledFilePath(const char* name, uint32_t target, int32_t stage) {
    String path;
    const char* prefix = "shaders/";
    if (!name || strncmp(name, prefix, strlen(prefix)) != 0) return path;
    const char* base = name + strlen(prefix);
    const char* slash = strrchr(base, '/');
    const char* dot = strrchr(slash ? slash : base, '.');
    const size_t length = dot ? (size_t)(dot - base) : strlen(base);
    const bool compiled_code = (target & (32 | 64 | 128 | 256)) != 0;
    path.AssignFormat("shaders/%s/%s%.*s.%s", ShaderTool::GetShaderTargetName(target), compiled_code ? "bin/" : "",
                (int)length, base, ShaderTool::GetShaderStageName(stage));
    return path;
}

int ShaderRegistry::LoadShader(dr_shader_t* shader, bool copy_description, bool forced) {
    ScopedNamedLock lock(translator_lock_);
    String error;
    reader_.Reset();
    log_.Clear();
    bool created = false;
    if (!reader_.ReadFile(shader->name, forced, false)) {
        error.AssignFormat("Failed to read the Shader XML:\n%s", log_.text.c_str());
    } else if (!gl_) {
        // The active target is not known before the renderer starts; its start loads every
        // registered Shader XML again.
        DR_DebugPrint("Shader '%s' is loaded when the renderer starts.", shader->name);
    } else {
        dr_shader_sources_t sources;
        bool all_read = reader_.description.sources.Count() > 0;
        for (int i = 0; i < reader_.description.sources.Count() && all_read; i++) {
            const int32_t stage = reader_.description.sources[i].stage;
            String path = CompiledFilePath(shader->name, gl_->GetShaderTarget(), stage);
            bool short_read = false;
            if (path.Length() == 0 || stage < 0 || stage >= ShaderTool::kShaderStageCount ||
                !ReadWholeFile(path.c_str(), &sources.code[stage], &short_read)) {
                all_read = false;
                break;
            }
            if (short_read) {
                DR_Popup(2, "Failed to load shader: Failed to read shader code file '%s'.", path.c_str());
                reader_.Reset();
                return 1;
            }
            sources.present[stage] = true;
        }
        // Without every compiled file the shader is built from its sources.
        bool translated = all_read;
        if (!all_read) {
            sources = dr_shader_sources_t();
            translated = TranslateSources(shader->name, &sources, &error);
        }
        if (translated) {
            if (copy_description) CopyDescription(shader, reader_.description);
            created = CreateInRenderer(shader, reader_.description, sources);
        }
    }
    driver_.Clear();
    if (error.Length() > 0) {
        DR_Popup(2, "Failed to translate shader '%s':\n%s", shader->name, error.c_str());
        return 1;
    }
    return created ? 0 : 1;
}

bool ShaderRegistry::TranslateSources(const char* name, dr_shader_sources_t* sources, String* error) {
    const uint32_t target = gl_->GetShaderTarget();
    driver_.SetUp(target, "", false);
    driver_.FlushMessages("");
    ShaderTool::TranslationRequest request;
    request.targets = target;
    request.descriptionLoaded = 1;
    const bool translated = driver_.TranslateShaderXML(name, request, false);
    const ShaderTool::ShaderCode* code = driver_.CodeOf(target);
    if (translated && code) {
        for (int32_t stage = 0; stage < ShaderTool::kShaderStageCount; stage++) {
            if (!(code->stageMask & (1u << stage)) || !code->stageCode[stage].data) continue;
            const dr_buffer_t& buffer = code->stageCode[stage];
            sources->code[stage].AssignFormat("%.*s", (int)buffer.length, (const char*)buffer.data);
            sources->present[stage] = true;
        }
        return true;
    }
    error->AssignFormat("%s", driver_.report.text.c_str());
    return false;
}

void ShaderRegistry::CopyDescription(dr_shader_t* shader, const ShaderTool::ShaderDescription& description) {
    shader->tags = description.tags;
    shader->vertex_input_count = 0;
    shader->vertex_format = 0;
    int32_t offset = 0;
    for (int i = 0; i < description.vertexInputs.Count() && i < DRI_SHADER_VERTEX_INPUTS; i++) {
        dr_shader_vertex_input_t& input = shader->vertex_inputs[shader->vertex_input_count++];
        int32_t bytes = 0;
        input.semantic = description.vertexInputs[i].semantic;
        VertexInputLayout(input.semantic, &bytes, &input.component_type, &input.components);
        input.offset = offset;
        offset += bytes;
        shader->vertex_format |= input.semantic;
    }
    shader->pixel_constants.Build(description.pixelConstants.variables);
    shader->shared_constants.Build(description.constants.variables);
    shader->vertex_constants.Build(description.vertexConstants.variables);
    ShaderTool::ShaderConstantTable* tables[3] = {&shader->pixel_constants, &shader->shared_constants,
                                                 &shader->vertex_constants};
    for (ShaderTool::ShaderConstantTable* table : tables)
        for (int i = 0; i < table->count; i++) table->entries[i].dirty = 0;
    shader->flags |= DRI_SHADER_CONSTANTS_CLEAN;
    for (int i = 0; i < description.pixelTextures.Count() && shader->texture_count < DRI_SHADER_TEXTURE_INPUTS; i++) {
        const ShaderTool::TextureVariable& variable = description.pixelTextures[i];
        dr_shader_texture_input_t& input = shader->textures[shader->texture_count++];
        input.name = variable.name;
        input.bitmap = variable.source;
        input.address[0] = variable.addressU;
        input.address[1] = variable.addressV;
        input.address[2] = variable.addressW;
        input.filter[0] = variable.filterMag;
        input.filter[1] = variable.filterMin;
        input.filter[2] = variable.filterMip;
    }
}

bool ShaderRegistry::CreateInRenderer(dr_shader_t* shader, const ShaderTool::ShaderDescription& description,
                                      const dr_shader_sources_t& sources) {
    using ShaderTool::kStagePixel;
    using ShaderTool::kStageVertex;
    const bool raster = sources.present[kStageVertex] && sources.present[kStagePixel];
    const bool ray = sources.present[3] && sources.present[4];
    if (!raster && !ray) {
        DR_Popup(2, "Shader '%s' does not have required code generated, maybe it is not targeted for '%s'?",
                 shader->name, ShaderTool::GetShaderTargetName(gl_->GetShaderTarget()));
        return false;
    }
    if (!DR_Threading_IsMainThread()) {
        QueueCreation(shader, description, sources);
        return true;
    }
    return CreateProgram(shader, description, sources);
}

bool ShaderRegistry::CreateProgram(dr_shader_t* shader, const ShaderTool::ShaderDescription& description,
                                   const dr_shader_sources_t& sources) {
    using ShaderTool::kStagePixel;
    using ShaderTool::kStageVertex;
    const bool raster = sources.present[kStageVertex] && sources.present[kStagePixel];
    // A program made meanwhile (a worker's request crossing a renderer start) is replaced.
    if (shader->program.program && gl_) gl_->DeleteProgram(&shader->program);
    const bool created = raster && gl_ &&
                         gl_->CreateProgram(description, sources.code[kStageVertex].c_str(),
                                            sources.code[kStagePixel].c_str(), &shader->vertex_constants,
                                            &shader->pixel_constants, &shader->program);
    if (created) {
        shader->flags |= DRI_SHADER_LOADED;
    } else {
        shader->flags &= ~DRI_SHADER_LOADED;
        DR_Popup(2, "Failed to load shader '%s' in renderer.", shader->name);
    }
    return created;
}

// ---- Deferred creation

void ShaderRegistry::QueueCreation(dr_shader_t* shader, const ShaderTool::ShaderDescription& description,
                                   const dr_shader_sources_t& sources) {
    CoreMutexLock lock(DRI_CORE_MUTEX_RESOURCE_QUEUE);
    for (dr_shader_t* waiting : waiting_)
        if (waiting == shader) return;
    waiting_.Add(shader);
    pending_.Add(new PendingShader{shader, sources, description});
}

bool ShaderRegistry::IsShaderWaiting(const dr_shader_t* shader) {
    CoreMutexLock lock(DRI_CORE_MUTEX_RESOURCE_QUEUE);
    for (dr_shader_t* waiting : waiting_)
        if (waiting == shader) return true;
    return false;
}

void ShaderRegistry::CreatePendingShaders() {
    if (!gl_) return;
    Array<dr_shader_t*> waiting;
    {
        CoreMutexLock lock(DRI_CORE_MUTEX_RESOURCE_QUEUE);
        if (waiting_.Count() == 0) return;
        waiting = waiting_;
    }
    for (dr_shader_t* shader : waiting) {
        if (!shader->name) continue;
        PendingShader* record = nullptr;
        {
            CoreMutexLock lock(DRI_CORE_MUTEX_RESOURCE_QUEUE);
            for (int i = 0; i < pending_.Count(); i++) {
                if (pending_[i]->shader == shader) {
                    record = pending_[i];
                    pending_.RemoveAt(i);
                    break;
                }
            }
        }
        if (record) CreateProgram(shader, record->description, record->sources);
        delete record;
        // Only now may a waiting worker read the loaded flag.
        CoreMutexLock lock(DRI_CORE_MUTEX_RESOURCE_QUEUE);
        waiting_.Remove(shader);
    }
}

bool ShaderRegistry::WaitUntilShaderLoaded(const dr_shader_t* shader) {
    if (!shader) return false;
    if (!DR_Threading_IsMainThread()) {
        while (IsShaderWaiting(shader)) SleepOneMillisecond();
    }
    return IsShaderLoaded(shader);
}

void ShaderRegistry::ForgetPendingCreations() {
    CoreMutexLock lock(DRI_CORE_MUTEX_RESOURCE_QUEUE);
    for (PendingShader* record : pending_) delete record;
    pending_.Clear();
    waiting_.Clear();
}

// ---- Reloading and renderer start

bool ShaderRegistry::ReloadShader(dr_shader_t* shader) {
    if (!shader) return false;
    dr_shader_t kept;
    {
        CoreMutexLock lock(DRI_CORE_MUTEX_GET_SHADER);
        SwapContent(shader, &kept);
    }
    int result = LoadShader(shader, true, true);
    while (result == 2) {
        ClearContent(shader);
        result = LoadShader(shader, true, true);
    }
    if (result == 3) {
        ClearContent(shader);
        SwapContent(shader, &kept);
    } else {
        if (result != 0) ClearContent(shader);
        // Releases the previous program; when it is in use, no program is current afterwards.
        ClearContent(&kept);
    }
    if (renderer_->shader == shader) {
        renderer_->shader_applied = false;
        renderer_->in_sync = false;
    }
    return result == 0;
}

bool ShaderRegistry::LoadForRendererStart() {
    ForgetPendingCreations();
    int used = 0;
    {
        CoreMutexLock lock(DRI_CORE_MUTEX_GET_SHADER);
        used = used_;
    }
    for (int i = 0; i < used; i++) {
        dr_shader_t* shader = &slots_[i];
        if (!shader->name || !EndsWith(shader->name, ".xml")) continue;
        ClearContent(shader);
        LoadEmptySlot(shader, true);
    }
    return CreateBuiltInShaders();
}

const char* ShaderRegistry::GetUserParameter(const dr_shader_t* shader, const char* name) {
    if (!shader || !shader->name || !name) return nullptr;
    // A reload replaces the database the value lives in (under this lock): callers get a copy
    // that outlives it.
    ScopedNamedLock lock(translator_lock_);
    const char* value = DataManager::GetEngineInstance().GetNodeValue(shader->name, "user", name, "value");
    if (!value) return nullptr;
    return user_texts_.insert(value).first->c_str();
}

void ShaderRegistry::set_implementation(RendererImplementation* implementation) {
    ScopedNamedLock lock(translator_lock_);
    gl_ = implementation;
}

void ShaderRegistry::ClearContent(dr_shader_t* shader) {
    if (shader->program.program && gl_) gl_->DeleteProgram(&shader->program);
    for (dr_shader_texture_input_t& input : shader->textures) input = dr_shader_texture_input_t();
    shader->pixel_constants.Clear();
    shader->shared_constants.Clear();
    shader->vertex_constants.Clear();
    shader->tags.Assign("");
    shader->texture_count = shader->vertex_input_count = shader->vertex_format = 0;
    shader->flags = 0;
}

// ---- Built-ins

dr_shader_t* ShaderRegistry::CreateBuiltInShader(const char* name, const char* xml) {
    bool existed = false;
    dr_shader_t* shader = FindOrAddShader(name, &existed);
    // A built-in left without its program by a renderer shutdown is made again.
    if (!shader || (existed && IsShaderLoaded(shader))) return shader;
    if (existed) ClearContent(shader);
    bool created = false;
    {
        ScopedNamedLock lock(translator_lock_);
        driver_.Clear();
        dr_shader_sources_t sources;
        String error;
        if (!reader_.ReadMemory(xml, false)) {
            DR_Popup(2, "Failed to translate shader '%s':\n%s", name, log_.text.c_str());
        } else if (!TranslateSources(name, &sources, &error)) {
            DR_Popup(2, "Failed to translate shader '%s':\n%s", name, error.c_str());
        } else {
            CopyDescription(shader, reader_.description);
            created = CreateInRenderer(shader, reader_.description, sources);
        }
        driver_.Clear();
    }
    if (!created) ClearContent(shader);
    return shader;
}

bool ShaderRegistry::CreateBuiltInShaders() {
    if (!gl_) return false;
    dr_shader_t* plain = CreateBuiltInShader(kDefaultName, kDefaultXml);
    dr_shader_t* distance = CreateBuiltInShader(kDistanceFieldName, kDistanceFieldXml);
    dr_shader_t* untextured = CreateBuiltInShader(kUntexturedName, kUntexturedXml);
    renderer_->default_shader = IsShaderLoaded(plain) ? plain : nullptr;
    renderer_->distance_field_shader = IsShaderLoaded(distance) ? distance : nullptr;
    // Optional: without it the default shader reads WHITE_TEXTURE as before.
    renderer_->untextured_shader = IsShaderLoaded(untextured) ? untextured : nullptr;
    return renderer_->default_shader && renderer_->distance_field_shader;
}

// ---- Selection, constants, tags

bool ShaderRegistry::IsShaderLoaded(const dr_shader_t* shader) const {
    return shader && (shader->flags & DRI_SHADER_LOADED) != 0;
}

void ShaderRegistry::SetShader(dr_shader_t* shader) {
    if (!shader) shader = renderer_->default_shader;
    if (!IsShaderLoaded(shader)) return;
    renderer_->SetShader(shader);
}

void ShaderRegistry::SetSecondaryShader(dr_shader_t* shader) {
    if (!shader) shader = renderer_->default_shader;
    if (!IsShaderLoaded(shader)) return;
    renderer_->secondary_shader = shader;
}

int ShaderRegistry::GetConstantIndex(const ShaderTool::ShaderConstantTable& table, const char* name) {
    if (!name) return -1;
    for (int i = 0; i < table.count; i++)
        if (table.entries[i].name && strcmp(table.entries[i].name, name) == 0) return i;
    return -1;
}

float* ShaderRegistry::GetConstant(ShaderTool::ShaderConstantTable& table, int index) {
    if (index < 0 || index >= table.count) return nullptr;
    return (float*)table.entries[index].data;
}

void ShaderRegistry::SetConstant(dr_shader_t* shader, ShaderTool::ShaderConstantTable* table, int index,
                                 const void* value) {
    // The graphics slots flush pending batched vertices before they come here.
    if (!IsShaderLoaded(shader) || !value) return;
    if (index < 0 || index >= table->count) return;
    ShaderTool::ShaderConstantEntry& entry = table->entries[index];
    if (memcmp(entry.data, value, (size_t)entry.size) == 0) return;
    memcpy(entry.data, value, (size_t)entry.size);
    entry.dirty = 1;
    shader->flags &= ~DRI_SHADER_CONSTANTS_CLEAN;
}

void ShaderRegistry::SetPixelConstant(dr_shader_t* shader, int index, const void* value) {
    if (shader) SetConstant(shader, &shader->pixel_constants, index, value);
}

void ShaderRegistry::SetVertexConstant(dr_shader_t* shader, int index, const void* value) {
    if (shader) SetConstant(shader, &shader->vertex_constants, index, value);
}

void ShaderRegistry::SetSharedConstant(dr_shader_t* shader, int index, const void* value) {
    if (shader) SetConstant(shader, &shader->shared_constants, index, value);
}

bool ShaderRegistry::HasDefinition(const dr_shader_t* shader, const char* word) {
    if (!shader || !word || !word[0]) return false;
    const char* tags = shader->tags.c_str();
    const size_t length = strlen(word);
    for (const char* at = strstr(tags, word); at; at = strstr(at + 1, word)) {
        const bool starts = at == tags || IsTagSeparator(at[-1]);
        if (starts && IsTagSeparator(at[length])) return true;
    }
    return false;
}

void ShaderRegistry::DeletePrograms() {
    ForgetPendingCreations();
    if (gl_) gl_->ReleaseCompiledShaders();
    for (int i = 0; i < used_; i++) {
        if (slots_[i].program.program && gl_) gl_->DeleteProgram(&slots_[i].program);
        slots_[i].flags &= ~DRI_SHADER_LOADED;
    }
}
