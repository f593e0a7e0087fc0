// The Shader XML reader: turns one Shader XML file (or text in memory) into a
// checked ShaderDescription, reporting every fault into the shader tools' log.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/shader_compiler/message_log.h"
#include "engine/shader_compiler/shader_description.h"

class DMArray;
class DMDatabase;
class DMNode;

namespace ShaderTool {

// Most vertex inputs and pixel textures one Shader XML may declare.
enum : int32_t { kMaxVertexInputs = 9, kMaxPixelTextures = 8 };

// One reader serves every read in turn; the owner calls Reset between reads.
// Used by one thread at a time (the caller holds the translator's lock).
class ShaderXMLReader {
public:
    explicit ShaderXMLReader(MessageLog* log);
    ~ShaderXMLReader();
    ShaderXMLReader(const ShaderXMLReader&) = delete;
    ShaderXMLReader& operator=(const ShaderXMLReader&) = delete;

    // Reads a Shader XML file through the engine's database registry. With
    // reload the cached database is dropped first so the file is parsed again.
    // With deferSources only each source's stage and targets are read.
    bool ReadFile(const char* path, bool reload, bool deferSources);
    // Reads Shader XML text through a database that lives only during the call;
    // directory, path and modificationTime are left as they are.
    bool ReadMemory(const char* text, bool deferSources);
    // After a file read with deferred sources: reads every source again with
    // its code. Needs the document of ReadFile.
    bool ReadSources();
    // Back to the state before a read: description cleared, sourceLines and
    // directory emptied, rayTracingGroupSet cleared.
    void Reset();

    MessageLog* log;                 // not owned
    ShaderDescription description;
    String directory;                // the file's directory with a trailing "/", or empty
    String path;                     // the file's path as given
    Array<int32_t> sourceLines;      // per "sources" node: line where its code starts
    DMDatabase* document;            // the parsed file while it is read
    unsigned char sourcesDeferred;
    unsigned char rayTracingGroupSet;

private:
    bool MainRead(bool deferSources);
    bool ReadInfo();
    bool ReadDefinitions(DMArray* array, bool inShaderXml, const char* arrayName, bool* failed);
    bool ReadVertexInputs(DMArray* array);
    bool ReadConstants(DMArray* array, const char* arrayName, ConstantList* list);
    bool ReadVertexOutputs(DMArray* array);
    bool ReadPixelTextures(DMArray* array);
    bool ReadPixelOutputs(DMArray* array);
    bool ReadBuffers(DMArray* array);
    bool ReadImages(DMArray* array);
    bool ReadRayPayloads(DMArray* array);
    bool ReadDeferredSources();
    bool ReadSourceNodes(DMArray* array, bool withCode);
    bool ReadSourceCommon(DMNode* node, int number, ShaderSource* source);
    bool AcceptSource(const ShaderSource& source);
    bool ReadSourceCode(DMNode* node, int index, ShaderSource* source);
    bool CheckTextures();
    bool CheckRayPayloads();
    bool CheckRayTracingConstants();
    void FillSourceLines();
    bool HasSourceOfStage(int32_t stage) const;

    // Steps every variable array shares. label is the kind as its messages
    // name it ("buffer variable"), word the kind alone ("buffer").
    // Sets name to the node's id, or to missing without one; false, reported,
    // for a missing id or one starting with an underscore.
    bool ReadVariableId(DMNode* node, const char* label, const char* missing, String* name);
    // A "slot" of a non-negative integer; without one, -1 and true unless
    // required. A bad slot is reported and set to -1.
    bool ReadSlot(DMNode* node, bool required, const char* label, const char* name, int32_t* slot);
    // Ends a node's read: a bad node fails the array; a good one is added
    // unless an earlier node failed or its name is taken (reported).
    template <typename T>
    void AddVariable(const T& variable, bool good, const char* word, Array<T>* list, bool* failed);
    // The same, after reporting a slot that an earlier variable holds.
    template <typename T>
    void AddSlotVariable(const T& variable, bool good, const char* word, Array<T>* list, bool* failed);

    // Reports "Error: <formatted message>" into the log.
    void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* rawText_;     // the XML text while a read from memory runs
    bool hasRayPayloadArray_;
};

// For each node of the "sources" array in raw Shader XML text: the line on
// which its CDATA body's marker stands, or 1 for a node without a body.
void FindSourceLines(const char* text, Array<int32_t>* lines);

}  // namespace ShaderTool
