#include "engine/data/path_data.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_store.h"

namespace {

// Text segments and coordinate fields longer than these are not taken.
const int kMaxSegmentLength = 4095;
const int kMaxFieldLength = 63;

// How many path readers are running on this thread, one inside the other.
thread_local int g_read_depth = 0;

struct ReadDepthGuard {
    ReadDepthGuard() { g_read_depth++; }
    ~ReadDepthGuard() { g_read_depth--; }
    bool TooDeep() const { return g_read_depth > PATH_MAX_NESTING_DEPTH; }
};

void Report(const char* text) {
    if (dr && dr->DR_Popup) dr->DR_Popup(1, "%s", text);
}

const char* SplineTypeName(int32_t type) {
    switch (type) {
        case PATH_SPLINE_CENTRIPETAL: return "CENTRIPETAL";
        case PATH_SPLINE_CHORDAL: return "CHORDAL";
        default: return "UNIFORM";
    }
}

// Comma field index of text as a float; missing, empty, too long or not a number give 0.
float CoordinateField(const char* text, int index) {
    const char* start = text;
    for (int i = 0; i < index; i++) {
        start = strchr(start, ',');
        if (!start) return 0.0f;
        start++;
    }
    const char* end = strchr(start, ',');
    size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
    if (length == 0 || length > static_cast<size_t>(kMaxFieldLength)) return 0.0f;
    char field[kMaxFieldLength + 1];
    memcpy(field, start, length);
    field[length] = '\0';
    return static_cast<float>(atof(field));
}

void TransformPoint(const float* m, float x, float y, float z, float* out) {
    out[0] = m[0] * x + m[1] * y + m[2] * z + m[3];
    out[1] = m[4] * x + m[5] * y + m[6] * z + m[7];
    out[2] = m[8] * x + m[9] * y + m[10] * z + m[11];
}

// One end of a 3D line as the graphics services take it: position, packed colour (alpha,
// red, green, blue from the top byte down) and 8 bytes left 0.
struct LineVertex {
    float x, y, z;
    uint32_t color;
    uint32_t unused[2];
};
static_assert(sizeof(LineVertex) == 24, "24-byte line vertex");

uint32_t PackColor(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

String SegmentText(const char* start, int32_t length) {
    return String(std::string(start, static_cast<size_t>(length)).c_str());
}

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void DrawLine(const float* from, const float* to, uint32_t color) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !g->DR_Graphics_DrawLine3D) return;
    LineVertex line[2] = {{from[0], from[1], from[2], color, {0, 0}}, {to[0], to[1], to[2], color, {0, 0}}};
    g->DR_Graphics_DrawLine3D(reinterpret_cast<const dr_batch_vertex_t*>(line));
}

void SetDepth(float z) {
    dr_graphics_api_t* g = Graphics();
    if (g && g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&z);
}

// A size by size square centred on x, y of the point.
void DrawSquare(const float* centre, float size) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !g->DR_Graphics_DrawRect) return;
    float x = centre[0] - size / 2.0f, y = centre[1] - size / 2.0f;
    g->DR_Graphics_DrawRect(&x, &y, &size, &size);
}

void SetMagenta() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const float one = 1.0f, zero = 0.0f, half = 0.5f;
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&one, &zero, &one);
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&half);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// PathNode

String PathNode::ToString() const {
    String text = String::Format("%.0f,%.0f,%.0f", x, y, z);
    if (values && values->GetCount() > 0) {
        String compact = values->ToCompactString();
        text.AppendFormat(",%s", compact.c_str());
    }
    return text;
}

void PathNode::FromString(const char* text) {
    if (!text || !text[0]) return;
    x = CoordinateField(text, 0);
    y = CoordinateField(text, 1);
    z = CoordinateField(text, 2);
    const char* rest = text;
    for (int i = 0; i < 3 && rest; i++) {
        rest = strchr(rest, ',');
        if (rest) rest++;
    }
    if (!rest || !KeyValueStore::IsCompactString(rest)) return;
    if (values) {
        values->Clear();
    } else {
        values = new KeyValueStore();
    }
    values->FromCompactString(rest);
}

