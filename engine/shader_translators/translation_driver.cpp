// The translation driver: preprocesses and parses each source of a Shader XML
// once, lets every requested target's translator write it, and keeps the code
// per target and stage with a report of every step.
#include "engine/shader_translators/translation_driver.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/data/file_system.h"
#include "engine/shader_translators/essl20_translator.h"
#include "engine/shader_translators/glsl21_translator.h"
#include "engine/shader_translators/glsl31_translator.h"
#include "engine/shader_translators/hlsl11_translator.h"
#include "engine/shader_translators/hlsl12_translator.h"
#include "engine/shader_translators/pssl_translator.h"
#include "engine/shader_translators/spirv_translator.h"

namespace ShaderTool {

namespace {

const uint32_t kCompiledTargets = kTargetHLSL11 | kTargetHLSL12 | kTargetPSSL | kTargetSPIRV;

// Appends bytes to a code buffer, growing it with the allocator its owner frees with.
bool AppendBytes(dr_buffer_t* buffer, const void* bytes, int32_t count) {
    if (count <= 0) return true;
    const int64_t needed = static_cast<int64_t>(buffer->length) + count;
    if (needed > INT32_MAX) return false;
    if (buffer->capacity < needed) {
        uint8_t* storage = static_cast<uint8_t*>(realloc(buffer->data, static_cast<size_t>(needed)));
        if (!storage) return false;
        buffer->data = storage;
        buffer->capacity = static_cast<int32_t>(needed);
    }
    memcpy(buffer->data + buffer->length, bytes, static_cast<size_t>(count));
    buffer->length = static_cast<int32_t>(needed);
    return true;
}

String FormatV(const char* format, va_list args) {
    char text[2048];
    vsnprintf(text, sizeof(text), format, args);
    return String(text);
}

}  // namespace

TranslationDriver::TranslationDriver() : parser(&messages), preprocessor(&messages), reader(&messages) {
    capabilities = CreateTargetCapabilities();
}

TranslationDriver::~TranslationDriver() {
    for (ShaderCompiler*& compiler : compilers) {
        delete compiler;
        compiler = nullptr;
    }
    for (Translator*& translator : translators) {
        delete translator;
        translator = nullptr;
    }
    delete capabilities;
}

Translator* TranslationDriver::CreateTranslator(uint32_t target, MessageLog* log) {
    switch (target) {
        case kTargetESSL20: return new ESSL20Translator(log);
        case kTargetESSL30: return new ESSL30Translator(log);
        case kTargetGLSL21: return new GLSL21Translator(log);
        case kTargetGLSL31: return new GLSL31Translator(log);
        case kTargetHLSL9: return new HLSL9Translator(log);
        case kTargetHLSL11: return new HLSL11Translator(log);
        case kTargetHLSL12: return new HLSL12Translator(log);
        case kTargetPSSL: return new PSSLTranslator(log);
        case kTargetSPIRV: return new SPIRVTranslator(log);
        default: return nullptr;
    }
}

bool TranslationDriver::SetUp(uint32_t setupTargets, const char* directory, bool check) {
    for (int32_t index = 0; index < kShaderTargetCount; index++) {
        const uint32_t bit = 1u << index;
        if ((setupTargets & bit) && !translators[index]) translators[index] = CreateTranslator(bit, &messages);
    }
    outputDirectory = String(directory ? directory : "");
    const int32_t length = outputDirectory.Length();
    if (length > 0 && outputDirectory.c_str()[length - 1] != '/' && outputDirectory.c_str()[length - 1] != '\\') {
        outputDirectory.AppendFormat("/");
    }
    upToDateCheck = check ? 1 : 0;
    preprocessor.trackModificationTimes = upToDateCheck;
    return true;
}

ShaderCode* TranslationDriver::CodeOf(uint32_t target) {
    const int32_t index = GetShaderTargetIndex(target);
    return index < 0 ? nullptr : &code[index];
}

void TranslationDriver::AddMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const String text = FormatV(format, args);
    va_end(args);
    messages.text.AppendFormat("%s\n", text.c_str());
    messages.hasMessages = 1;
}

