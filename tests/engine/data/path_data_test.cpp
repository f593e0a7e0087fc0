#include "engine/data/path_data.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

// The texts of the popups since the last ClearPopups(), in order.
std::vector<std::string> Popups() { return test_support::Texts(test_support::MessageKind::kPopup); }
void ClearPopups() { test_support::ClearMessages(); }

// The drawing calls of the fake graphics table, one text each.
std::vector<std::string> g_calls;

void Record(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_calls.push_back(text);
}

struct Vertex {
    float x, y, z;
    uint32_t color;
    uint32_t unused[2];
};

void FakeSetColor(const float* r, const float* g, const float* b) { Record("color %g %g %g", *r, *g, *b); }
void FakeSetAlpha(const float* a) { Record("alpha %g", *a); }
void FakeSetColorWithAlpha(const dr_color_t* c) { Record("color %g %g %g %g", c->r, c->g, c->b, c->a); }
void FakeSetDepth(const float* z) { Record("depth %g", *z); }
void FakeDrawRect(const float* x, const float* y, const float* w, const float* h) {
    Record("rect %g %g %g %g", *x, *y, *w, *h);
}
void FakeDrawLine3D(const dr_batch_vertex_t* line) {
    const Vertex* v = reinterpret_cast<const Vertex*>(line);
    Record("line %g %g %g %08x %g %g %g %08x %u", v[0].x, v[0].y, v[0].z, v[0].color, v[1].x, v[1].y, v[1].z,
           v[1].color, v[0].unused[0] | v[0].unused[1] | v[1].unused[0] | v[1].unused[1]);
}

// Popups recorded, log lines dropped, and the drawing calls of a fake graphics table kept.
class PathDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages().Set(&dr_api_t::DR_Log, test_support::IgnoreLog);
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        graphics->DR_Graphics_SetColor = FakeSetColor;
        graphics->DR_Graphics_SetAlpha = FakeSetAlpha;
        graphics->DR_Graphics_SetColorWithAlpha = FakeSetColorWithAlpha;
        graphics->DR_Graphics_SetDepthDefault = FakeSetDepth;
        graphics->DR_Graphics_DrawRect = FakeDrawRect;
        graphics->DR_Graphics_DrawLine3D = FakeDrawLine3D;
        g_calls.clear();
    }

    test_support::TestEngine engine_;
};

const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

void AddNode(PathData* path, float x, float y, float z, KeyValueStore* values = nullptr) {
    PathNode node;
    node.x = x;
    node.y = y;
    node.z = z;
    node.values = values;
    path->nodes.Add(node);
}

std::string Nodes(const PathData& path) {
    std::string out;
    char text[96];
    for (const PathNode& node : path.nodes) {
        snprintf(text, sizeof(text), "(%g %g %g%s)", node.x, node.y, node.z, node.values ? " +" : "");
        out += text;
    }
    return out;
}

std::string SettingsText() {
    PathData defaults;
    KeyValueStore* store = defaults.NewSettingsStore();
    String text = store->ToCompactString();
    delete store;
    return text.c_str();
}

std::string CompactOf(const KeyValueStore& store) {
    String text = store.ToCompactString();
    return text.c_str();
}

dr_buffer_t* NewBuffer(bool swap) {
    dr_buffer_t* buffer = DR_CreateBuffer(0);
    buffer->length = 0;
    buffer->read_position = 0;
    buffer->byte_swap = swap ? 1 : 0;
    return buffer;
}

// A copy of the first length bytes of a buffer, ready to read.
dr_buffer_t* Prefix(const dr_buffer_t* source, int32_t length) {
    dr_buffer_t* buffer = NewBuffer(source->byte_swap != 0);
    KeyValueWriteBytes(buffer, source->data, length);
    buffer->read_position = 0;
    return buffer;
}

// ---- Text form ----

TEST_F(PathDataTest, TextRoundsCoordinatesAndReadsThemBack) {
    PathData path;
    AddNode(&path, 10.4f, 20.6f, 0.0f);
    AddNode(&path, 30.0f, 40.0f, 0.25f);
    String text = path.ToString();
    EXPECT_EQ(SettingsText() + ";10,21,0;30,40,0", text.c_str());

    PathData read;
    read.tension = 7.0f;
    read.FromString(text.text);
    EXPECT_EQ("(10 21 0)(30 40 0)", Nodes(read));
    EXPECT_FLOAT_EQ(1.0f, read.tension);
    EXPECT_EQ(PATH_SPLINE_CENTRIPETAL, read.spline_type);
    EXPECT_EQ(2, read.nodes.Capacity());
}

