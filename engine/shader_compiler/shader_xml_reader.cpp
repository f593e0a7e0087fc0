// The Shader XML reader: turns one Shader XML file (or text in memory) into a
// checked ShaderDescription, reporting every fault into the shader tools' log.
#include "engine/shader_compiler/shader_xml_reader.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/shader_compiler/literal_type.h"
#include "engine/shader_compiler/shader_targets.h"

namespace ShaderTool {

namespace {

const uint32_t kVersion22 = 0x20002;
const uint32_t kVersion24 = 0x20004;

// The combinations of vertex input semantics a vertex layout may have.
const uint32_t kVertexFormats[] = {1, 7, 15, 47, 111, 385, 399, 495};

// The names "type" attributes accept, before any "[]".
struct XmlTypeName {
    const char* name;
    int32_t baseType;
    int32_t componentCount;
    int32_t matrixSize;
};

const XmlTypeName kXmlTypes[] = {
    {"BOOL", Bool, 1, 0},      {"FLOAT", Float, 1, 0},    {"FLOAT2", Float, 2, 0},
    {"FLOAT3", Float, 3, 0},   {"FLOAT4", Float, 4, 0},   {"FLOAT2X2", Float, 0, 2},
    {"FLOAT3X3", Float, 0, 3}, {"FLOAT4X4", Float, 0, 4}, {"INT", Int, 1, 0},
    {"INT2", Int, 2, 0},       {"INT3", Int, 3, 0},       {"INT4", Int, 4, 0},
};

const XmlTypeName kXmlUnsignedTypes[] = {
    {"UINT", UInt, 1, 0}, {"UINT2", UInt, 2, 0}, {"UINT3", UInt, 3, 0}, {"UINT4", UInt, 4, 0}};

bool SetFromTable(const XmlTypeName* table, int count, const char* name, VariableType* type) {
    for (int i = 0; i < count; i++) {
        if (strcmp(table[i].name, name) != 0) continue;
        type->baseType = table[i].baseType;
        type->componentCount = table[i].componentCount;
        type->matrixSize = table[i].matrixSize;
        return true;
    }
    return false;
}

// A name of the common type table ("BOOL" ... "INT4").
bool ParseCommonType(const char* name, VariableType* type) {
    return name && SetFromTable(kXmlTypes, sizeof(kXmlTypes) / sizeof(kXmlTypes[0]), name, type);
}

bool ParseUnsignedType(const char* name, VariableType* type) {
    return name && SetFromTable(kXmlUnsignedTypes, 4, name, type);
}

// Splits a trailing "[]" off a type text.
std::string WithoutArrayMarker(const char* text, bool* isArray) {
    std::string name = text ? text : "";
    *isArray = name.size() >= 2 && name.compare(name.size() - 2, 2, "[]") == 0;
    if (*isArray) name.resize(name.size() - 2);
    return name;
}

bool IsDecimalDigits(const char* text) {
    if (!text || !text[0]) return false;
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}

// A decimal number of digits only; values beyond INT32_MAX read as INT32_MAX.
int32_t ReadDigits(const char* text) {
    int64_t value = 0;
    for (const char* c = text; *c; c++) {
        value = value * 10 + (*c - '0');
        if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

// An integer with optional sign and nothing after it; false for anything else.
bool ReadInteger(const char* text, int32_t* value) {
    if (!text || !text[0]) return false;
    char* end = nullptr;
    errno = 0;
    long long number = strtoll(text, &end, 10);
    if (end == text || *end != '\0') return false;
    if (errno == ERANGE || number > INT32_MAX || number < INT32_MIN) return false;
    *value = static_cast<int32_t>(number);
    return true;
}

// A definition's integer literal (decimal, octal or hexadecimal, as the
// language writes it); 0 when it does not fit.
int32_t ReadIntegerLiteral(const char* text) {
    errno = 0;
    long long number = strtoll(text, nullptr, 0);
    if (errno == ERANGE || number > INT32_MAX || number < INT32_MIN) return 0;
    return static_cast<int32_t>(number);
}

// A decimal setting of the "info" array, kept to 16 bits.
uint32_t ReadVersionPart(const char* text) {
    if (!text) return 0;
    long number = strtol(text, nullptr, 10);
    if (number < 0) return 0;
    if (number > 0xFFFF) return 0xFFFF;
    return static_cast<uint32_t>(number);
}

template <typename T>
bool HasName(const Array<T>& list, const String& name) {
    for (const T& entry : list) {
        if (entry.name.Length() == name.Length() && strcmp(entry.name.c_str(), name.c_str()) == 0) return true;
    }
    return false;
}

bool HasText(const Array<String>& list, const String& name) {
    for (const String& entry : list) {
        if (entry.Length() == name.Length() && strcmp(entry.c_str(), name.c_str()) == 0) return true;
    }
    return false;
}

template <typename T>
bool HasSlot(const Array<T>& list, int32_t slot) {
    for (const T& entry : list) {
        if (entry.slot == slot) return true;
    }
    return false;
}

// Reads a whole file through the file system; false when it cannot be opened
// or is not read completely.
bool ReadWholeFile(const char* path, std::string* content) {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_OpenFile) return false;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "r");
    if (!file) return false;
    bool ok = file->size >= 0 && file->size < INT32_MAX;
    if (ok) {
        content->assign(static_cast<size_t>(file->size), '\0');
        size_t read = file->size > 0 ? dr->fs->DR_FileSystem_ReadFile(&(*content)[0], content->size(), file) : 0;
        ok = read == content->size();
    }
    dr->fs->DR_FileSystem_CloseFile(file);
    return ok;
}

bool IsDeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

// The engine's database of a file, or null when it cannot be had.
DMDatabase* GetEngineDatabase(const char* path) {
    DMDatabase* database = DataManager::GetEngineInstance().GetDatabase(path);
    if (!database || database->load_failed) return nullptr;
    return database;
}

const char* SkipBlanks(const char* c) {
    while (*c == ' ' || *c == '\t' || *c == '\r' || *c == '\n') c++;
    return c;
}

// Whether the text at position lies inside an XML comment: a "-->" follows
// before any "<!--" does.
bool InsideComment(const char* position) {
    const char* close = strstr(position, "-->");
    if (!close) return false;
    const char* open = strstr(position, "<!--");
    return !open || close < open;
}

// The first "<array" whose first attribute is id="sources", outside comments.
const char* FindSourcesArray(const char* text) {
    for (const char* at = strstr(text, "<array"); at; at = strstr(at + 1, "<array")) {
        const char* c = SkipBlanks(at + 6);
        if (strncmp(c, "id", 2) != 0) continue;
        c = SkipBlanks(c + 2);
        if (*c != '=') continue;
        c = SkipBlanks(c + 1);
        if (strncmp(c, "\"sources\"", 9) != 0) continue;
        if (InsideComment(at)) continue;
        return at;
    }
    return nullptr;
}

}  // namespace

void FindSourceLines(const char* text, Array<int32_t>* lines) {
    lines->Clear();
    if (!text) return;
    const char* array = FindSourcesArray(text);
    if (!array) return;
    const char* node = strstr(array, "<node");
    if (!node) return;
    const char* arrayEnd = strstr(node, "</array");
    // Newlines are counted once, front to back.
    const char* counted = text;
    int32_t newlines = 0;
    for (; node && (!arrayEnd || node < arrayEnd); node = strstr(node + 5, "<node")) {
        if (InsideComment(node)) continue;
        const char* end = strstr(node, "/>");
        if (!end) end = strstr(node, "</node");
        const char* body = strstr(node, "<![CDATA[");
        if (!body || (end && body > end)) {
            lines->Add(1);
            continue;
        }
        for (; counted < body; counted++) {
            if (*counted == '\n') newlines++;
        }
        lines->Add(1 + newlines);
    }
}

ShaderXMLReader::ShaderXMLReader(MessageLog* messageLog)
    : log(messageLog),
      document(nullptr),
      sourcesDeferred(0),
      rayTracingGroupSet(0),
      rawText_(nullptr),
      hasRayPayloadArray_(false) {}

ShaderXMLReader::~ShaderXMLReader() = default;

void ShaderXMLReader::Report(const char* format, ...) {
    char buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (log) log->AddError(buffer);
}

void ShaderXMLReader::Reset() {
    description.Clear();
    sourceLines.Clear();
    directory = "";
    rayTracingGroupSet = 0;
}

bool ShaderXMLReader::ReadFile(const char* filePath, bool reload, bool deferSources) {
    sourcesDeferred = 0;
    if (!filePath) {
        Report("file does not exist.");
        return false;
    }
    if (reload) DataManager::GetEngineInstance().UnloadDatabaseByName(filePath);
    document = GetEngineDatabase(filePath);
    if (!document) {
        Report("file does not exist.");
        return false;
    }

    const char* slash = strrchr(filePath, '/');
    directory = slash ? String(filePath).Substring(0, static_cast<int>(slash - filePath) + 1) : String("");
    path = filePath;

    bool ok = MainRead(deferSources);
    if (ok && dr && dr->fs && dr->fs->DR_FileSystem_GetFileInfo) {
        dr_file_info_t info{};
        if (dr->fs->DR_FileSystem_GetFileInfo(filePath, &info)) {
            description.modificationTime = static_cast<uint32_t>(info.modification_time);
        }
    }
    sourcesDeferred = deferSources ? 1 : 0;
    return ok;
}

bool ShaderXMLReader::ReadMemory(const char* text, bool deferSources) {
    DMDatabase temporary(XML_READER_ENGINE);
    if (!temporary.LoadFromMemory(text, text ? strlen(text) : 0)) return false;
    document = &temporary;
    rawText_ = text;
    bool ok = MainRead(deferSources);
    rawText_ = nullptr;
    document = nullptr;
    sourcesDeferred = deferSources ? 1 : 0;
    return ok;
}

bool ShaderXMLReader::MainRead(bool deferSources) {
    hasRayPayloadArray_ = false;
    DMArray* info = document->FindArray("info");
    if (!info) return true;  // not a Shader XML; version stays 0
    if (!ReadInfo()) return false;

    const char* definitionsName = description.version >= kVersion24 ? "definitions" : "constants";
    bool definitionsFailed = false;
    DMArray* definitions = document->FindArray(definitionsName);
    if (definitions && !ReadDefinitions(definitions, true, definitionsName, &definitionsFailed)) return false;

    if (!ReadVertexInputs(document->FindArray("vertex_input"))) return false;
    if (!ReadConstants(document->FindArray("vertex_constants"), "vertex_constants", &description.vertexConstants))
        return false;
    if (!ReadVertexOutputs(document->FindArray("vertex_output"))) return false;
    if (!ReadConstants(document->FindArray("pixel_constants"), "pixel_constants", &description.pixelConstants))
        return false;
    if (!ReadPixelTextures(document->FindArray("pixel_textures"))) return false;
    if (!ReadPixelOutputs(document->FindArray("pixel_output"))) return false;
    if (description.version >= kVersion24 &&
        !ReadConstants(document->FindArray("constants"), "constants", &description.constants))
        return false;
    if (!ReadBuffers(document->FindArray("buffers"))) return false;
    if (!ReadImages(document->FindArray("images"))) return false;
    if (!ReadRayPayloads(document->FindArray("ray_payloads"))) return false;

    if (deferSources ? !ReadDeferredSources() : !ReadSources()) return false;
    if (!CheckTextures()) return false;
    if (!CheckRayPayloads()) return false;
    return CheckRayTracingConstants();
}

bool ShaderXMLReader::ReadInfo() {
    DMArray* info = document->FindArray("info");
    uint32_t major = ReadVersionPart(info->GetNodeValue("version", "value"));
    uint32_t revision = ReadVersionPart(info->GetNodeValue("revision", "value"));
    description.version = (major << 16) | revision;
    if (description.version < kVersion22) {
        Report("file is of invalid version.");
        return false;
    }

    const char* tags = info->GetNodeValue("tags", "value");
    description.tags = tags ? tags : "";

    bool ok = true;
    if (info->FindNode("target")) {
        description.targets = ParseTargetList(info->GetNodeValue("target", "value"));
        if (description.targets == 0) {
            Report("info array has invalid target(s).");
            ok = false;
        }
    } else if (info->FindNode("feature_level")) {
        int32_t level = 0;
        if (!ReadInteger(info->GetNodeValue("feature_level", "value"), &level)) level = 0;
        description.targets = GetFeatureLevelTargets(level);
        if (description.targets == 0) {
            Report("info array has invalid feature level.");
            ok = false;
        }
    } else {
        description.targets = kTargetsAll;
    }

    const char* group = info->GetNodeValue("ray_tracing_group", "value");
    if (group) {
        description.rayTracingGroup = atoi(group);
        rayTracingGroupSet = 1;
    } else {
        description.rayTracingGroup = -1;
    }
    return ok;
}

bool ShaderXMLReader::ReadDefinitions(DMArray* array, bool inShaderXml, const char* arrayName, bool* failed) {
    static const char* const kLabel = "definition / general constant";
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        const char* id = node->GetValue("id");
        const char* file = node->GetValue("file");
        if (id) {
            bool good = true;
            if (id[0] == '_') {
                Report("%s id starts with an underscore.", kLabel);
                good = false;
            }
            const char* value = node->GetValue("value");
            if (!value) {
                Report("%s '%s' does not have 'value' attribute.", kLabel, id);
                good = false;
            }
            if (!good) {
                *failed = true;
                continue;
            }
            if (*failed) continue;
            BaseType literal = GetLiteralBaseType(String(value));
            int32_t kind = kDefinitionOther;
            if (literal == Bool || literal == Float || literal == Int) kind = static_cast<int32_t>(literal);
            bool replaced = false;
            for (Definition& existing : description.definitions) {
                if (strcmp(existing.name.c_str(), id) != 0) continue;
                existing.value = value;
                existing.kind = kind;
                replaced = true;
                break;
            }
            if (!replaced) {
                Definition definition;
                definition.name = id;
                definition.value = value;
                definition.kind = kind;
                description.definitions.Add(definition);
            }
        } else if (file) {
            if (!inShaderXml) {
                Report("%s files are not allowed outside Shader XMLs.", kLabel);
                *failed = true;
                continue;
            }
            if (*failed) continue;
            String includePath = directory + file;
            if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FileExists ||
                !dr->fs->DR_FileSystem_FileExists(includePath.c_str())) {
                Report("%s file path '%s' does not exist.", kLabel, includePath.c_str());
                *failed = true;
                continue;
            }
            // Dropping the document being read would free it under our feet.
            if (IsDeveloperMode() && strcmp(includePath.c_str(), document->GetFileName()) != 0) {
                DataManager::GetEngineInstance().UnloadDatabaseByName(includePath.c_str());
            }
            DMDatabase* included = GetEngineDatabase(includePath.c_str());
            DMArray* includedArray = included ? included->FindArray(arrayName) : nullptr;
            if (!includedArray) {
                *failed = true;
                continue;
            }
            ReadDefinitions(includedArray, false, arrayName, failed);
        } else {
            Report("%s does not have 'id' attribute.", kLabel);
            *failed = true;
        }
    }
    return !*failed;
}