void TranslationDriver::AddError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const String text = FormatV(format, args);
    va_end(args);
    messages.AddError(text.c_str());
}

void TranslationDriver::AddReportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const String text = FormatV(format, args);
    va_end(args);
    report.text.AppendFormat("Error: %s\n", text.c_str());
    report.hasMessages = 1;
    report.hasErrors = 1;
}

void TranslationDriver::AddReport(const char* text) {
    report.text.AppendFormat("%s\n", text);
    report.hasMessages = 1;
}

void TranslationDriver::FlushMessages(const char* heading) {
    if (heading && heading[0]) {
        report.text.AppendFormat("%s:\n", heading);
        report.hasMessages = 1;
    }
    report.text.AppendFormat("%s", messages.text.c_str());
    if (messages.hasMessages) report.hasMessages = 1;
    if (messages.hasErrors) report.hasErrors = 1;
    messages.Clear();
}

void TranslationDriver::Clear() {
    messages.Clear();
    report.Clear();
    for (Translator* translator : translators) {
        if (translator) translator->Reset();
    }
    parser.Reset();
    preprocessor.output = String();
    for (ShaderCode& targetCode : code) targetCode.Clear();
    reader.Reset();
    sourceEntries.Clear();
    for (uint32_t& mask : stageTargets) mask = 0;
    parsedSource = ShaderSource();
}

bool TranslationDriver::TranslateShaderXML(const char* path, const TranslationRequest& translationRequest,
                                           bool reload) {
    report.text.AppendFormat("Translating Shader XML '%s'...\n", path ? path : "");
    report.hasMessages = 1;
    bool result = true;
    // A skipped translation leaves no code: a caller that asked for one
    // target only needs that code, so for it the skip is a failure.
    const bool singleTarget = GetShaderTargetIndex(translationRequest.targets) >= 0;
    if (!translationRequest.descriptionLoaded) {
        const bool read = reader.ReadFile(path, reload, false);
        FlushMessages(read ? "" : "Failed to read the Shader XML");
        if (!read) result = false;
    }
    if (result) {
        if (reader.description.version == 0) {
            AddReport("File is not a Shader XML file.\n\nTranslation SKIPPED");
            return !singleTarget;
        }
        request = TranslationRequest();
        request.pathPrefixLength = translationRequest.pathPrefixLength;
        for (const String& definition : translationRequest.definitions) request.definitions.Add(definition);
        request.compileLevels = translationRequest.compileLevels;
        request.targets = translationRequest.targets;
        request.lastTranslationTime = translationRequest.lastTranslationTime;
        request.compile = translationRequest.compile;
        request.compilerOption = translationRequest.compilerOption;
        request.preprocessOnly = translationRequest.preprocessOnly;
        request.preprocessedTextOutput = translationRequest.preprocessedTextOutput;
        request.descriptionLoaded = translationRequest.descriptionLoaded;
        targets = request.targets & reader.description.targets;
        if (targets == 0) {
            AddReport("No translation targets match the targets specified in the Shader XML.\n\nTranslation SKIPPED");
            return !singleTarget;
        }
        result = CheckTargets() && CollectSources();
    }
    if (result) {
        // The base name: the path after the prefix, without its extension.
        const char* full = path ? path : "";
        const int32_t fullLength = static_cast<int32_t>(strlen(full));
        const int32_t skip = request.pathPrefixLength < fullLength ? request.pathPrefixLength : fullLength;
        const char* base = full + (skip > 0 ? skip : 0);
        const char* slash = strrchr(base, '/');
        const char* dot = strrchr(slash ? slash : base, '.');
        const int32_t length = dot ? static_cast<int32_t>(dot - base) : static_cast<int32_t>(strlen(base));
        baseName = String::Format("%.*s", length, base);

        result = TranslateSources();
        if (result && upToDateCheck) {
            int32_t done = 0;
            for (const SourceEntry& entry : sourceEntries) done += entry.done ? 1 : 0;
            if (done > 0 && done < sourceEntries.Count()) {
                // Some sources changed: the up-to-date ones are translated as well, so
                // every stage comes from the same run.
                for (SourceEntry& entry : sourceEntries) {
                    entry.done = entry.done ? 0 : 1;
                    if (!entry.done) entry.needsParse = 1;
                }
                upToDateCheck = 0;
                preprocessor.trackModificationTimes = 0;
                AddMessage("Changes or target dependent code was detected, translating up-to-date shader sources...");
                result = TranslateSources();
                upToDateCheck = 1;
                preprocessor.trackModificationTimes = 1;
            }
        }
    }
    FlushMessages("");
    report.text.AppendFormat("%s\n", result ? "\nTranslation SUCCEEDED" : "\nTranslation FAILED");
    return result;
}