TEST_F(PathDataTest, SettingsSurviveTextAndBinary) {
    PathData path;
    path.looping = true;
    path.relative_coordinates = true;
    path.tension = 0.5f;
    path.spline_type = PATH_SPLINE_CHORDAL;
    path.playback_speed = 60.0f;
    AddNode(&path, 1, 2, 3);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        PathData read;
        if (binary) {
            dr_buffer_t* buffer = NewBuffer(false);
            path.WriteBinary(buffer);
            EXPECT_TRUE(read.ReadBinary(buffer));
            EXPECT_EQ(buffer->length, buffer->read_position);
            DR_ReleaseBuffer(buffer);
        } else {
            String text = path.ToString();
            read.FromString(text.text);
        }
        EXPECT_TRUE(read.looping);
        EXPECT_TRUE(read.relative_coordinates);
        EXPECT_FLOAT_EQ(0.5f, read.tension);
        EXPECT_EQ(PATH_SPLINE_CHORDAL, read.spline_type);
        EXPECT_FLOAT_EQ(60.0f, read.playback_speed);
        EXPECT_EQ("(1 2 3)", Nodes(read));
    }
}

TEST_F(PathDataTest, TextWithoutSettingsLeavesThemAlone) {
    PathData path;
    path.tension = 3.0f;
    path.looping = true;
    AddNode(&path, 9, 9, 9);
    path.FromString("1,2,3;4,5,6");
    EXPECT_EQ("(1 2 3)(4 5 6)", Nodes(path));
    EXPECT_FLOAT_EQ(3.0f, path.tension);
    EXPECT_TRUE(path.looping);
}