bool PathNode::ReadBinary(dr_buffer_t* buffer) {
    float position[3];
    for (float& value : position) {
        if (!KeyValueReadFloat(buffer, &value)) {
            Report("Path binary data ends inside a node.");
            return false;
        }
    }
    x = position[0];
    y = position[1];
    z = position[2];
    // Look at the store's count: 0 means the node has no store.
    int32_t position_before = buffer->read_position;
    uint16_t count = 0;
    if (!KeyValueReadUInt16(buffer, &count)) {
        Report("Path binary data ends inside a node.");
        return false;
    }
    if (count == 0) return true;
    buffer->read_position = position_before;
    if (!values) values = new KeyValueStore();
    values->ReadBinary(buffer);
    return true;
}

void PathNode::DeleteValues() {
    delete values;
    values = nullptr;
}

// ---------------------------------------------------------------------------------------
// PathData

PathData::PathData()
    : looping(false),
      relative_coordinates(false),
      tension(1.0f),
      spline_type(PATH_SPLINE_CENTRIPETAL),
      playback_speed(120.0f) {}

PathData::~PathData() { ClearNodes(); }

void PathData::ClearNodes() {
    for (PathNode& node : nodes) node.DeleteValues();
    nodes.Clear();
}

void PathData::CopyFrom(const PathData& other) {
    if (&other == this) return;
    ClearNodes();
    if (nodes.Capacity() < other.nodes.Capacity()) nodes.SetCapacity(other.nodes.Capacity());
    for (const PathNode& source : other.nodes) {
        PathNode node = source;
        node.values = source.values ? source.values->Clone() : nullptr;
        nodes.Add(node);
    }
    looping = other.looping;
    relative_coordinates = other.relative_coordinates;
    tension = other.tension;
    spline_type = other.spline_type;
    playback_speed = other.playback_speed;
}

void PathData::Transform(const float* m) {
    if (!m) return;
    // Node stores take a 4 x 4 matrix: the three rows given and (0, 0, 0, 1).
    float full[16];
    memcpy(full, m, 12 * sizeof(float));
    full[12] = full[13] = full[14] = 0.0f;
    full[15] = 1.0f;
    for (PathNode& node : nodes) {
        float moved[3];
        TransformPoint(m, node.x, node.y, node.z, moved);
        node.x = moved[0];
        node.y = moved[1];
        node.z = moved[2];
        if (node.values) node.values->TransformKeyValues(full);
    }
}

bool PathData::IsCameraPath() const {
    if (nodes.Count() == 0 || !nodes[0].values) return false;
    return nodes[0].values->FindKeyValue("rotation") || nodes[0].values->FindKeyValue("look_at");
}

KeyValueStore* PathData::NewSettingsStore() const {
    KeyValueStore* store = new KeyValueStore();
    store->SetKeyValueBoolean("looping", looping);
    store->SetKeyValueBoolean("relative_coordinates", relative_coordinates);
    store->SetKeyValueString("spline_type", SplineTypeName(spline_type));
    store->SetKeyValueFloat("tension", tension);
    store->SetKeyValueFloat("playback_speed", playback_speed);
    store->SetFlagOnAll(KEY_VALUE_FLAG_PERSISTENT, true);
    return store;
}

void PathData::ReadSettings(const KeyValueStore* store) {
    if (!store) return;
    looping = store->GetKeyValueBoolean("looping", false);
    relative_coordinates = store->GetKeyValueBoolean("relative_coordinates", false);
    // The older integer "type" only picks the default of "spline_type".
    int32_t older_type = store->GetKeyValueInteger("type", 1);
    const char* default_name = older_type == 2 ? "CHORDAL" : older_type == 1 ? "CENTRIPETAL" : "UNIFORM";
    const char* name = store->GetKeyValueString("spline_type", default_name);
    if (name && strcmp(name, "CENTRIPETAL") == 0) {
        spline_type = PATH_SPLINE_CENTRIPETAL;
    } else if (name && strcmp(name, "CHORDAL") == 0) {
        spline_type = PATH_SPLINE_CHORDAL;
    } else {
        spline_type = PATH_SPLINE_UNIFORM;
    }
    tension = store->GetKeyValueFloat("tension", 1.0f);
    playback_speed = store->GetKeyValueFloat("playback_speed", 120.0f);
}