bool ShaderXMLReader::ReadVertexInputs(DMArray* array) {
    if (!array) return true;
    bool failed = false;
    if (array->GetNodeCount() > kMaxVertexInputs) {
        Report("too many vertex input variables, the maximum is %i.", kMaxVertexInputs);
        failed = true;
    }
    uint32_t format = 0;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        VertexInputVariable input;
        bool good = true;
        const char* id = node->GetValue("id");
        if (!id) {
            Report("vertex input variable does not have 'id' attribute.");
            good = false;
        } else if (id[0] == '_') {
            Report("vertex input variable id starts with an underscore.");
            good = false;
        }
        input.name = id ? id : "?";
        input.semantic = static_cast<int32_t>(ParseVertexSemantic(node->GetValue("semantic")));
        if (input.semantic == 0 || !GetVertexInputType(static_cast<uint32_t>(input.semantic), &input.type)) {
            Report("vertex input variable '%s' has invalid semantic.", input.name.c_str());
            good = false;
        }
        format |= static_cast<uint32_t>(input.semantic);
        if (!good) {
            failed = true;
        } else if (!failed) {
            if (HasName(description.vertexInputs, input.name)) {
                Report("vertex input with name '%s' already exists.", input.name.c_str());
                failed = true;
            } else {
                description.vertexInputs.Add(input);
            }
        }
    }
    bool known = false;
    for (uint32_t candidate : kVertexFormats) known = known || candidate == format;
    if (array->GetNodeCount() == 0 || !known) {
        Report("vertex input format is invalid.");
        failed = true;
    }
    return !failed;
}

