// The translation driver: turns one Shader XML description with its sources
// into per-stage code for every requested target, and keeps a report of it.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/preprocessor.h"
#include "engine/shader_compiler/shader_description.h"
#include "engine/shader_compiler/shader_parser.h"
#include "engine/shader_compiler/shader_targets.h"
#include "engine/shader_compiler/shader_xml_reader.h"
#include "engine/shader_compiler/target_capabilities.h"
#include "engine/shader_translators/translator.h"

namespace ShaderTool {

// Compiles translated text into a target's binary form. The program has none;
// callers that compile provide one.
class ShaderCompiler {
public:
    virtual ~ShaderCompiler() = default;
    virtual bool Compile(uint32_t target, uint32_t level, int32_t stage, const char* text, unsigned char option,
                         Array<uint8_t>* output) = 0;
};

struct TranslationRequest {
    int32_t pathPrefixLength = 0;   // leading characters of the path left out of the output base name
    Array<String> definitions;      // extra preprocessor definitions: name, value pairs
    uint32_t compileLevels = 0;
    uint32_t targets = 0;
    int32_t lastTranslationTime = 0;  // 0 forces translation
    unsigned char compile = 0;
    unsigned char compilerOption = 0;
    unsigned char preprocessOnly = 0;
    unsigned char preprocessedTextOutput = 0;
    unsigned char descriptionLoaded = 0;
};

// Not thread-safe: callers hold the "ShaderTranslator" lock around a whole
// translation, the reading of its results and the Clear.
class TranslationDriver {
public:
    struct SourceEntry {
        const ShaderSource* source = nullptr;
        int32_t number = 0;  // position among the description's sources, from 1
        unsigned char done = 0;
        unsigned char parsedOk = 1;
        unsigned char needsParse = 1;
    };

    TranslationDriver();
    ~TranslationDriver();
    TranslationDriver(const TranslationDriver&) = delete;
    TranslationDriver& operator=(const TranslationDriver&) = delete;

    // Creates the translators of the target bits that have none yet.
    bool SetUp(uint32_t targets, const char* outputDirectory, bool upToDateCheck);
    static Translator* CreateTranslator(uint32_t target, MessageLog* log);
    // The whole translation of one Shader XML. The code of each target is in
    // CodeOf(target); report holds every message.
    bool TranslateShaderXML(const char* path, const TranslationRequest& request, bool reload);
    // Moves messages into report, under the heading when it is not empty.
    void FlushMessages(const char* heading);
    // Empties the per-shader state.
    void Clear();

    // The per-stage code of one target bit (null for an unknown bit).
    ShaderCode* CodeOf(uint32_t target);

    String baseName;
    ShaderCompiler* compilers[9] = {};
    MessageLog messages;
    MessageLog report;
    String outputDirectory;
    ShaderParser parser;
    Preprocessor preprocessor;
    // Code per target index: one target's text never mixes with another's.
    ShaderCode code[kShaderTargetCount];
    ShaderXMLReader reader;
    Array<SourceEntry> sourceEntries;
    Translator* translators[kShaderTargetCount] = {};
    Array<TargetCapabilities>* capabilities = nullptr;
    TranslationRequest request;
    uint32_t targets = 0;  // the request's targets that the description allows
    uint32_t stageTargets[kShaderStageCount] = {};
    int32_t newestModificationTime = 0;
    unsigned char upToDateCheck = 0;

private:
    void AddMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AddReport(const char* text);
    bool CheckTargets();
    bool CheckTarget(uint32_t target);
    bool CollectSources();
    bool TranslateSources();
    bool TranslateSource(SourceEntry* entry);
    bool TranslateSourceForTarget(SourceEntry* entry, uint32_t target);
    bool PreprocessAndParse(SourceEntry* entry, uint32_t target);
    bool PreprocessAndParseSource(SourceEntry* entry, uint32_t target);
    bool StoreOutput(Translator* translator, uint32_t target, int32_t stage, bool compiled);
    bool WriteOutputFile(const char* path, const char* text);
    bool Compile(const char* text, uint32_t target, int32_t stage);
    bool CompileForLevel(const char* text, uint32_t target, int32_t stage, uint32_t level);
    // The source text being parsed must outlive the parse's tree.
    ShaderSource parsedSource;
};

}  // namespace ShaderTool