bool TranslationDriver::CheckTargets() {
    bool result = true;
    for (int32_t index = 0; index < kShaderTargetCount; index++) {
        const uint32_t bit = 1u << index;
        if ((targets & bit) && !CheckTarget(bit)) result = false;
    }
    return result;
}

bool TranslationDriver::CheckTarget(uint32_t target) {
    const TargetCapabilities& can = (*capabilities)[GetShaderTargetIndex(target)];
    const ShaderDescription& d = reader.description;
    const char* name = GetShaderTargetName(target);
    bool result = true;
    if (!can.buffers && d.buffers.Count() > 0) {
        AddReportError("target '%s' does not support buffers.", name);
        result = false;
    }
    if (!can.multiplePixelOutputs && d.pixelOutputs.Count() > 1) {
        AddReportError("target '%s' does not support multiple pixel outputs.", name);
        result = false;
    }
    if (!can.rayTracing && d.rayTracingGroup != -1) {
        AddReportError("target '%s' does not support ray tracing.", name);
        result = false;
    }
    for (const TextureVariable& texture : d.pixelTextures) {
        const bool array = texture.type.arraySize != 0;
        if (can.textures3D) {
            if (array && !can.textureArrays) {
                AddReportError("target '%s' does not support texture arrays.", name);
                return false;
            }
        } else {
            if (texture.type.textureDimension == kTexture3D) {
                AddReportError("target '%s' does not support 3D textures.", name);
                return false;
            }
            if (array && !can.textureArrays) {
                AddReportError("target '%s' does not support texture arrays.", name);
                return false;
            }
        }
    }
    return result;
}

bool TranslationDriver::CollectSources() {
    uint32_t stageMasks[kShaderStageCount] = {};
    const Array<ShaderSource>& sources = reader.description.sources;
    for (int32_t i = 0; i < sources.Count(); i++) {
        const ShaderSource& source = sources[i];
        if ((source.targets & targets) == 0) continue;
        if (source.stage < 0 || source.stage >= kShaderStageCount) continue;
        SourceEntry entry;
        entry.source = &source;
        entry.number = i + 1;
        sourceEntries.Add(entry);
        stageMasks[source.stage] |= source.targets;
        if (source.targets != kTargetsAll) stageTargets[source.stage] |= source.targets;
    }
    if (stageMasks[kStageVertex] != stageMasks[kStagePixel]) {
        AddReportError("some targets do not have both vertex and pixel shader source specified.");
        return false;
    }
    return true;
}

bool TranslationDriver::TranslateSources() {
    bool result = true;
    for (SourceEntry& entry : sourceEntries) {
        if (entry.done) continue;
        AddMessage("Translating %s shader code of shader source %i...", GetShaderStageName(entry.source->stage),
                   entry.number);
        if (!TranslateSource(&entry)) result = false;
    }
    return result;
}