bool ShaderXMLReader::ReadConstants(DMArray* array, const char* arrayName, ConstantList* list) {
    if (!array) return true;
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        ConstantVariable constant;
        bool good = true;
        const char* id = node->GetValue("id");
        if (!id) {
            Report("constant variable (%s) does not have 'id' attribute.", arrayName);
            good = false;
        } else if (id[0] == '_') {
            Report("constant variable (%s) id starts with an underscore.", arrayName);
            good = false;
        }
        constant.name = id ? id : "";

        int32_t count = 1;
        const char* countText = node->GetValue("count");
        if (countText) {
            if (IsDecimalDigits(countText)) {
                count = ReadDigits(countText);
            } else {
                count = 0;
                for (const Definition& definition : description.definitions) {
                    if (strcmp(definition.name.c_str(), countText) != 0) continue;
                    if (definition.kind == kDefinitionIntLiteral) count = ReadIntegerLiteral(definition.value.c_str());
                    break;
                }
            }
        }
        // Sizes and element counts are kept in 16 bits by the constant tables.
        if (count <= 0 || count > kMaxConstantArraySize) {
            Report("constant variable (%s) '%s' has invalid count.", arrayName, constant.name.c_str());
            good = false;
        }

        const char* typeName = node->GetValue("type");
        bool typeOk = ParseCommonType(typeName, &constant.type) &&
                      ((constant.type.componentCount == 4 &&
                        (constant.type.baseType == Float || constant.type.baseType == Int)) ||
                       constant.type.matrixSize > 0);
        if (!typeOk) {
            Report("constant variable (%s) '%s' has invalid type.", arrayName, constant.name.c_str());
            good = false;
        }

        constant.semantic = ParseConstantSemantic(node->GetValue("semantic"));
        if (constant.semantic == kConstantSemanticInvalid) {
            Report("constant variable (%s) '%s' has invalid semantic.", arrayName, constant.name.c_str());
            good = false;
        }

        constant.type.qualifiers = kQualifierConst;
        constant.type.arraySize = good && count > 1 ? count : 0;
        constant.size = GetConstantSize(constant.type);
        if (!good) {
            failed = true;
        } else if (!failed) {
            if (HasName(list->variables, constant.name)) {
                Report("shader constant with name '%s' already exists.", constant.name.c_str());
                failed = true;
            } else {
                list->variables.Add(constant);
            }
        }
    }
    return !failed;
}

