// The timed debug shapes and their list: lifetimes and pruning, the fade, the order of the
// survivors, the circle's segments, the wire box's edge pairs in packed ARGB, and the stage
// clearing its list when it is freed.
#include "framework/stage/debug_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "framework/stage/stage.h"
#include "tests/support/graphics_recorder.h"
#include "tests/tools/debug/debug_helper_graphics.h"

namespace {

using debug_tools_test::Clock;
using test_support::GraphicsCalls;

// A line that records its own name when it is drawn and when it is deleted.
std::vector<std::string> g_events;
class NamedLine : public DebugHelperLine {
public:
    explicit NamedLine(std::string name_) : DebugHelperLine(0, 0, 0, 1, 1, 1), name(std::move(name_)) {}
    ~NamedLine() override { g_events.push_back("delete " + name); }
    void Draw() override { g_events.push_back("draw " + name); }
    std::string name;
};

class DebugHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        debug_tools_test::InstallDebugGraphics(engine_);
        g_events.clear();
    }
    void TearDown() override { list_.Clear(); }

    std::vector<std::string> Events() {
        std::vector<std::string> events = g_events;
        g_events.clear();
        return events;
    }

    test_support::TestEngine engine_;
    DebugHelperList list_;
};

TEST_F(DebugHelpersTest, LifetimesDecideWhenAPassDeletesAShape) {
    struct Case {
        const char* what;
        float lifetime;        // negative: Append without a lifetime
        float expected_lifetime;
        int32_t expected_expiry;  // after now
        std::vector<uint32_t> passes_after;  // ms after now of each pass
        int drawn;                           // passes that drew it before it went
        bool stays;                          // still there after the passes
    } cases[] = {
        {"lifetime 0: drawn once, by the next pass", 0.0f, 0.0f, 0, {0, 10}, 1, false},
        {"2.5 s: drawn until its expiry time", 2.5f, 2.5f, 2500, {0, 2499, 2500, 2600}, 3, false},
        {"negative: a day", -3.0f, 86400.0f, 86400000, {0, 86399999, 86400000}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t now = Clock() = 10000;
        NamedLine* line = new NamedLine("a");
        list_.Add(line, c.lifetime);
        EXPECT_FLOAT_EQ(line->lifetime, c.expected_lifetime);
        EXPECT_EQ(line->expiry_ms, static_cast<int32_t>(now) + c.expected_expiry);
        int drawn = 0;
        for (uint32_t after : c.passes_after) {
            if (list_.Count() == 0) break;
            Clock() = now + after;
            list_.DrawAndPrune();
            drawn++;
        }
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(list_.Count() > 0, c.stays);
        list_.Clear();
        Events();
    }
    // A shape appended without a lifetime is never pruned; Clear deletes it.
    list_.Append(new NamedLine("kept"));
    for (uint32_t t : {0u, 100000u, 90000000u}) {
        Clock() = t;
        list_.DrawAndPrune();
    }
    EXPECT_EQ(list_.Count(), 1);
    list_.Clear();
    EXPECT_EQ(list_.Count(), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"draw kept", "draw kept", "draw kept", "delete kept"}));
}

