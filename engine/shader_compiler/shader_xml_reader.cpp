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
#include "engine/core/string.h"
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

bool ParseCommonOrUnsignedType(const char* name, VariableType* type) {
    return ParseCommonType(name, type) || ParseUnsignedType(name, type);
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

// A variable's name; pixel outputs are kept as bare names.
template <typename T>
const String& NameOf(const T& variable) {
    return variable.name;
}

const String& NameOf(const String& name) { return name; }

template <typename T>
bool HasName(const Array<T>& list, const String& name) {
    for (const T& entry : list) {
        const String& entryName = NameOf(entry);
        if (entryName.Length() == name.Length() && strcmp(entryName.c_str(), name.c_str()) == 0) return true;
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

// Reads three sampler settings in turn. At the first unknown name that
// setting becomes notGiven, the rest are left as they are, and false is returned.
bool ReadSamplerModes(DMNode* node, const char* const keys[3], int32_t* const settings[3],
                      int32_t (*parse)(const char*), int32_t notGiven) {
    for (int k = 0; k < 3; k++) {
        *settings[k] = parse(node->GetValue(keys[k]));
        if (*settings[k] < 0) {
            *settings[k] = notGiven;
            return false;
        }
    }
    return true;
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

// Whether an "<array" tag starts here whose first attribute is id="sources".
bool IsSourcesArrayTag(const char* at) {
    if (!TextStartsWith(at, "<array")) return false;
    const char* c = SkipBlanks(at + 6);
    if (strncmp(c, "id", 2) != 0) return false;
    c = SkipBlanks(c + 2);
    if (*c != '=') return false;
    c = SkipBlanks(c + 1);
    return TextStartsWith(c, "\"sources\"");
}

// Moves past the end marker, counting the newlines passed; to the text's end
// when the marker is missing.
const char* SkipPast(const char* c, const char* marker, int32_t* line) {
    const char* end = strstr(c, marker);
    const char* stop = end ? end + strlen(marker) : c + strlen(c);
    for (; c < stop; c++) {
        if (*c == '\n') (*line)++;
    }
    return stop;
}

// Whether the tag starting here closes itself ("/>"), minding quoted values.
bool IsSelfClosingTag(const char* c) {
    char quote = 0;
    for (c++; *c; c++) {
        if (quote) {
            if (*c == quote) quote = 0;
        } else if (*c == '"' || *c == '\'') {
            quote = *c;
        } else if (*c == '>') {
            return c[-1] == '/';
        } else if (*c == '<') {
            return false;
        }
    }
    return false;
}

}  // namespace

void FindSourceLines(const char* text, Array<int32_t>* lines) {
    lines->Clear();
    if (!text) return;
    // One pass front to back. Comments and CDATA bodies are passed over whole,
    // so markup-like text inside them (shader code may hold "-->" or "<node")
    // is not taken for markup.
    int32_t line = 1;
    bool inSources = false;
    bool nodeOpen = false;  // a node of the array whose body is not seen yet
    const char* c = text;
    while (*c) {
        if (*c == '\n') line++;
        if (*c != '<') {
            c++;
            continue;
        }
        if (TextStartsWith(c, "<!--")) {
            c = SkipPast(c + 4, "-->", &line);
            continue;
        }
        if (TextStartsWith(c, "<![CDATA[")) {
            if (nodeOpen) lines->Add(line);
            nodeOpen = false;
            c = SkipPast(c + 9, "]]>", &line);
            continue;
        }
        if (!inSources) {
            inSources = IsSourcesArrayTag(c);
        } else if (TextStartsWith(c, "<node")) {
            if (nodeOpen) lines->Add(1);
            nodeOpen = !IsSelfClosingTag(c);
            if (!nodeOpen) lines->Add(1);
        } else if (TextStartsWith(c, "</node") || TextStartsWith(c, "</array")) {
            if (nodeOpen) lines->Add(1);
            nodeOpen = false;
            if (TextStartsWith(c, "</array")) return;
        }
        c++;
    }
    if (nodeOpen) lines->Add(1);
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

bool ShaderXMLReader::ReadVariableId(DMNode* node, const char* label, const char* missing, String* name) {
    const char* id = node->GetValue("id");
    *name = id ? id : missing;
    if (!id) {
        Report("%s does not have 'id' attribute.", label);
        return false;
    }
    if (id[0] == '_') {
        Report("%s id starts with an underscore.", label);
        return false;
    }
    return true;
}

bool ShaderXMLReader::ReadSlot(DMNode* node, bool required, const char* label, const char* name, int32_t* slot) {
    const char* text = node->GetValue("slot");
    if (!text && !required) {
        *slot = -1;
        return true;
    }
    if (ReadInteger(text, slot) && *slot >= 0) return true;
    Report("%s '%s' has invalid slot.", label, name);
    *slot = -1;
    return false;
}

template <typename T>
void ShaderXMLReader::AddVariable(const T& variable, bool good, const char* word, Array<T>* list, bool* failed) {
    if (!good) {
        *failed = true;
        return;
    }
    if (*failed) return;
    if (HasName(*list, NameOf(variable))) {
        Report("%s with name '%s' already exists.", word, NameOf(variable).c_str());
        *failed = true;
        return;
    }
    list->Add(variable);
}

template <typename T>
void ShaderXMLReader::AddSlotVariable(const T& variable, bool good, const char* word, Array<T>* list,
                                      bool* failed) {
    if (variable.slot >= 0 && HasSlot(*list, variable.slot)) {
        Report("%s '%s' has already used slot.", word, variable.name.c_str());
        *failed = true;
        return;
    }
    AddVariable(variable, good, word, list, failed);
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
        bool good = ReadVariableId(node, "vertex input variable", "?", &input.name);
        input.semantic = static_cast<int32_t>(ParseVertexSemantic(node->GetValue("semantic")));
        if (input.semantic == 0 || !GetVertexInputType(static_cast<uint32_t>(input.semantic), &input.type)) {
            Report("vertex input variable '%s' has invalid semantic.", input.name.c_str());
            good = false;
        }
        format |= static_cast<uint32_t>(input.semantic);
        AddVariable(input, good, "vertex input", &description.vertexInputs, &failed);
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
    const std::string label = std::string("constant variable (") + arrayName + ")";
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        ConstantVariable constant;
        bool good = ReadVariableId(node, label.c_str(), "", &constant.name);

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
        AddVariable(constant, good, "shader constant", &list->variables, &failed);
    }
    return !failed;
}

bool ShaderXMLReader::ReadVertexOutputs(DMArray* array) {
    if (!array) return true;
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        VertexOutputVariable output;
        bool good = ReadVariableId(node, "vertex output variable", "?", &output.name);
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
        AddVariable(output, good, "vertex output", &description.vertexOutputs, &failed);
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
        bool good = ReadVariableId(node, "pixel texture variable", "?", &texture.name);
        const char* name = texture.name.c_str();

        if (!ReadSlot(node, false, "pixel texture variable", name, &texture.slot)) good = false;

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
        if (!ReadSamplerModes(node, kAddressKeys, addresses, ParseAddressMode, kAddressNotGiven)) {
            Report("pixel texture variable '%s' has invalid address mode.", name);
            good = false;
        } else if (!ReadSamplerModes(node, kFilterKeys, filters, ParseFilterMode, kFilterNotGiven)) {
            Report("pixel texture variable '%s' has invalid filter mode.", name);
            good = false;
        }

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

        AddSlotVariable(texture, good, "pixel texture", &description.pixelTextures, &failed);
    }
    return !failed;
}

bool ShaderXMLReader::ReadPixelOutputs(DMArray* array) {
    if (!array) return true;
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        String name;
        bool good = ReadVariableId(array->GetNodeAt(i), "pixel output variable", "?", &name);
        AddVariable(name, good, "pixel output", &description.pixelOutputs, &failed);
    }
    return !failed;
}

bool ShaderXMLReader::ReadBuffers(DMArray* array) {
    if (!array) return true;
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        BufferVariable buffer;
        bool good = ReadVariableId(node, "buffer variable", "?", &buffer.name);
        const char* name = buffer.name.c_str();

        if (!ReadSlot(node, true, "buffer variable", name, &buffer.slot)) good = false;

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
            typeOk = ParseCommonOrUnsignedType(typeName.c_str(), &buffer.type);
        }
        if (!typeOk) {
            Report("buffer variable '%s' has invalid type.", name);
            good = false;
        }
        buffer.type.arraySize = isArray ? -1 : 0;
        buffer.type.isBufferElement = 1;

        AddSlotVariable(buffer, good, "buffer", &description.buffers, &failed);
    }
    return !failed;
}