bool ShaderXMLReader::ReadVertexOutputs(DMArray* array) {
    if (!array) return true;
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        VertexOutputVariable output;
        bool good = true;
        const char* id = node->GetValue("id");
        if (!id) {
            Report("vertex output variable does not have 'id' attribute.");
            good = false;
        } else if (id[0] == '_') {
            Report("vertex output variable id starts with an underscore.");
            good = false;
        }
        output.name = id ? id : "?";
        if (!ParseCommonType(node->GetValue("type"), &output.type)) {
            Report("vertex output variable '%s' has invalid type.", output.name.c_str());
            good = false;
        }
        output.semantic = ParseVaryingSemantic(node->GetValue("semantic"));
        output.semanticIndex = 0;
        for (const VertexOutputVariable& earlier : description.vertexOutputs) {
            if (earlier.semantic == output.semantic) output.semanticIndex++;
        }
        if (output.semantic == kVaryingPosition && output.semanticIndex > 0) {
            Report("multiple vertex output variables with semantic 'POSITION' exist.");
            good = false;
        }
        if (!good) {
            failed = true;
        } else if (!failed) {
            if (HasName(description.vertexOutputs, output.name)) {
                Report("vertex output with name '%s' already exists.", output.name.c_str());
                failed = true;
            } else {
                description.vertexOutputs.Add(output);
            }
        }
    }
    return !failed;
}