String PathData::ToString() const {
    KeyValueStore* settings = NewSettingsStore();
    String text = settings->ToCompactString();
    delete settings;
    for (const PathNode& node : nodes) {
        String node_text = node.ToString();
        text.AppendFormat(";%s", node_text.c_str());
    }
    return text;
}

void PathData::FromString(const char* text) {
    ClearNodes();
    if (!text || !text[0]) return;
    ReadDepthGuard depth;
    if (depth.TooDeep()) {
        Report("Path text nests paths too deeply; the inner path is left empty.");
        return;
    }
    // Segments as [start, end) pairs; a ";" at the very end adds an empty last segment.
    Array<const char*> starts;
    Array<int32_t> lengths;
    const char* start = text;
    for (;;) {
        const char* end = strchr(start, ';');
        int32_t length = end ? static_cast<int32_t>(end - start) : static_cast<int32_t>(strlen(start));
        starts.Add(start);
        lengths.Add(length);
        if (!end) break;
        start = end + 1;
    }
    int first_node = 0;
    if (lengths[0] <= kMaxSegmentLength) {
        String first = SegmentText(starts[0], lengths[0]);
        if (KeyValueStore::IsCompactString(first.text)) {
            KeyValueStore settings;
            settings.FromCompactString(first.text);
            ReadSettings(&settings);
            first_node = 1;
        }
    } else {
        // Too long to be taken at all, as settings or as a node.
        first_node = 1;
    }
    // Overlong segments are not taken and empty ones set nothing: neither makes a node.
    int taken = 0;
    for (int i = first_node; i < starts.Count(); i++) {
        if (lengths[i] > 0 && lengths[i] <= kMaxSegmentLength) taken++;
    }
    if (nodes.Capacity() != taken) nodes.SetCapacity(taken);
    for (int i = first_node; i < starts.Count(); i++) {
        if (lengths[i] == 0 || lengths[i] > kMaxSegmentLength) continue;
        String segment = SegmentText(starts[i], lengths[i]);
        PathNode node;
        nodes.Add(node);
        nodes[nodes.Count() - 1].FromString(segment.text);
    }
}

void PathData::WriteBinary(dr_buffer_t* buffer) const {
    if (!buffer) return;
    // The count is 16 bits: a longer path writes its first 65535 nodes.
    int count = nodes.Count();
    if (count > 0xFFFF) {
        if (dr && dr->DR_Log) dr->DR_Log(2, "Path has %d nodes; only 65535 are written.", count);
        count = 0xFFFF;
    }
    if (!KeyValueWriteUInt16(buffer, static_cast<uint16_t>(count))) return;
    KeyValueStore* settings = NewSettingsStore();
    settings->WriteBinary(buffer);
    delete settings;
    for (int i = 0; i < count; i++) {
        const PathNode& node = nodes[i];
        if (!KeyValueWriteFloat(buffer, node.x) || !KeyValueWriteFloat(buffer, node.y) ||
            !KeyValueWriteFloat(buffer, node.z)) {
            return;
        }
        if (node.values) {
            node.values->WriteBinary(buffer);
        } else {
            KeyValueStore::WriteEmptyBinary(buffer);
        }
    }
}

