// The performance test's view in the running program: the main menu's "Performance tests" button
// opens the tests, whose "Measure: test arena" loads the arena under the measurement; the stage
// is then seen from 1500 units up by a camera sweeping over it, so that two frames three seconds
// apart show the stage from different places.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

struct Pixels {
    long count = 0;
    float mean[3] = {0, 0, 0};
    float spread = 0;
};

// A "rect-pixels" read-back line: "COUNT mean R,G,B spread S".
Pixels ReadPixels(const std::string& line) {
    Pixels p;
    EXPECT_EQ(5, sscanf(line.c_str(), "%ld mean %f,%f,%f spread %f", &p.count, &p.mean[0], &p.mean[1], &p.mean[2],
                        &p.spread))
        << line;
    return p;
}

struct CameraAt {
    float x = 0, y = 0, z = 0;
};

// A "log" read-back's camera line: "X,Y,Z target ...".
CameraAt ReadCamera(const std::string& line) {
    CameraAt c;
    EXPECT_EQ(3, sscanf(line.c_str(), "%f,%f,%f", &c.x, &c.y, &c.z)) << line;
    return c;
}

// The virtual screen (1280 x 720) in four columns and two rows.
std::vector<std::string> Cells() {
    std::vector<std::string> cells;
    for (int row = 0; row < 2; row++) {
        for (int column = 0; column < 4; column++) {
            cells.push_back(std::to_string(column * 320) + "," + std::to_string(row * 360) + ",320,360");
        }
    }
    return cells;
}

TEST(PerformanceSweepRun, TheMeasuredStageIsSeenFromACameraSweepingOverIt) {
    std::vector<std::string> script = MenuUp();
    Add(&script, {"click-comp PerformanceTests", "wait-top PerformanceTests",
                  "click-comp LoadStage,PerformanceMeasurement,stages/test-arena.xml", "move 1,1", "wait-top Stage",
                  "wait 2", "log early"});
    for (const std::string& cell : Cells()) Add(&script, {"rect-pixels early " + cell, "wait 1"});
    // The camera read along the way too: how far apart two readings lie depends on where on its
    // loop the sweep happened to be, the length of the way it went does not.
    Add(&script, {"wait 15", "log way1", "wait 15", "log way2", "wait 15", "log way3", "wait 15", "log late"});
    for (const std::string& cell : Cells()) Add(&script, {"rect-pixels late " + cell, "wait 1"});
    BenchOptions options;
    options.size = kFullWindow;
    LogOnFailure on_failure;
    const ChildRun run = RunBench(script, options);
    on_failure.log = run.log;

    // From 1500 up, over the arena (24 x 10 cells: 1440 x 600 units) on the sweep's ellipse
    // round its middle, moved 500 towards +y; and a long way along it three seconds later.
    const CameraAt early = ReadCamera(Item(run, "early", "camera"));
    const CameraAt late = ReadCamera(Item(run, "late", "camera"));
    for (const CameraAt& c : {early, late}) {
        EXPECT_FLOAT_EQ(-1500.0f, c.z);
        EXPECT_NEAR(720.0f, c.x, 0.35f * 1440.0f + 1.0f);
        EXPECT_NEAR(800.0f, c.y, 0.35f * 600.0f + 1.0f);
    }
    float way = 0.0f;
    CameraAt from = early;
    for (const char* label : {"way1", "way2", "way3", "late"}) {
        const CameraAt to = ReadCamera(Item(run, label, "camera"));
        way += hypotf(to.x - from.x, to.y - from.y);
        from = to;
    }
    EXPECT_GT(way, 300.0f);

    // What the screen shows moved with it: the parts of the screen changed brightness.
    float change = 0.0f;
    for (const std::string& cell : Cells()) {
        const Pixels a = ReadPixels(Item(run, "early", "rect " + cell));
        const Pixels b = ReadPixels(Item(run, "late", "rect " + cell));
        EXPECT_GT(a.count, 0);
        for (int channel = 0; channel < 3; channel++) change += fabsf(a.mean[channel] - b.mean[channel]);
    }
    EXPECT_GT(change, 12.0f);
}

}  // namespace