bool ShaderXMLReader::ReadPixelTextures(DMArray* array) {
    if (!array) return true;
    bool failed = false;
    if (array->GetNodeCount() > kMaxPixelTextures) {
        Report("too many pixel texture variables, the maximum is %i.", kMaxPixelTextures);
        failed = true;
    }
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        TextureVariable texture;
        bool good = true;
        const char* id = node->GetValue("id");
        if (!id) {
            Report("pixel texture variable does not have 'id' attribute.");
            good = false;
        } else if (id[0] == '_') {
            Report("pixel texture variable id starts with an underscore.");
            good = false;
        }
        texture.name = id ? id : "?";
        const char* name = texture.name.c_str();

        const char* slotText = node->GetValue("slot");
        texture.slot = -1;
        if (slotText && (!ReadInteger(slotText, &texture.slot) || texture.slot < 0)) {
            Report("pixel texture variable '%s' has invalid slot.", name);
            texture.slot = -1;
            good = false;
        }

        bool isArray = false;
        std::string typeName = WithoutArrayMarker(node->GetValue("type"), &isArray);
        texture.type.baseType = Texture;
        texture.type.qualifiers = kQualifierConst;
        texture.type.arraySize = isArray ? -1 : 0;
        if (typeName == "2D") {
            texture.type.textureDimension = kTexture2D;
        } else if (typeName == "3D") {
            texture.type.textureDimension = kTexture3D;
        } else if (typeName == "CUBE") {
            texture.type.textureDimension = kTextureCube;
        } else {
            Report("pixel texture variable '%s' has invalid type.", name);
            good = false;
        }

        static const char* const kAddressKeys[] = {"address_u", "address_v", "address_w"};
        static const char* const kFilterKeys[] = {"filter_mag", "filter_min", "filter_mip"};
        int32_t* addresses[] = {&texture.addressU, &texture.addressV, &texture.addressW};
        int32_t* filters[] = {&texture.filterMag, &texture.filterMin, &texture.filterMip};
        bool samplerOk = true;
        for (int k = 0; k < 3 && samplerOk; k++) {
            *addresses[k] = ParseAddressMode(node->GetValue(kAddressKeys[k]));
            if (*addresses[k] < 0) {
                Report("pixel texture variable '%s' has invalid address mode.", name);
                *addresses[k] = kAddressNotGiven;
                samplerOk = false;
            }
        }
        for (int k = 0; k < 3 && samplerOk; k++) {
            *filters[k] = ParseFilterMode(node->GetValue(kFilterKeys[k]));
            if (*filters[k] < 0) {
                Report("pixel texture variable '%s' has invalid filter mode.", name);
                *filters[k] = kFilterNotGiven;
                samplerOk = false;
            }
        }
        good = good && samplerOk;

        const char* source = node->GetValue("source");
        if (source) {
            if (dr && dr->graphics && dr->graphics->DR_Graphics_GetBitmap) {
                texture.source = dr->graphics->DR_Graphics_GetBitmap(source);
            }
            if (!texture.source) {
                Report("pixel texture variable '%s' has invalid source.", name);
                good = false;
            }
        }

        if (texture.slot >= 0 && HasSlot(description.pixelTextures, texture.slot)) {
            Report("pixel texture '%s' has already used slot.", name);
            failed = true;
        } else if (!good) {
            failed = true;
        } else if (!failed) {
            if (HasName(description.pixelTextures, texture.name)) {
                Report("pixel texture with name '%s' already exists.", name);
                failed = true;
            } else {
                description.pixelTextures.Add(texture);
            }
        }
    }
    return !failed;
}

