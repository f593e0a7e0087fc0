// Paths: lists of points, each with an optional store of key values, plus the settings that say
// how the points are joined and played back. Text and binary forms, copy, transform, drawing.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/core/string.h"

class KeyValueStore;

// How the curve through the nodes is parameterised.
enum PathSplineType : int32_t { PATH_SPLINE_UNIFORM = 0, PATH_SPLINE_CENTRIPETAL = 1, PATH_SPLINE_CHORDAL = 2 };

// Readers of nested paths (a path in a node store in a path...) stop below this depth, so
// hostile data cannot run the stack out.
enum { PATH_MAX_NESTING_DEPTH = 32 };

// One point of a path. The store is owned by the path the node belongs to; null when the node
// has no values.
struct PathNode {
    KeyValueStore* values = nullptr;
    float x = 0.0f, y = 0.0f, z = 0.0f;

    // "%.0f,%.0f,%.0f" and, when the store holds a value, "," and its compact text.
    String ToString() const;
    // Reads a text made by ToString; an empty text sets nothing.
    void FromString(const char* text);
    // x, y, z as 32-bit floats, then the store's binary form (a 16-bit 0 for none). False,
    // after a popup, when the data ends inside the node.
    bool ReadBinary(dr_buffer_t* buffer);
    // Deletes the store and forgets it.
    void DeleteValues();
};

class PathData {
public:
    // No nodes and the default settings.
    PathData();
    // Deletes every node's store.
    ~PathData();
    PathData(const PathData&) = delete;
    PathData& operator=(const PathData&) = delete;

    // Makes this path a copy of other, cloning every node store.
    void CopyFrom(const PathData& other);
    // Deletes every node's store and empties the list; the storage stays.
    void ClearNodes();
    // Moves every node by a 3 x 4 matrix (12 floats, three rows) and transforms node stores.
    void Transform(const float* matrix);
    // The first node's store holds "rotation" or "look_at".
    bool IsCameraPath() const;
    // The settings' compact text, then ";" and each node's text.
    String ToString() const;
    // Replaces the nodes (and the settings, when the text starts with them).
    void FromString(const char* text);
    // Takes the settings from a store; missing keys or keys of another type give defaults.
    void ReadSettings(const KeyValueStore* store);
    // Node count, settings store and node records; numbers byte-swapped as the buffer says.
    void WriteBinary(dr_buffer_t* buffer) const;
    // Reads what WriteBinary writes; false, after a popup, when the data is cut or too deep.
    bool ReadBinary(dr_buffer_t* buffer);
    // Draws the path under a 3 x 4 transform through the graphics services.
    void DrawDebug(const float* matrix, bool highlight) const;

    // The five settings as a store, each value PERSISTENT; the caller deletes it.
    KeyValueStore* NewSettingsStore() const;

    Array<PathNode> nodes;
    bool looping;
    bool relative_coordinates;
    float tension;
    int32_t spline_type;
    float playback_speed;
};