TEST_F(DebugHelpersTest, APassDrawsEveryShapeThenDeletesTheExpiredAndTheSurvivorsKeepTheirOrder) {
    Clock() = 1000;
    const float lifetimes[] = {1.0f, 5.0f, 1.0f, -1.0f, 0.5f, 5.0f};
    const char* names[] = {"a", "b", "c", "d", "e", "f"};
    for (int i = 0; i < 6; i++) list_.Add(new NamedLine(names[i]), lifetimes[i]);
    Clock() = 2000;
    list_.DrawAndPrune();
    // Drawn first to last (expired ones too), deleted from the last to the first.
    EXPECT_EQ(Events(), (std::vector<std::string>{"draw a", "draw b", "draw c", "draw d", "draw e", "draw f",
                                                  "delete e", "delete c", "delete a"}));
    ASSERT_EQ(list_.Count(), 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(static_cast<NamedLine*>(list_.Get(i))->name, std::string("bdf").substr(i, 1));
}

TEST_F(DebugHelpersTest, AFadingShapeLosesItsAlphaOverItsLifetime) {
    struct Case {
        const char* what;
        bool fade;
        float lifetime;
        uint32_t drawn_after;  // ms after it was added
        float alpha;
    } cases[] = {
        {"no fade", false, 4.0f, 2000, 0.8f},
        {"at half its lifetime", true, 4.0f, 2000, 0.4f},
        {"at once", true, 4.0f, 0, 0.8f},
        {"past its expiry, drawn in the pass that deletes it", true, 4.0f, 4500, 0.0f},
        {"a lifetime too short to fade", true, 0.0f, 0, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clock() = 5000;
        DebugHelperLine* line = new DebugHelperLine(0, 0, 0, 10, 0, 0);
        line->fade = c.fade;
        line->color[0] = 0.5f;
        line->color[3] = 0.8f;
        list_.Add(line, c.lifetime);
        Clock() = 5000 + c.drawn_after;
        test_support::ClearGraphicsCalls();
        list_.DrawAndPrune();
        const auto set = GraphicsCalls("SetColorWithAlpha");
        ASSERT_EQ(set.size(), 1u);
        EXPECT_FLOAT_EQ(set[0].values[0], 0.5f);
        EXPECT_NEAR(set[0].values[3], c.alpha, 1e-5);
        list_.Clear();
    }
}

TEST_F(DebugHelpersTest, EveryShapeStartsFromTheResetStateAndAPointIsAlwaysWhite) {
    DebugHelperPoint* point = new DebugHelperPoint(20, 30, 0.25f);
    point->color[1] = 0.0f;
    point->fade = true;
    list_.Append(point);
    test_support::ClearGraphicsCalls();
    list_.DrawAndPrune();
    std::vector<std::string> names;
    for (const auto& call : GraphicsCalls()) names.push_back(call.name);
    EXPECT_EQ(names, (std::vector<std::string>{"SetTextTransform", "SetTextAlign", "SetAlpha", "SetColor", "SetBlend",
                                               "SetDepthDefault", "DrawRect"}));
    const auto rect = GraphicsCalls("DrawRect");
    EXPECT_EQ(rect[0].values, (std::vector<float>{19, 29, 3, 3}));
    EXPECT_EQ(GraphicsCalls("SetColor")[0].values, (std::vector<float>{1, 1, 1}));
    EXPECT_FLOAT_EQ(debug_tools_test::CurrentDepth(), 0.25f);
}

TEST_F(DebugHelpersTest, ACircleHasHalfItsRadiusPlusTenSegmentsUpTo512) {
    struct Case {
        float radius;
        size_t segments;
    } cases[] = {{0.0f, 10}, {1.0f, 10}, {2.0f, 11}, {100.0f, 60}, {1003.0f, 511}, {1004.0f, 512}, {5000.0f, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        list_.Append(new DebugHelperCircle(100, 50, 0.3f, c.radius));
        test_support::ClearGraphicsCalls();
        list_.DrawAndPrune();
        const auto lines = GraphicsCalls("DrawLine");
        ASSERT_EQ(lines.size(), c.segments);
        EXPECT_EQ(DebugHelperCircle::SegmentCount(c.radius), static_cast<int>(c.segments));
        // A closed polyline from (x + r, y) around the centre.
        EXPECT_FLOAT_EQ(lines[0].values[0], 100 + c.radius);
        EXPECT_FLOAT_EQ(lines[0].values[1], 50);
        for (size_t i = 1; i < lines.size(); i++) {
            EXPECT_FLOAT_EQ(lines[i].values[0], lines[i - 1].values[2]);
            EXPECT_FLOAT_EQ(lines[i].values[1], lines[i - 1].values[3]);
        }
        EXPECT_NEAR(lines.back().values[2], 100 + c.radius, 1e-3 * (1 + c.radius));
        EXPECT_NEAR(lines.back().values[3], 50, 1e-3 * (1 + c.radius));
        for (const auto& line : lines) {
            EXPECT_NEAR(std::hypot(line.values[2] - 100, line.values[3] - 50), c.radius, 1e-3 * (1 + c.radius));
        }
        list_.Clear();
    }
}

TEST_F(DebugHelpersTest, AWireBoxJoinsCornersThatShareTwoCoordinatesInBothDirections) {
    struct Case {
        const char* what;
        float minimum[3], maximum[3];
        dr_color_t color;
        size_t lines;
        size_t edges;  // distinct undirected segments of non-zero length
        uint32_t argb;
    } cases[] = {
        {"a box", {0, 0, 0}, {10, 20, 30}, {1.0f, 0.5f, 0.25f, 0.5f}, 24, 12, 0x7FFF7F3Fu},
        {"flat along z: the rectangle's four edges", {0, 0, 5}, {10, 20, 5}, {0, 1, 0, 1}, 32, 4, 0xFF00FF00u},
        {"a point: coincident corners are never joined", {3, 3, 3}, {3, 3, 3}, {1, 1, 1, 1}, 0, 0, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        debug_tools_test::Lines3D().clear();
        debug_tools_test::CurrentColor() = c.color;
        DrawWireBox(c.minimum, c.maximum);
        const auto& lines = debug_tools_test::Lines3D();
        EXPECT_EQ(lines.size(), c.lines);
        std::set<std::vector<float>> directed, undirected;
        for (const auto& line : lines) {
            EXPECT_EQ(line.from_color, c.argb);
            EXPECT_EQ(line.to_color, c.argb);
            EXPECT_FLOAT_EQ(line.u, 0.5f);
            EXPECT_FLOAT_EQ(line.v, 0.5f);
            std::vector<float> a(line.from, line.from + 3), b(line.to, line.to + 3);
            int same = 0;
            for (int k = 0; k < 3; k++) same += a[k] == b[k];
            EXPECT_EQ(same, 2);
            std::vector<float> ab = a, ba = b;
            ab.insert(ab.end(), b.begin(), b.end());
            ba.insert(ba.end(), a.begin(), a.end());
            directed.insert(ab);
            undirected.insert(std::min(ab, ba));
        }
        EXPECT_EQ(undirected.size(), c.edges);
        // Each edge both ways.
        EXPECT_EQ(directed.size(), 2 * c.edges);
    }
    // A box shape draws in its colour through the same routine.
    DebugHelperBox* box = new DebugHelperBox(cases[0].minimum, cases[0].maximum);
    box->color[0] = 0.0f;
    list_.Append(box);
    debug_tools_test::Lines3D().clear();
    list_.DrawAndPrune();
    ASSERT_EQ(debug_tools_test::Lines3D().size(), 24u);
    EXPECT_EQ(debug_tools_test::Lines3D()[0].from_color, 0xFF00FFFFu);
}

TEST_F(DebugHelpersTest, ATextIsFormattedOnceAndDrawnAtItsScale) {
    DebugHelperText* text = new DebugHelperText(5, 6, 0.1f, "%s\nVol %.0f%%", "hit", 50.0);
    EXPECT_STREQ(text->text.c_str(), "hit\nVol 50%");
    EXPECT_FLOAT_EQ(text->scale, 1.0f);
    text->scale = 2.0f;
    list_.Add(text, 1.0f);
    test_support::ClearGraphicsCalls();
    list_.DrawAndPrune();
    // Without the designer font no text is drawn, but the state is set up all the same.
    const auto transforms = GraphicsCalls("SetTextTransform");
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(transforms[1].values, (std::vector<float>{2, 2, 0}));
}

TEST_F(DebugHelpersTest, FreeingTheStageClearsItsShapes) {
    Stage stage;
    stage.debug_helpers.Append(new NamedLine("kept"));
    stage.debug_helpers.Add(new NamedLine("timed"), 10.0f);
    stage.initialised = true;  // an uninitialised stage has nothing to free
    stage.Free();
    EXPECT_EQ(stage.debug_helpers.Count(), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"delete kept", "delete timed"}));
}

}  // namespace