bool ShaderXMLReader::ReadPixelOutputs(DMArray* array) {
    if (!array) return true;
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const char* id = array->GetNodeAt(i)->GetValue("id");
        if (!id) {
            Report("pixel output variable does not have 'id' attribute.");
            failed = true;
            continue;
        }
        if (id[0] == '_') {
            Report("pixel output variable id starts with an underscore.");
            failed = true;
            continue;
        }
        if (failed) continue;
        String name(id);
        if (HasText(description.pixelOutputs, name)) {
            Report("pixel output with name '%s' already exists.", id);
            failed = true;
        } else {
            description.pixelOutputs.Add(name);
        }
    }
    return !failed;
}

bool ShaderXMLReader::ReadBuffers(DMArray* array) {
    if (!array) return true;
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        BufferVariable buffer;
        bool good = true;
        const char* id = node->GetValue("id");
        if (!id) {
            Report("buffer variable does not have 'id' attribute.");
            good = false;
        } else if (id[0] == '_') {
            Report("buffer variable id starts with an underscore.");
            good = false;
        }
        buffer.name = id ? id : "?";
        const char* name = buffer.name.c_str();

        if (!ReadInteger(node->GetValue("slot"), &buffer.slot) || buffer.slot < 0) {
            Report("buffer variable '%s' has invalid slot.", name);
            buffer.slot = -1;
            good = false;
        }

        bool isArray = false;
        std::string typeName = WithoutArrayMarker(node->GetValue("type"), &isArray);
        bool typeOk = true;
        if (typeName == "INDEX") {
            buffer.type.baseType = UInt;
            buffer.type.componentCount = 3;
            buffer.type.isIndexBuffer = 1;
        } else if (typeName == "IMAGE2D") {
            // Buffers of images: their elements are two-dimensional images.
            buffer.type.baseType = Image;
            buffer.type.imageDimension = kImage2D;
        } else {
            typeOk = ParseCommonType(typeName.c_str(), &buffer.type) ||
                     ParseUnsignedType(typeName.c_str(), &buffer.type);
        }
        if (!typeOk) {
            Report("buffer variable '%s' has invalid type.", name);
            good = false;
        }
        buffer.type.arraySize = isArray ? -1 : 0;
        buffer.type.isBufferElement = 1;

        if (buffer.slot >= 0 && HasSlot(description.buffers, buffer.slot)) {
            Report("buffer '%s' has already used slot.", name);
            failed = true;
        } else if (!good) {
            failed = true;
        } else if (!failed) {
            if (HasName(description.buffers, buffer.name)) {
                Report("buffer with name '%s' already exists.", name);
                failed = true;
            } else {
                description.buffers.Add(buffer);
            }
        }
    }
    return !failed;
}