bool TranslationDriver::TranslateSource(SourceEntry* entry) {
    const ShaderSource& source = *entry->source;
    bool result = true;
    for (int32_t index = 0; index < kShaderTargetCount; index++) {
        const uint32_t bit = 1u << index;
        if (!(targets & bit) || !(source.targets & bit)) continue;
        if (source.targets == kTargetsAll && (stageTargets[source.stage] & bit)) continue;
        const bool r = TranslateSourceForTarget(entry, bit);
        if (r && entry->done) {
            AddMessage("Shader source is up to date, skipping translation...");
            return true;
        }
        if (!r) {
            result = false;
            if (!entry->parsedOk && !entry->needsParse) {
                AddError("parsing the source failed, skipping rest of the targets...");
                return false;
            }
        }
    }
    return result;
}

bool TranslationDriver::TranslateSourceForTarget(SourceEntry* entry, uint32_t target) {
    AddMessage("Translating for target '%s'...", GetShaderTargetName(target));
    if (entry->needsParse) entry->parsedOk = PreprocessAndParse(entry, target) ? 1 : 0;
    if (entry->done) return true;
    if (!entry->parsedOk) return false;
    if (request.preprocessOnly) return true;
    const int32_t stage = entry->source->stage;
    Translator* translator = translators[GetShaderTargetIndex(target)];
    if (!translator) {
        AddError("target '%s' has no translator set up.", GetShaderTargetName(target));
        return false;
    }
    if (!request.preprocessedTextOutput &&
        !translator->Translate(&reader.description, target, request.compileLevels, stage, parser.root)) {
        return false;
    }
    const bool compiled = (target & kCompiledTargets) != 0;
    const bool r = StoreOutput(translator, target, stage, compiled);
    if (request.compile && !request.preprocessedTextOutput && compiled) {
        const bool c = Compile(translator->output.c_str(), target, stage);
        return r && c;
    }
    return r;
}

bool TranslationDriver::PreprocessAndParse(SourceEntry* entry, uint32_t target) {
    // Only this source's own errors count: an error of an earlier source or
    // target must not fail a source that preprocesses and parses cleanly.
    const unsigned char earlierErrors = messages.hasErrors;
    messages.hasErrors = 0;
    const bool ok = PreprocessAndParseSource(entry, target);
    if (earlierErrors) messages.hasErrors = 1;
    return ok;
}

bool TranslationDriver::PreprocessAndParseSource(SourceEntry* entry, uint32_t target) {
    const ShaderSource& source = *entry->source;
    Array<String> definitions;
    for (const String& definition : request.definitions) definitions.Add(definition);
    const bool preprocessed =
        preprocessor.Run(&reader.description, target, source, definitions, request.preprocessOnly != 0);
    if (request.preprocessOnly) return preprocessed;
    entry->needsParse = 0;
    if (!preprocessed) return false;
    if (upToDateCheck) {
        const int32_t t = preprocessor.newestModificationTime;
        if (t > newestModificationTime) newestModificationTime = t;
        if (t > 0 && t <= request.lastTranslationTime) {
            entry->done = 1;
            return true;
        }
    }
    if (request.preprocessedTextOutput) return true;
    parsedSource = ShaderSource();
    parsedSource.file = source.file;
    parsedSource.code = preprocessor.output;
    parsedSource.line = source.line;
    parsedSource.targets = source.targets;
    parsedSource.stage = source.stage;
    parser.Reset();
    parser.BeginSource(&reader.description, parsedSource);
    parser.BuildStageInterface(&reader.description);
    bool ok = parser.Parse() == 0 && !messages.hasErrors;
    if (ok) {
        parser.CheckFunctions();
        parser.CheckVertexOutputs();
        ok = parser.ok && !messages.hasErrors;
    }
    return ok;
}

