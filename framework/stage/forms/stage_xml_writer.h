// StageXmlWriter: the XML form of a stage (a DataManager database: "INFO", "CELLS" and one
// array per stage object type) and of object sets the editor copies.
#pragma once

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/core/string.h"

class Stage;
class StageObject;

class StageXmlWriter {
public:
    explicit StageXmlWriter(Stage* target_stage) : stage(target_stage) {}

    // The document in a new text buffer (text in length, not terminated); null when no
    // memory can be had. Release with DR_ReleaseBuffer.
    dr_buffer_t* BuildXml();
    // Builds the text and writes it to the path ("wb"); false when the file cannot be opened.
    bool SaveXml(const char* path);
    // One object node: common attributes, the type's attributes, the key values.
    bool WriteObjectXml(StageObject* object, dr_buffer_t* buffer);
    bool WriteCommonAttributes(StageObject* object, dr_buffer_t* buffer);
    bool WriteObjectKeyValuesText(StageObject* object, dr_buffer_t* buffer);
    // The XML form of an object set: an empty INFO, then one array per run of equal type.
    dr_buffer_t* BuildObjectsXml(const Array<StageObject*>& objects);

    Stage* stage = nullptr;

private:
    bool WriteTypeAttributes(StageObject* object, dr_buffer_t* buffer);
    bool WriteInfo(dr_buffer_t* buffer);
    bool WriteCells(dr_buffer_t* buffer);
};

// Two lowercase hexadecimal digits per byte.
String HexEncode(const uint8_t* bytes, int count);