bool ShaderXMLReader::ReadImages(DMArray* array) {
    if (!array) return true;
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        ImageVariable image;
        bool good = true;
        const char* id = node->GetValue("id");
        if (!id) {
            Report("image variable does not have 'id' attribute.");
            good = false;
        } else if (id[0] == '_') {
            Report("image variable id starts with an underscore.");
            good = false;
        }
        image.name = id ? id : "?";
        const char* typeName = node->GetValue("type");
        if (typeName && strcmp(typeName, "2D") != 0) {
            Report("image variable '%s' has invalid type.", image.name.c_str());
            good = false;
        }
        image.type.baseType = Image;
        image.type.imageDimension = kImage2D;
        image.type.qualifiers = kQualifierConst;
        if (!good) {
            failed = true;
        } else if (!failed) {
            if (HasName(description.images, image.name)) {
                Report("image with name '%s' already exists.", image.name.c_str());
                failed = true;
            } else {
                description.images.Add(image);
            }
        }
    }
    return !failed;
}

bool ShaderXMLReader::ReadRayPayloads(DMArray* array) {
    hasRayPayloadArray_ = array != nullptr;
    if (!array) return true;
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        RayPayloadVariable payload;
        bool good = true;
        const char* id = node->GetValue("id");
        if (!id) {
            Report("ray payload variable does not have 'id' attribute.");
            good = false;
        } else if (id[0] == '_') {
            Report("ray payload variable id starts with an underscore.");
            good = false;
        }
        payload.name = id ? id : "?";
        const char* name = payload.name.c_str();

        if (!ReadInteger(node->GetValue("slot"), &payload.slot) || payload.slot < 0) {
            Report("ray payload variable '%s' has invalid slot.", name);
            payload.slot = -1;
            good = false;
        }

        const char* typeName = node->GetValue("type");
        if (!typeName || !typeName[0] || typeName[0] == '_') {
            Report("ray payload variable '%s' has invalid type.", name);
            good = false;
        } else if (!ParseCommonType(typeName, &payload.type) && !ParseUnsignedType(typeName, &payload.type)) {
            payload.type.baseType = Struct;
            payload.type.structName = typeName;
        }

        const char* input = node->GetValue("input");
        payload.isInput =
            input && (strcmp(input, "1") == 0 || strcmp(input, "true") == 0 || strcmp(input, "TRUE") == 0) ? 1 : 0;

        if (payload.slot >= 0 && HasSlot(description.rayPayloads, payload.slot)) {
            Report("ray payload '%s' has already used slot.", name);
            failed = true;
        } else if (!good) {
            failed = true;
        } else if (!failed) {
            if (HasName(description.rayPayloads, payload.name)) {
                Report("ray payload with name '%s' already exists.", name);
                failed = true;
            } else {
                description.rayPayloads.Add(payload);
            }
        }
    }
    return !failed;
}

bool ShaderXMLReader::ReadSourceCommon(DMNode* node, int number, ShaderSource* source) {
    bool good = true;
    source->stage = ParseShaderStage(node->GetValue("type"));
    if (source->stage < 0) {
        Report("shader source %i has invalid type.", number);
        good = false;
    } else {
        if (IsRayTracingStage(source->stage) != (rayTracingGroupSet != 0)) {
            Report(
                "'ray_tracing_group' must be set in 'info' array for ray tracing shaders, and must not be set for "
                "non ray tracing shaders.");
            good = false;
        }
        description.stages |= 1u << source->stage;
    }
    source->targets = ParseTargetList(node->GetValue("target"));
    if (source->targets == 0) {
        Report("shader source %i has invalid target(s).", number);
        good = false;
    }
    return good;
}

bool ShaderXMLReader::AcceptSource(const ShaderSource& source) {
    const char* name = GetShaderStageName(source.stage);
    for (const ShaderSource& earlier : description.sources) {
        if (earlier.stage == source.stage) {
            if (earlier.targets == kTargetsAll) {
                if (source.targets == kTargetsAll) {
                    Report("multiple %s shader sources target all targets.", name);
                    return false;
                }
            } else if (earlier.targets & source.targets) {
                Report("multiple %s shader sources target the same target.", name);
                return false;
            }
        }
        if (IsRayTracingStage(earlier.stage) || IsRayTracingStage(source.stage)) {
            Report("incompatible shader types '%s' and '%s' in the same Shader XML.", name,
                   GetShaderStageName(earlier.stage));
            return false;
        }
    }
    return true;
}