bool ShaderXMLReader::ReadImages(DMArray* array) {
    if (!array) return true;
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        ImageVariable image;
        bool good = ReadVariableId(node, "image variable", "?", &image.name);
        const char* typeName = node->GetValue("type");
        if (typeName && strcmp(typeName, "2D") != 0) {
            Report("image variable '%s' has invalid type.", image.name.c_str());
            good = false;
        }
        image.type.baseType = Image;
        image.type.imageDimension = kImage2D;
        image.type.qualifiers = kQualifierConst;
        AddVariable(image, good, "image", &description.images, &failed);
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
        bool good = ReadVariableId(node, "ray payload variable", "?", &payload.name);
        const char* name = payload.name.c_str();

        if (!ReadSlot(node, true, "ray payload variable", name, &payload.slot)) good = false;

        const char* typeName = node->GetValue("type");
        if (!typeName || !typeName[0] || typeName[0] == '_') {
            Report("ray payload variable '%s' has invalid type.", name);
            good = false;
        } else if (!ParseCommonOrUnsignedType(typeName, &payload.type)) {
            payload.type.baseType = Struct;
            payload.type.structName = typeName;
        }

        const char* input = node->GetValue("input");
        payload.isInput =
            input && (strcmp(input, "1") == 0 || strcmp(input, "true") == 0 || strcmp(input, "TRUE") == 0) ? 1 : 0;

        AddSlotVariable(payload, good, "ray payload", &description.rayPayloads, &failed);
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
    return ReadSourceNodes(array, false);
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
    return ReadSourceNodes(array, true);
}

bool ShaderXMLReader::ReadSourceNodes(DMArray* array, bool withCode) {
    description.sources.Clear();
    bool failed = false;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        DMNode* node = array->GetNodeAt(i);
        ShaderSource source;
        // Stage and targets are checked against the accepted sources before
        // the code is read.
        bool good = ReadSourceCommon(node, i + 1, &source);
        if (good) good = AcceptSource(source);
        if (withCode && !ReadSourceCode(node, i, &source)) good = false;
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