bool PathData::ReadBinary(dr_buffer_t* buffer) {
    ClearNodes();
    if (!buffer) return false;
    ReadDepthGuard depth;
    if (depth.TooDeep()) {
        // Nothing after this point can be told apart, so the outer readers stop too.
        Report("Path binary data nests paths too deeply; the rest of the data is not read.");
        buffer->read_position = buffer->length;
        return false;
    }
    uint16_t count = 0;
    if (!KeyValueReadUInt16(buffer, &count)) {
        Report("Path binary data ends inside the node count.");
        return false;
    }
    KeyValueStore settings;
    settings.ReadBinary(buffer);
    if (settings.GetCount() > 0) ReadSettings(&settings);
    if (nodes.Capacity() != count) nodes.SetCapacity(count);
    for (int i = 0; i < count; i++) {
        PathNode node;
        nodes.Add(node);
        if (!nodes[nodes.Count() - 1].ReadBinary(buffer)) {
            // The cut node keeps what it read of its store; its place is not kept.
            nodes[nodes.Count() - 1].DeleteValues();
            nodes.RemoveAt(nodes.Count() - 1);
            return false;
        }
    }
    return true;
}

void PathData::DrawDebug(const float* m, bool highlight) const {
    if (!m || !Graphics()) return;
    dr_graphics_api_t* g = Graphics();
    SetMagenta();
    const uint32_t magenta = PackColor(127, 255, 0, 255);
    for (int i = 0; i + 1 < nodes.Count(); i++) {
        float from[3], to[3];
        TransformPoint(m, nodes[i].x, nodes[i].y, nodes[i].z, from);
        TransformPoint(m, nodes[i + 1].x, nodes[i + 1].y, nodes[i + 1].z, to);
        DrawLine(from, to, magenta);
    }
    const float alpha = highlight ? 0.5f : 0.15f;
    const uint32_t alpha_byte = static_cast<uint32_t>(alpha * 255.0f);
    bool colour_changed = false;
    for (const PathNode& node : nodes) {
        // Squares are magenta even after a node's values drew in yellow.
        if (colour_changed) SetMagenta();
        colour_changed = false;
        float at[3];
        TransformPoint(m, node.x, node.y, node.z, at);
        SetDepth(at[2]);
        DrawSquare(at, 3.0f);
        if (!node.values) continue;
        for (int v = 0; v < node.values->GetCount(); v++) {
            const KeyValue* value = node.values->GetKeyValueAt(v);
            if (!value) continue;
            float end[3];
            if (value->GetType() == KEY_VALUE_TYPE_QUATERNION) {
                const KeyValueQuaternion* q = static_cast<const KeyValueQuaternion*>(value);
                float dx = 2.0f * (q->x * q->z + q->w * q->y);
                float dy = 2.0f * (q->y * q->z - q->w * q->x);
                float dz = q->w * q->w + q->z * q->z - q->x * q->x - q->y * q->y;
                TransformPoint(m, node.x + 60.0f * dx, node.y + 60.0f * dy, node.z + 60.0f * dz, end);
                DrawLine(at, end, PackColor(alpha_byte, 0, 255, 255));
            } else if (value->GetType() == KEY_VALUE_TYPE_FLOAT3) {
                const KeyValueFloat3* f = static_cast<const KeyValueFloat3*>(value);
                float rx = m[0] * f->x + m[1] * f->y + m[2] * f->z;
                float ry = m[4] * f->x + m[5] * f->y + m[6] * f->z;
                float rz = m[8] * f->x + m[9] * f->y + m[10] * f->z;
                TransformPoint(m, node.x + 60.0f * rx, node.y + 60.0f * ry, node.z + 60.0f * rz, end);
                DrawLine(at, end, PackColor(alpha_byte, 0, 255, 0));
            } else if (value->GetType() == KEY_VALUE_TYPE_POSITION) {
                const KeyValuePosition* p = static_cast<const KeyValuePosition*>(value);
                TransformPoint(m, p->x, p->y, p->z, end);
                DrawLine(at, end, PackColor(alpha_byte, 255, 255, 0));
                SetDepth(end[2]);
                dr_color_t yellow = {1.0f, 1.0f, 0.0f, alpha};
                if (g->DR_Graphics_SetColorWithAlpha) g->DR_Graphics_SetColorWithAlpha(&yellow);
                colour_changed = true;
                DrawSquare(end, 2.0f);
            }
        }
    }
}