bool ShaderXMLReader::ReadDeferredSources() {
    DMArray* array = document->FindArray("sources");
    if (!array) return true;
    description.sources.Clear();
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        ShaderSource source;
        bool good = ReadSourceCommon(array->GetNodeAt(i), i + 1, &source);
        if (good) good = AcceptSource(source);
        if (!good) {
            failed = true;
        } else if (!failed) {
            description.sources.Add(source);
        }
    }
    return !failed;
}

bool ShaderXMLReader::ReadSourceCode(DMNode* node, int index, ShaderSource* source) {
    const char* file = node->GetValue("file");
    const char* body = node->GetValue("CDATA");
    if (file && body) {
        Report("shader source %i defines both file and CDATA.", index + 1);
        return false;
    }
    if (!file && !body) {
        Report("shader source %i does not define source code.", index + 1);
        return false;
    }
    if (file) {
        source->file = directory + file;
        source->line = 1;
        std::string content;
        if (!ReadWholeFile(source->file.c_str(), &content)) {
            Report("failed to open or read shader source file '%s'.", source->file.c_str());
            return false;
        }
        source->code = content.c_str();
        return true;
    }
    // Blank lines before the code move its first line down; the first code
    // line keeps its indentation.
    source->file = path;
    int32_t line = index < sourceLines.Count() ? sourceLines[index] : 1;
    const char* start = body;
    const char* c = body;
    for (; *c && static_cast<signed char>(*c) <= 32; c++) {
        if (*c == '\n') {
            line++;
            start = c + 1;
        }
    }
    source->line = line;
    source->code = start;
    return true;
}

bool ShaderXMLReader::ReadSources() {
    DMArray* array = document ? document->FindArray("sources") : nullptr;
    if (!array) {
        Report("required array '%s' does not exist.", "sources");
        return false;
    }
    if (array->GetNodeCount() > 0) {
        if (rawText_) {
            FindSourceLines(rawText_, &sourceLines);
        } else {
            std::string raw;
            if (ReadWholeFile(path.c_str(), &raw)) {
                FindSourceLines(raw.c_str(), &sourceLines);
            } else {
                sourceLines.Clear();
            }
        }
    }
    description.sources.Clear();
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        ShaderSource source;
        bool good = ReadSourceCommon(node, i + 1, &source);
        if (!ReadSourceCode(node, i, &source)) good = false;
        if (good) good = AcceptSource(source);
        if (!good) {
            failed = true;
        } else if (!failed) {
            description.sources.Add(source);
        }
    }
    return !failed;
}

bool ShaderXMLReader::HasSourceOfStage(int32_t stage) const {
    for (const ShaderSource& source : description.sources) {
        if (source.stage == stage) return true;
    }
    return false;
}

bool ShaderXMLReader::CheckTextures() {
    if (description.sources.Count() == 0 || description.pixelTextures.Count() == 0) return true;
    bool ok = true;
    bool pixel = HasSourceOfStage(kStagePixel);
    for (const TextureVariable& texture : description.pixelTextures) {
        if (pixel && texture.type.arraySize != 0) {
            Report("the type of pixel texture variable '%s' is array, which is not supported with pixel shaders",
                   texture.name.c_str());
            ok = false;
        } else if (!pixel && texture.slot < 0) {
            Report("pixel texture variable '%s' does not have slot specified (required for ray tracing shaders).",
                   texture.name.c_str());
            ok = false;
        }
    }
    return ok;
}

bool ShaderXMLReader::CheckRayPayloads() {
    if (!hasRayPayloadArray_) return true;
    int inputs = 0;
    for (const RayPayloadVariable& payload : description.rayPayloads) inputs += payload.isInput ? 1 : 0;
    bool ok = true;
    if (inputs > 1) {
        Report("only one input ray payload variable may be defined.");
        ok = false;
    }
    if (inputs == 0 && (HasSourceOfStage(kStageClosestHit) || HasSourceOfStage(kStageMiss))) {
        Report("an input ray payload variable must be defined for '%s' and '%s' shaders.", "rchit", "rmiss");
        ok = false;
    }
    return ok;
}

bool ShaderXMLReader::CheckRayTracingConstants() {
    if (description.constants.variables.Count() == 0) return true;
    if (!HasSourceOfStage(kStageClosestHit) && !HasSourceOfStage(kStageMiss)) return true;
    Report("constants are not allowed in '%s' and '%s' shaders.", "rchit", "rmiss");
    return false;
}

}  // namespace ShaderTool