bool TranslationDriver::StoreOutput(Translator* translator, uint32_t target, int32_t stage, bool compiled) {
    const String& text = request.preprocessedTextOutput ? preprocessor.output : translator->output;
    ShaderCode& targetCode = code[GetShaderTargetIndex(target)];
    if (!compiled) {
        if (!AppendBytes(&targetCode.stageCode[stage], text.c_str(), text.Length() + 1)) {
            AddError("out of memory storing the %s shader code.", GetShaderStageName(stage));
            return false;
        }
        targetCode.stageMask |= 1u << stage;
    }
    if (outputDirectory.IsEmpty()) return true;
    // One file per target and stage: "<base>.<target>.<stage>".
    const String name = String::Format("%s%s.%s.%s", outputDirectory.c_str(), baseName.c_str(),
                                       GetShaderTargetName(target), GetShaderStageName(stage));
    return WriteOutputFile(name.c_str(), text.c_str());
}

bool TranslationDriver::WriteOutputFile(const char* path, const char* text) {
    dr_file_t* file = DR_FileSystem_OpenFile(path, "w");
    if (!file) {
        AddError("could not open output file '%s'.", path);
        return false;
    }
    const size_t length = strlen(text);
    const size_t written = DR_FileSystem_WriteFile(text, length, file);
    DR_FileSystem_CloseFile(file);
    if (written < length) {
        AddError("could not write to output file '%s'.", path);
        return false;
    }
    return true;
}

bool TranslationDriver::Compile(const char* text, uint32_t target, int32_t stage) {
    const int32_t slot = target == kTargetHLSL9 || target == kTargetHLSL11 ? 1
                         : target == kTargetHLSL12                         ? 2
                         : target == kTargetPSSL                           ? 3
                                                                           : 0;
    if (!compilers[slot]) {
        AddError(
            "target '%s' does not have a compiler set up. If this occurred at runtime, most likely the target does "
            "not support runtime compilation.",
            GetShaderTargetName(target));
        return false;
    }
    static const uint32_t kLevels[] = {kCompileLevelHLSL11Default, kCompileLevelHLSL11Low, kCompileLevelHLSL12Default,
                                       kCompileLevelHLSL12XboxOne, kCompileLevelHLSL12XboxSX, kCompileLevelPSSLGNM,
                                       kCompileLevelPSSLAGC};
    uint32_t ownLevels = 0;
    if (target == kTargetHLSL11) ownLevels = kCompileLevelHLSL11Default | kCompileLevelHLSL11Low;
    if (target == kTargetHLSL12)
        ownLevels = kCompileLevelHLSL12Default | kCompileLevelHLSL12XboxOne | kCompileLevelHLSL12XboxSX;
    if (target == kTargetPSSL) ownLevels = kCompileLevelPSSLGNM | kCompileLevelPSSLAGC;
    bool result = true;
    bool any = false;
    for (uint32_t level : kLevels) {
        if ((level & ownLevels & request.compileLevels) == 0) continue;
        any = true;
        if (!CompileForLevel(text, target, stage, level)) result = false;
    }
    if (!any) result = CompileForLevel(text, target, stage, 0);
    return result;
}

bool TranslationDriver::CompileForLevel(const char* text, uint32_t target, int32_t stage, uint32_t level) {
    if (level == 0) {
        AddMessage("Compiling...");
    } else {
        AddMessage("Compiling for level '%s'...", GetCompileLevelName(level));
    }
    const int32_t slot = target == kTargetHLSL9 || target == kTargetHLSL11 ? 1
                         : target == kTargetHLSL12                         ? 2
                         : target == kTargetPSSL                           ? 3
                                                                           : 0;
    Array<uint8_t> bytes;
    if (!compilers[slot]->Compile(target, level, stage, text, request.compilerOption, &bytes)) return false;
    ShaderCode& targetCode = code[GetShaderTargetIndex(target)];
    if (!AppendBytes(&targetCode.stageCode[stage], bytes.Count() ? &bytes[0] : nullptr, bytes.Count())) return false;
    targetCode.stageMask |= 1u << stage;
    return true;
}

}  // namespace ShaderTool