TEST_F(PathDataTest, SettingsSegmentCases) {
    struct Case {
        const char* name;
        void (*fill)(KeyValueStore*);
        int32_t spline_type;
        float tension;
    };
    const Case kCases[] = {
        {"older type 2", [](KeyValueStore* s) { s->SetKeyValueInteger("type", 2); }, PATH_SPLINE_CHORDAL, 1.0f},
        {"older type 0", [](KeyValueStore* s) { s->SetKeyValueInteger("type", 0); }, PATH_SPLINE_UNIFORM, 1.0f},
        {"no type", [](KeyValueStore* s) { s->SetKeyValueBoolean("looping", true); }, PATH_SPLINE_CENTRIPETAL, 1.0f},
        {"unknown name", [](KeyValueStore* s) { s->SetKeyValueString("spline_type", "BENT"); }, PATH_SPLINE_UNIFORM,
         1.0f},
        {"name beats type",
         [](KeyValueStore* s) {
             s->SetKeyValueInteger("type", 2);
             s->SetKeyValueString("spline_type", "UNIFORM");
         },
         PATH_SPLINE_UNIFORM, 1.0f},
        {"integer tension ignored", [](KeyValueStore* s) { s->SetKeyValueInteger("tension", 5); },
         PATH_SPLINE_CENTRIPETAL, 1.0f},
        {"float tension", [](KeyValueStore* s) { s->SetKeyValueFloat("tension", 0.25f); }, PATH_SPLINE_CENTRIPETAL,
         0.25f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        KeyValueStore settings;
        c.fill(&settings);
        std::string text = CompactOf(settings) + ";1,2,3";
        PathData path;
        path.spline_type = 99;
        path.tension = 8.0f;
        path.FromString(text.c_str());
        EXPECT_EQ(c.spline_type, path.spline_type);
        EXPECT_FLOAT_EQ(c.tension, path.tension);
        EXPECT_EQ("(1 2 3)", Nodes(path));
    }
}

TEST_F(PathDataTest, EmptyPathTextGivesNoNodesAndTheSettings) {
    PathData path;
    path.playback_speed = 33.0f;
    String text = path.ToString();
    PathData read;
    AddNode(&read, 1, 1, 1, new KeyValueStore());
    read.FromString(text.text);
    EXPECT_EQ("", Nodes(read));
    EXPECT_FLOAT_EQ(33.0f, read.playback_speed);

    // A null or empty text only removes the nodes.
    for (const char* nothing : {static_cast<const char*>(nullptr), ""}) {
        AddNode(&read, 1, 1, 1, new KeyValueStore());
        read.FromString(nothing);
        EXPECT_EQ("", Nodes(read));
        EXPECT_FLOAT_EQ(33.0f, read.playback_speed);
    }
}

TEST_F(PathDataTest, NodeTextCases) {
    KeyValueStore values;
    values.SetKeyValueFloat("ease_in", 0.5f);
    const std::string compact = CompactOf(values);
    struct Case {
        std::string text;
        const char* nodes;
        bool has_value;
    };
    const Case kCases[] = {
        {"1,2,3," + compact, "(1 2 3 +)", true},
        {"1,2,3", "(1 2 3)", false},
        {"1,2,3,x", "(1 2 3)", false},
        {"1,2,3,{bad", "(1 2 3)", false},
        {"a,,7", "(0 0 7)", false},
        {"5", "(5 0 0)", false},
        {"-1.5,2.5,1e2", "(-1.5 2.5 100)", false},
        {std::string(64, '1') + ",2,3", "(0 2 3)", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        PathData path;
        path.FromString(c.text.c_str());
        EXPECT_EQ(c.nodes, Nodes(path));
        if (c.has_value) {
            ASSERT_NE(nullptr, path.nodes[0].values);
            KeyValueFloat* value = path.nodes[0].values->FindKeyValueFloat("ease_in");
            ASSERT_NE(nullptr, value);
            EXPECT_FLOAT_EQ(0.5f, value->value);
            EXPECT_TRUE(value->HasFlag(KEY_VALUE_FLAG_PERSISTENT));
        }
    }
}

TEST_F(PathDataTest, NodeTextReplacesTheValuesItHolds) {
    PathNode node;
    node.values = new KeyValueStore();
    node.values->SetKeyValueInteger("old", 1);
    KeyValueStore fresh;
    fresh.SetKeyValueInteger("new", 2);
    node.FromString(("4,5,6," + CompactOf(fresh)).c_str());
    EXPECT_EQ(nullptr, node.values->FindKeyValue("old"));
    EXPECT_EQ(2, node.values->GetKeyValueInteger("new", 0));
    // A node text without values keeps the store as it is.
    node.FromString("7,8,9");
    EXPECT_EQ(2, node.values->GetKeyValueInteger("new", 0));
    EXPECT_FLOAT_EQ(7.0f, node.x);
    node.DeleteValues();
    EXPECT_EQ(nullptr, node.values);
}

TEST_F(PathDataTest, EmptyAndOverlongSegmentsMakeNoNodes) {
    const std::string overlong = "1,2," + std::string(5000, '3');
    struct Case {
        std::string text;
        const char* nodes;
    };
    const Case kCases[] = {
        {"1,2,3;", "(1 2 3)"},
        {"1,2,3;;4,5,6", "(1 2 3)(4 5 6)"},
        {";", ""},
        {"1,2,3;" + overlong + ";4,5,6", "(1 2 3)(4 5 6)"},
        {overlong + ";4,5,6", "(4 5 6)"},
        {SettingsText() + ";", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        PathData path;
        path.FromString(c.text.c_str());
        EXPECT_EQ(c.nodes, Nodes(path));
    }
}

TEST_F(PathDataTest, PathsEqualWhenTheirTextsAre) {
    KeyValuePath a("p", nullptr);
    KeyValuePath b("p", nullptr);
    AddNode(&a.path, 1.2f, 2.0f, 3.0f);
    AddNode(&b.path, 0.8f, 2.3f, 2.9f);
    EXPECT_TRUE(a.Equals(&b));
    b.path.nodes[0].x = 1.6f;
    EXPECT_FALSE(a.Equals(&b));
}

// ---- Binary form ----

TEST_F(PathDataTest, BinaryLayout) {
    PathData path;
    dr_buffer_t* buffer = NewBuffer(false);
    path.WriteBinary(buffer);
    ASSERT_GE(buffer->length, 4);
    EXPECT_EQ(0, buffer->data[0] | buffer->data[1] << 8);
    EXPECT_EQ(5, buffer->data[2] | buffer->data[3] << 8);
    int32_t settings_end = buffer->length;

    AddNode(&path, 1, 2, 3);
    dr_buffer_t* with_node = NewBuffer(false);
    path.WriteBinary(with_node);
    EXPECT_EQ(1, with_node->data[0] | with_node->data[1] << 8);
    // The settings, then the three floats, then the 16-bit 0 of a node without values.
    ASSERT_EQ(settings_end + 14, with_node->length);
    EXPECT_EQ(0, memcmp(buffer->data + 2, with_node->data + 2, settings_end - 2));
    float x;
    memcpy(&x, with_node->data + settings_end, 4);
    EXPECT_FLOAT_EQ(1.0f, x);
    EXPECT_EQ(0, with_node->data[with_node->length - 2] | with_node->data[with_node->length - 1]);

    PathData read;
    EXPECT_TRUE(read.ReadBinary(with_node));
    EXPECT_EQ("(1 2 3)", Nodes(read));
    DR_ReleaseBuffer(buffer);
    DR_ReleaseBuffer(with_node);
}

TEST_F(PathDataTest, BinaryRoundTripKeepsFullValuesInBothByteOrders) {
    PathData path;
    path.tension = 0.3f;
    KeyValueStore* values = new KeyValueStore();
    values->SetKeyValueFloat("ease_in", 0.125f)->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
    values->SetKeyValueInteger("not_written", 4);
    AddNode(&path, 10.4f, -20.6f, 0.25f, values);
    AddNode(&path, 1e6f, 2.5f, 3.75f);
    std::vector<uint8_t> little;
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        dr_buffer_t* buffer = NewBuffer(swap);
        path.WriteBinary(buffer);
        if (!swap) {
            little.assign(buffer->data, buffer->data + buffer->length);
            EXPECT_EQ(2, buffer->data[0]);
        } else {
            EXPECT_EQ(little.size(), static_cast<size_t>(buffer->length));
            EXPECT_EQ(0, buffer->data[0]);
            EXPECT_EQ(2, buffer->data[1]);
        }
        PathData read;
        EXPECT_TRUE(read.ReadBinary(buffer));
        EXPECT_EQ(buffer->length, buffer->read_position);
        ASSERT_EQ(2, read.nodes.Count());
        EXPECT_EQ(10.4f, read.nodes[0].x);
        EXPECT_EQ(-20.6f, read.nodes[0].y);
        EXPECT_EQ(0.25f, read.nodes[0].z);
        EXPECT_EQ(1e6f, read.nodes[1].x);
        EXPECT_FLOAT_EQ(0.3f, read.tension);
        ASSERT_NE(nullptr, read.nodes[0].values);
        EXPECT_EQ(1, read.nodes[0].values->GetCount());
        EXPECT_FLOAT_EQ(0.125f, read.nodes[0].values->GetKeyValueFloat("ease_in", 0.0f));
        EXPECT_EQ(nullptr, read.nodes[1].values);
        EXPECT_TRUE(Popups().empty());
        DR_ReleaseBuffer(buffer);
    }
}

TEST_F(PathDataTest, CutBinaryStopsWithoutReadingPastTheEnd) {
    PathData path;
    KeyValueStore* values = new KeyValueStore();
    values->SetKeyValueFloat("ease_in", 0.5f)->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
    AddNode(&path, 1, 2, 3, values);
    AddNode(&path, 4, 5, 6);
    dr_buffer_t* whole = NewBuffer(false);
    path.WriteBinary(whole);
    for (int32_t length = 0; length < whole->length; length++) {
        SCOPED_TRACE(length);
        dr_buffer_t* cut = Prefix(whole, length);
        PathData read;
        read.ReadBinary(cut);
        EXPECT_LE(cut->read_position, cut->length);
        EXPECT_LT(read.nodes.Count(), 2);
        EXPECT_FALSE(Popups().empty());
        ClearPopups();
        DR_ReleaseBuffer(cut);
    }
    DR_ReleaseBuffer(whole);
}

// A path whose first node's store holds a path, depth levels deep.
void MakeNestedPath(PathData* path, int depth) {
    AddNode(path, static_cast<float>(depth), 0, 0);
    if (depth <= 1) return;
    KeyValuePath* inner = new KeyValuePath("inner", nullptr);
    inner->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
    MakeNestedPath(&inner->path, depth - 1);
    path->nodes[0].values = new KeyValueStore();
    path->nodes[0].values->AddKeyValue(inner);
}

// How many paths, one inside the other, hold their node.
int NestingOf(const PathData& path) {
    int depth = 0;
    const PathData* at = &path;
    while (at && at->nodes.Count() > 0) {
        depth++;
        KeyValue* inner = at->nodes[0].values ? at->nodes[0].values->FindKeyValuePath("inner") : nullptr;
        at = inner ? &static_cast<KeyValuePath*>(inner)->path : nullptr;
    }
    return depth;
}

TEST_F(PathDataTest, NestedPathsReadUpToTheDepthLimit) {
    struct Case {
        int depth;
        int read_depth;
        bool reported;
    };
    const Case kCases[] = {{5, 5, false}, {PATH_MAX_NESTING_DEPTH, PATH_MAX_NESTING_DEPTH, false},
                           {200, PATH_MAX_NESTING_DEPTH, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.depth);
        ClearPopups();
        PathData path;
        MakeNestedPath(&path, c.depth);
        dr_buffer_t* buffer = NewBuffer(false);
        path.WriteBinary(buffer);
        PathData read;
        read.ReadBinary(buffer);
        EXPECT_EQ(c.read_depth, NestingOf(read));
        EXPECT_EQ(buffer->length, buffer->read_position);
        EXPECT_EQ(c.reported, !Popups().empty());
        DR_ReleaseBuffer(buffer);
    }
}

// ---- Copy, camera paths, transform ----

TEST_F(PathDataTest, CopySharesNothing) {
    PathData source;
    source.looping = true;
    KeyValueStore* values = new KeyValueStore();
    values->SetKeyValueFloat("ease_in", 1.0f);
    AddNode(&source, 1, 2, 3, values);
    AddNode(&source, 4, 5, 6);
    PathData copy;
    AddNode(&copy, 9, 9, 9, new KeyValueStore());
    copy.CopyFrom(source);
    EXPECT_EQ("(1 2 3 +)(4 5 6)", Nodes(copy));
    EXPECT_TRUE(copy.looping);
    ASSERT_NE(source.nodes[0].values, copy.nodes[0].values);
    copy.nodes[0].values->SetKeyValueFloat("ease_in", 2.0f);
    EXPECT_FLOAT_EQ(1.0f, source.nodes[0].values->GetKeyValueFloat("ease_in", 0.0f));
    copy.CopyFrom(copy);
    EXPECT_EQ("(1 2 3 +)(4 5 6)", Nodes(copy));

    KeyValuePath value("p", &source);
    value.flags = KEY_VALUE_FLAG_PERSISTENT | KEY_VALUE_FLAG_SAVE_STATE;
    std::unique_ptr<KeyValue> clone(value.Clone());
    EXPECT_EQ(KEY_VALUE_TYPE_PATH, clone->GetType());
    EXPECT_EQ(value.flags, clone->flags);
    EXPECT_STREQ("p", clone->GetName());
    KeyValuePath* clone_path = static_cast<KeyValuePath*>(clone.get());
    EXPECT_NE(value.path.nodes[0].values, clone_path->path.nodes[0].values);
    EXPECT_TRUE(clone->Equals(&value));
}

TEST_F(PathDataTest, CameraPathCases) {
    struct Case {
        const char* name;
        int nodes;
        const char* first_key;  // key of a value in the first node's store; null for no store
        const char* second_key;
        bool camera;
    };
    const Case kCases[] = {
        {"empty", 0, nullptr, nullptr, false},
        {"no store", 2, nullptr, "look_at", false},
        {"look_at", 2, "look_at", nullptr, true},
        {"rotation", 1, "rotation", nullptr, true},
        {"other key", 1, "ease_in", nullptr, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PathData path;
        for (int i = 0; i < c.nodes; i++) {
            const char* key = i == 0 ? c.first_key : c.second_key;
            KeyValueStore* values = nullptr;
            if (key) {
                values = new KeyValueStore();
                values->SetKeyValueString(key, "x");
            }
            AddNode(&path, 0, 0, 0, values);
        }
        EXPECT_EQ(c.camera, path.IsCameraPath());
    }
}

TEST_F(PathDataTest, TransformMovesNodesAndTheirValues) {
    // A quarter turn about z, then a move by (10, 20, 30).
    const float m[12] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30};
    PathData path;
    KeyValueStore* values = new KeyValueStore();
    values->SetKeyValuePosition("target", 1, 0, 0);
    values->SetKeyValueFloat3("direction", 1, 0, 0);
    AddNode(&path, 1, 2, 3, values);
    AddNode(&path, 0, 0, 0);
    path.Transform(m);
    EXPECT_EQ("(8 21 33 +)(10 20 30)", Nodes(path));
    vec3_t target = values->GetKeyValuePosition("target", vec3_t{});
    EXPECT_FLOAT_EQ(10.0f, target.x);
    EXPECT_FLOAT_EQ(21.0f, target.y);
    vec3_t direction = values->GetKeyValueFloat3("direction", vec3_t{});
    EXPECT_FLOAT_EQ(0.0f, direction.x);
    EXPECT_FLOAT_EQ(1.0f, direction.y);
}

// ---- The PATH kind in stores ----

TEST_F(PathDataTest, StoresMakeReadWriteAndTransformPaths) {
    KeyValueStore store;
    KeyValue* made = store.CreateKeyValue("route", KEY_VALUE_TYPE_PATH, "1,2,3;4,5,6");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(KEY_VALUE_TYPE_PATH, made->GetType());
    EXPECT_EQ(made, store.FindKeyValuePath("route"));
    made->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
    store.SetKeyValueInteger("after", 7)->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);

    float move[16] = {1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    store.TransformKeyValues(move);
    EXPECT_EQ("(101 2 3)(104 5 6)", Nodes(static_cast<KeyValuePath*>(made)->path));

    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        dr_buffer_t* buffer = NewBuffer(swap);
        store.WriteBinary(buffer);
        KeyValueStore read;
        read.ReadBinary(buffer);
        KeyValue* path = read.FindKeyValuePath("route");
        ASSERT_NE(nullptr, path);
        EXPECT_EQ("(101 2 3)(104 5 6)", Nodes(static_cast<KeyValuePath*>(path)->path));
        EXPECT_EQ(7, read.GetKeyValueInteger("after", 0));

        // Under a key held by another kind the path is passed over and the rest still read.
        buffer->read_position = 0;
        KeyValueStore clash;
        clash.SetKeyValueString("route", "text");
        clash.ReadBinary(buffer);
        EXPECT_STREQ("text", clash.GetKeyValueString("route", nullptr));
        EXPECT_EQ(7, clash.GetKeyValueInteger("after", 0));
        DR_ReleaseBuffer(buffer);
    }

    // Text forms of the store carry the path through its own text.
    String compact = store.ToCompactString();
    KeyValueStore from_text;
    from_text.FromCompactString(compact.text);
    KeyValue* path = from_text.FindKeyValuePath("route");
    ASSERT_NE(nullptr, path);
    EXPECT_TRUE(path->Equals(made));
}

// ---- Drawing ----

TEST_F(PathDataTest, DrawDebugDrawsLinesSquaresAndValues) {
    const float move[12] = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30};
    PathData path;
    path.looping = true;
    KeyValueStore* first = new KeyValueStore();
    first->SetKeyValuePosition("target", 5, 5, 5);
    first->SetKeyValueString("ignored", "x");
    KeyValueStore* second = new KeyValueStore();
    second->SetKeyValueQuaternion("rotation", 1, 0, 0, 0);
    second->SetKeyValueFloat3("direction", 0, 1, 0);
    AddNode(&path, 0, 0, 0, first);
    AddNode(&path, 1, 2, 3, second);

    path.DrawDebug(move, true);
    const std::vector<std::string> expected = {
        "color 1 0 1",
        "alpha 0.5",
        "line 10 20 30 7fff00ff 11 22 33 7fff00ff 0",
        "depth 30",
        "rect 8.5 18.5 3 3",
        "line 10 20 30 7fffff00 15 25 35 7fffff00 0",
        "depth 35",
        "color 1 1 0 0.5",
        "rect 14 24 2 2",
        "color 1 0 1",
        "alpha 0.5",
        "depth 33",
        "rect 9.5 20.5 3 3",
        "line 11 22 33 7f00ffff 11 22 93 7f00ffff 0",
        "line 11 22 33 7f00ff00 11 82 33 7f00ff00 0",
    };
    EXPECT_EQ(expected, g_calls);

    g_calls.clear();
    path.DrawDebug(kIdentity, false);
    ASSERT_EQ(15u, g_calls.size());
    EXPECT_EQ("line 0 0 0 26ffff00 5 5 5 26ffff00 0", g_calls[5]);
    EXPECT_EQ("color 1 1 0 0.15", g_calls[7]);
}

}  // namespace
