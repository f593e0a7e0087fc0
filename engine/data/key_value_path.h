// The PATH key value: a key value whose value is one path (PathData), with the path's text and
// binary forms, copying and transform, so that key-value stores keep paths like any other value.
#pragma once

#include "engine/data/key_value.h"
#include "engine/data/path_data.h"

// Owns its path data and, through it, every node's store.
class KeyValuePath : public KeyValue {
public:
    // Names the value and copies the path (null: no nodes and the default settings).
    KeyValuePath(const char* key_name, const PathData* source);
    ~KeyValuePath() override;

    // Collects the localised texts of every node's store.
    void CollectLocalizedStrings() override;
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;
    void WriteBinary(dr_buffer_t* buffer) const override;
    void ReadBinary(dr_buffer_t* buffer) override;

    // Moves the path by a 3 x 4 matrix (12 floats; a row-major 4 x 4 works as well).
    void Transform(const float* matrix);

    PathData path;
};
