// The script brush and the "Scripting" tab over the editor fixture. A recording script names
// every hook call through a test native, so each test reads the calls in their order: the
// brush's protocol by event and held buttons, loading with its own or a borrowed VM, the tab's
// Shift+wheel radius, which events reach the brush and which record an undo step, the brush
// preview's circle, and the scripts run for the selected objects.
#include "framework/editor/editor_script_brush.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/editor/editor_script_brush_palette.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/script_api_data_families.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"

namespace editor_script_brush_test {

const int kWidth = 800;
const int kHeight = 600;
const int kShift = 16;
const int kLeft = 510;
const int kRight = 511;
const char* const kRecorder = "scripts/script-brushes/recorder.nut";
const char* const kPlain = "scripts/script-brushes/plain.nut";

std::string& Recorded() {
    static std::string calls;
    return calls;
}

// Record(text): the script's call log.
SQInteger RecordNative(HSQUIRRELVM vm) {
    const SQChar* text = nullptr;
    if (SQ_SUCCEEDED(sq_getstring(vm, 2, &text)) && text) Recorded() += text;
    Recorded() += ";";
    return 0;
}

// Every hook of the protocol, each recording its name, its arguments (points in whole units) and
// the radius it sees.
const char* const kRecorderScript =
    "function P(x, y) { return x.tointeger() + \",\" + y.tointeger(); }\n"
    "function R() { return \"BRUSH_RADIUS\" in getroottable() ? \" r\" + BRUSH_RADIUS : \"\"; }\n"
    "function OnInitialize(store) {\n"
    "  Record(\"init\");\n"
    "  KeyValueStore_SetKeyValueString(store, \"seen\", \"yes\");\n"
    "}\n"
    "function OnKeyDown(key) { Record(\"key \" + key); }\n"
    "function OnMouseDownAtGroundPosition(x, y) { Record(\"down \" + P(x, y) + R()); }\n"
    "function OnMouseButtonDownAtGroundPosition(b, x, y) { Record(\"button_down \" + b + \" \" + P(x, y)); }\n"
    "function OnMouseMoveAtGroundPosition(x, y) { Record(\"move \" + P(x, y)); }\n"
    "function OnMouseMoveWithButtonDownAtGroundPosition(b, x, y) { Record(\"move_button \" + b + \" \" + P(x, y)); }\n"
    "function OnMouseUpAtGroundPosition(x, y) { Record(\"up \" + P(x, y)); }\n"
    "function OnMouseButtonUpAtGroundPosition(b, x, y) { Record(\"button_up \" + b + \" \" + P(x, y)); }\n"
    "function OnDraw(x, y) { Record(\"draw \" + typeof x + \" \" + x + \",\" + y + R()); }\n";

// A brush with only a pointer-down hook and no preview of its own.
const char* const kPlainScript = "function OnMouseDownAtGroundPosition(x, y) { Record(\"plain down\"); }\n";

// The fake listing's own list, which is never released; every other list (the search paths the
// script compiler asks for) goes to the engine's release.
dr_string_list_t& BrushList() {
    static dr_string_list_t list;
    return list;
}

void (*engine_release)(dr_string_list_t*) = nullptr;

void ReleaseUnlessBrushList(dr_string_list_t* released) {
    if (released != &BrushList() && engine_release) engine_release(released);
}

dr_string_list_t* FindBrushFiles(const char* path, const char* wildcards, bool recursive) {
    static char recorder[64], plain[64];
    static char* items[] = {recorder, plain};
    dr_string_list_t& list = BrushList();
    if (!path || strcmp(path, "scripts/script-brushes/") != 0 || strcmp(wildcards, "*.nut") != 0 || recursive) {
        return nullptr;
    }
    snprintf(recorder, sizeof recorder, "%s", kRecorder);
    snprintf(plain, sizeof plain, "%s", kPlain);
    list.items = items;
    list.count = 2;
    return &list;
}

class ScriptBrushTest : public stage_editor_test::StageEditorProjectUIFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        program_.parameters.width = kWidth;
        program_.parameters.height = kHeight;
        HoldEngineInput();
        ui_test::UIServices::Files()[kRecorder] = kRecorderScript;
        ui_test::UIServices::Files()[kPlain] = kPlainScript;
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        for (ScreenPointer& pointer : manager().pointers) pointer = ScreenPointer();
        manager().pointers[0].active = true;
        ScreenManager& sm = manager();
        const dr_matrix4_t projection = DRI_DefaultProjection(800.0f, 600.0f, 12.5f, sm.GetDefaultDepth(), 480.0f);
        sm.CaptureUIProjectionFrom(projection.m, kWidth, kHeight);
        stage_.Initialize(16, 16, false, 2);
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(static_cast<float>(kWidth) / kHeight));
        SquirrelManager::Instance().AddFunction("Record", RecordNative, "", "", "");
        RegisterKeyValueStoreScriptAPI();
        saved_find_ = dr->fs->DR_FileSystem_FindFiles;
        dr->fs->DR_FileSystem_FindFiles = FindBrushFiles;
        saved_release_ = dr->DR_ReleaseStringList;
        engine_release = saved_release_;
        dr->DR_ReleaseStringList = ReleaseUnlessBrushList;
        Recorded().clear();
        test_support::ClearMessages();
    }
    void TearDown() override {
        dr->fs->DR_FileSystem_FindFiles = saved_find_;
        dr->DR_ReleaseStringList = saved_release_;
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        CloseEditor();
    }

    static std::string TakeCalls() {
        std::string calls = Recorded();
        Recorded().clear();
        return calls;
    }
    // The calls with every "P" replaced by the ground point under the screen point.
    std::string At(const char* calls, float x, float y) const {
        const vec3_t ground = stage_.ProjectScreenPointToGround(x, y, 0.0f);
        const std::string point =
            std::to_string(static_cast<int>(ground.x)) + "," + std::to_string(static_cast<int>(ground.y));
        std::string text;
        for (const char* c = calls; *c; c++) {
            if (*c == 'P') {
                text += point;
            } else {
                text += *c;
            }
        }
        return text;
    }
    static void Hold(int key, bool held) { DRI_Engine.key_states[key] = held ? 1 : 0; }
    static dr_event_t PointerEvent(int type, float x, float y, int button) {
        manager().pointers[0].position[0] = x;
        manager().pointers[0].position[1] = y;
        dr_event_t event;
        DR_InitEvent(&event, type);
        event.pointer.x = static_cast<int32_t>(x);
        event.pointer.y = static_cast<int32_t>(y);
        event.pointer.button_key = static_cast<int16_t>(button);
        return event;
    }
    static dr_event_t KeyDown(int key) {
        dr_event_t event;
        DR_InitEvent(&event, DR_EVENT_KEY_DOWN);
        event.key.key = key;
        return event;
    }

    // ---- The tab. ----
    EditorScriptBrushPalette* Palette() {
        for (EditorPalette* palette : editor_->palettes) {
            if (palette && strcmp(palette->GetName(), "ScriptBrushPalette") == 0) {
                return static_cast<EditorScriptBrushPalette*>(palette);
            }
        }
        return nullptr;
    }
    // The palette loaded (its two brushes), the tab shown and the line selected (-1 none).
    void ShowTabWithLine(int line) {
        EditorScriptBrushPalette* palette = Palette();
        ASSERT_NE(palette, nullptr);
        palette->SetFilter(nullptr, 0);
        ASSERT_EQ(palette->GetEntryCount(), 2);
        editor_->current_tab = "Scripting";
        List()->SetSelectedIndex(line);
        TakeCalls();
    }
    UICompListbox* List() { return editor_->GetComp<UICompListbox>("ScriptBrushList"); }
    void SetRadiusText(const char* text) { manager().SetCompText(editor_->GetComp("ScriptBrush_radius"), "%s", text); }
    std::string RadiusText() { return manager().GetCompText(editor_->GetComp("ScriptBrush_radius"), "").c_str(); }
    // A point inside the component, found by its own hit test (the UI's screen is larger than
    // the window here).
    bool PointOn(const char* name, float* x, float* y) {
        UIComp* comp = editor_->GetComp(name);
        if (comp) comp->UpdateTransform();
        for (float py = 5; comp && py < 2 * kHeight; py += 10) {
            for (float px = 5; px < 2 * kWidth; px += 10) {
                if (comp->ContainsPoint(px, py)) {
                    *x = px, *y = py;
                    return true;
                }
            }
        }
        return false;
    }
    // Off every panel: the stage's middle.
    const float stage_x_ = 200.0f, stage_y_ = 300.0f;

    dr_string_list_t* (*saved_find_)(const char*, const char*, bool) = nullptr;
    void (*saved_release_)(dr_string_list_t*) = nullptr;
};

// ---- The brush alone. ----

TEST_F(ScriptBrushTest, EachEventCallsTheHooksOfItsPhaseInOrder) {
    EditorScriptBrush brush;
    brush.Load(kRecorder);
    ASSERT_NE(brush.vm, nullptr);
    TakeCalls();
    const struct {
        int type;
        int button;
        bool left, right;
        const char* expected;
    } cases[] = {
        {DR_EVENT_POINTER_DOWN, kLeft, false, false, "down P;button_down 510 P;"},
        {DR_EVENT_POINTER_DOWN, kRight, false, false, "down P;button_down 511 P;"},
        {DR_EVENT_POINTER_UP, kRight, false, false, "up P;button_up 511 P;"},
        {DR_EVENT_POINTER_MOVE, 0, false, false, ""},
        {DR_EVENT_POINTER_MOVE, 0, true, false, "move P;move_button 510 P;"},
        {DR_EVENT_POINTER_MOVE, 0, false, true, "move_button 511 P;"},
        {DR_EVENT_POINTER_MOVE, 0, true, true, "move P;move_button 510 P;move_button 511 P;"},
        {DR_EVENT_MOUSE_WHEEL, 0, true, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.left) + std::to_string(c.right));
        Hold(kLeft, c.left);
        Hold(kRight, c.right);
        const dr_event_t event = PointerEvent(c.type, 300.0f, 250.0f, c.button);
        EXPECT_TRUE(brush.HandleInputEvent(&event));
        EXPECT_EQ(TakeCalls(), At(c.expected, 300.0f, 250.0f));
    }
    const dr_event_t key = KeyDown(38);
    EXPECT_TRUE(brush.HandleInputEvent(&key));
    EXPECT_EQ(TakeCalls(), "key 38;");
    // Level generation stamps at a stage point without an event; the plain move hook only hears
    // the left button.
    brush.SendPointerDown(vec3_t{120.0f, 60.0f, 0.0f}, kLeft);
    brush.SendPointerUp(vec3_t{120.0f, 60.0f, 0.0f}, kLeft);
    brush.SendPointerMove(vec3_t{120.0f, 60.0f, 0.0f}, kRight);
    EXPECT_EQ(TakeCalls(), "down 120,60;button_down 510 120,60;up 120,60;button_up 510 120,60;move_button 511 120,60;");
}

TEST_F(ScriptBrushTest, AnOwnVMIsInitialisedWithTheBrushAndReplacedOnReload) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    const int machines = scripts.GetVMCount();
    {
        EditorScriptBrush brush;
        brush.Load(kRecorder);
        ASSERT_NE(brush.vm, nullptr);
        EXPECT_EQ(TakeCalls(), "init;");
        // The handle the script wrote through is the brush's own store.
        ASSERT_NE(brush.key_values.FindKeyValue("seen"), nullptr);
        EXPECT_STREQ(brush.key_values.FindKeyValue("seen")->ToString().c_str(), "yes");
        EXPECT_TRUE(scripts.ExecString(brush.vm, "if (K_UP != 38 || K_DOWN != 40) throw \"keys\";"));
        HSQUIRRELVM first = brush.vm;
        ASSERT_TRUE(scripts.ExecString(first, "reload_marker <- 1;"));
        brush.Load(kPlain);
        // The new machine may be made where the old one was freed: it is told apart by its state.
        if (brush.vm != first) {
            EXPECT_FALSE(scripts.IsVMAlive(first));
        }
        EXPECT_TRUE(scripts.ExecString(brush.vm, "if (\"reload_marker\" in getroottable()) throw \"old\";"));
        EXPECT_EQ(scripts.GetVMCount(), machines + 1);
        EXPECT_STREQ(brush.script_path.c_str(), kPlain);
        brush.SetRadius(35.0f);
        brush.SendPointerDown(vec3_t{0.0f, 0.0f, 0.0f}, kLeft);
        EXPECT_EQ(TakeCalls(), "plain down;");
    }
    EXPECT_EQ(scripts.GetVMCount(), machines);
}

TEST_F(ScriptBrushTest, AMissingScriptOrNoVMCallsNothing) {
    EditorScriptBrush none;
    const dr_event_t down = PointerEvent(DR_EVENT_POINTER_DOWN, 300.0f, 250.0f, kLeft);
    EXPECT_FALSE(none.HandleInputEvent(&down));

    EditorScriptBrush missing;
    missing.Load("scripts/script-brushes/gone.nut");
    ASSERT_NE(missing.vm, nullptr);
    EXPECT_EQ(test_support::CountMessagesOfKind(test_support::MessageKind::kPopup), 1);
    EXPECT_TRUE(missing.HandleInputEvent(&down));
    EXPECT_EQ(TakeCalls(), "");
}

TEST_F(ScriptBrushTest, ABorrowedVMIsNeitherInitialisedNorDestroyed) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    HSQUIRRELVM owner = scripts.CreateVM("Owner");
    ASSERT_TRUE(scripts.ExecString(owner, kRecorderScript));
    {
        EditorScriptBrush brush;
        brush.borrowed = true;
        brush.vm = owner;
        brush.Load(kRecorder);
        EXPECT_EQ(brush.vm, owner);
        EXPECT_EQ(TakeCalls(), "");
        brush.SetRadius(42.0f);
        brush.SendPointerDown(vec3_t{6.0f, 7.0f, 0.0f}, kLeft);
        EXPECT_EQ(TakeCalls(), "down 6,7 r42;button_down 510 6,7;");
    }
    EXPECT_TRUE(scripts.IsVMAlive(owner));
    // The key constants were added to the borrowed VM.
    EXPECT_TRUE(scripts.ExecString(owner, "if (K_0 != 48 || K_9 != 57 || K_LEFT != 37) throw \"keys\";"));
    scripts.DestroyVM(owner);
}

// ---- The tab's input. ----

TEST_F(ScriptBrushTest, ShiftWheelStepsTheRadiusByTwelfthsNeverBelowTen) {
    ASSERT_NO_FATAL_FAILURE(ShowTabWithLine(0));
    const struct {
        const char* before;
        int delta;
        bool shift;
        const char* after;
    } cases[] = {
        {"10", 120, true, "20"}, {"15", -120, true, "10"}, {"15", -11, true, "15"}, {"4", 12, true, "10"},
        {"4", -120, true, "10"}, {"", 120, true, "20"},    {"abc", 24, true, "10"}, {"15", 120, false, "15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + std::to_string(c.delta));
        SetRadiusText(c.before);
        Hold(kShift, c.shift);
        dr_event_t wheel = PointerEvent(DR_EVENT_MOUSE_WHEEL, stage_x_, stage_y_, 0);
        wheel.pointer.wheel_delta = static_cast<int16_t>(c.delta);
        EXPECT_TRUE(editor_->HandleScriptingTabInput(&wheel));
        EXPECT_EQ(RadiusText(), c.after);
    }
    EXPECT_EQ(TakeCalls(), "");
}

TEST_F(ScriptBrushTest, MovesReachTheBrushOnlyWhileTheLeftButtonIsHeld) {
    ASSERT_NO_FATAL_FAILURE(ShowTabWithLine(0));
    const struct {
        bool left, right;
        const char* expected;
    } cases[] = {
        {false, false, ""},
        {false, true, ""},
        {true, false, "move P;move_button 510 P;"},
        {true, true, "move P;move_button 510 P;move_button 511 P;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + std::to_string(c.right));
        Hold(kLeft, c.left);
        Hold(kRight, c.right);
        const dr_event_t move = PointerEvent(DR_EVENT_POINTER_MOVE, stage_x_, stage_y_, 0);
        EXPECT_TRUE(editor_->HandleScriptingTabInput(&move));
        EXPECT_EQ(TakeCalls(), At(c.expected, stage_x_, stage_y_));
    }
}

TEST_F(ScriptBrushTest, APressOnTheStageIsAnUndoStepAndOneOverThePanelsIsNothing) {
    ASSERT_NO_FATAL_FAILURE(ShowTabWithLine(0));
    SetRadiusText("25");
    float tabs_x = 0.0f, tabs_y = 0.0f, panel_x = 0.0f, panel_y = 0.0f;
    ASSERT_TRUE(PointOn("EditorTabs", &tabs_x, &tabs_y));
    ASSERT_TRUE(PointOn("Editor", &panel_x, &panel_y));
    const int steps = Undo().GetCount();
    for (const auto& point : {std::make_pair(tabs_x, tabs_y), std::make_pair(panel_x, panel_y)}) {
        const dr_event_t down = PointerEvent(DR_EVENT_POINTER_DOWN, point.first, point.second, kLeft);
        EXPECT_TRUE(editor_->HandleScriptingTabInput(&down));
        const dr_event_t up = PointerEvent(DR_EVENT_POINTER_UP, point.first, point.second, kLeft);
        EXPECT_TRUE(editor_->HandleScriptingTabInput(&up));
    }
    EXPECT_EQ(TakeCalls(), "");
    EXPECT_EQ(Undo().GetCount(), steps);

    // Over the stage the press records the state before the stroke; the brush sees the field's radius.
    const dr_event_t down = PointerEvent(DR_EVENT_POINTER_DOWN, stage_x_, stage_y_, kLeft);
    EXPECT_TRUE(editor_->HandleScriptingTabInput(&down));
    EXPECT_EQ(TakeCalls(), At("down P r25;button_down 510 P;", stage_x_, stage_y_));
    EXPECT_EQ(Undo().GetCount(), steps + 1);
    const dr_event_t up = PointerEvent(DR_EVENT_POINTER_UP, stage_x_, stage_y_, kLeft);
    EXPECT_TRUE(editor_->HandleScriptingTabInput(&up));
    EXPECT_EQ(TakeCalls(), At("up P;button_up 510 P;", stage_x_, stage_y_));
    EXPECT_EQ(Undo().GetCount(), steps + 1);

    // Keys reach the brush over a panel too.
    PointerEvent(DR_EVENT_POINTER_MOVE, tabs_x, tabs_y, 0);
    const dr_event_t key = KeyDown(49);
    EXPECT_TRUE(editor_->HandleScriptingTabInput(&key));
    EXPECT_EQ(TakeCalls(), "key 49;");
}

TEST_F(ScriptBrushTest, WithoutASelectedLineOrAnItemForItNothingIsCalled) {
    for (int line : {-1, 2}) {
        SCOPED_TRACE(line);
        ASSERT_NO_FATAL_FAILURE(ShowTabWithLine(line));
        const dr_event_t down = PointerEvent(DR_EVENT_POINTER_DOWN, stage_x_, stage_y_, kLeft);
        EXPECT_TRUE(editor_->HandleScriptingTabInput(&down));
        const dr_event_t key = KeyDown(49);
        EXPECT_TRUE(editor_->HandleScriptingTabInput(&key));
        DRI_ResetRecordingGraphics();
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        editor_->DrawScriptBrushPreview();
        int lines = 0;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            if (strcmp(DRI_GetRecordedGraphicsCall(i)->name, "DrawLine") == 0) lines++;
        }
        EXPECT_EQ(lines, 0);
        EXPECT_EQ(TakeCalls(), "");
        EXPECT_EQ(editor_->selected_script_brush_line, line);
    }
}

// ---- The preview. ----

TEST_F(ScriptBrushTest, ABrushWithoutOnDrawGetsTheCircleTwiceOnTheTerrainThenInFront) {
    ASSERT_NO_FATAL_FAILURE(ShowTabWithLine(1));
    PointerEvent(DR_EVENT_POINTER_MOVE, stage_x_, stage_y_, 0);
    const vec3_t ground = stage_.ProjectScreenPointToGround(stage_x_, stage_y_, 0.0f);
    const struct {
        const char* radius_text;
        float radius;
        int segments;
    } cases[] = {{"10", 10.0f, 15}, {"", 10.0f, 15}, {"41", 41.0f, 30}, {"2000", 2000.0f, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius_text);
        SetRadiusText(c.radius_text);
        DRI_ResetRecordingGraphics();
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        editor_->DrawScriptBrushPreview();
        std::vector<const dr_recorded_graphics_call_t*> lines;
        std::vector<float> line_alpha, depths;
        float alpha = 1.0f;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (strcmp(call->name, "SetAlpha") == 0) alpha = call->values[0];
            if (strcmp(call->name, "SetDepthDefault") == 0) depths.push_back(call->values[0]);
            if (strcmp(call->name, "DrawLine") == 0) {
                lines.push_back(call);
                line_alpha.push_back(alpha);
            }
        }
        ASSERT_EQ(lines.size(), static_cast<size_t>(2 * c.segments));
        EXPECT_EQ(line_alpha.front(), 1.0f);
        EXPECT_EQ(line_alpha.back(), 0.5f);
        EXPECT_EQ(line_alpha[c.segments - 1], 1.0f);
        EXPECT_EQ(line_alpha[c.segments], 0.5f);
        // The terrain's height (a flat stage: 0), then 0 for the faint copy in front.
        EXPECT_EQ(depths, (std::vector<float>{stage_.GetTerrainHeightAtPosition(ground, 10000.0f), 0.0f}));
        // From the point at angle 0 round to it again.
        EXPECT_NEAR(lines.front()->values[0], ground.x + c.radius, 0.01f);
        EXPECT_NEAR(lines.front()->values[1], ground.y, 0.01f);
        EXPECT_NEAR(lines[c.segments - 1]->values[2], ground.x + c.radius, 0.05f);
        EXPECT_NEAR(lines[c.segments - 1]->values[3], ground.y, 0.05f);
        EXPECT_NEAR(lines[c.segments / 2]->values[0], ground.x - c.radius, c.radius * 0.1f);
    }
}

TEST_F(ScriptBrushTest, ABrushWithOnDrawDrawsItselfAtTheWholeGroundPoint) {
    ASSERT_NO_FATAL_FAILURE(ShowTabWithLine(0));
    PointerEvent(DR_EVENT_POINTER_MOVE, stage_x_, stage_y_, 0);
    const vec3_t ground = stage_.ProjectScreenPointToGround(stage_x_, stage_y_, 0.0f);
    const std::string point =
        std::to_string(static_cast<int>(ground.x)) + "," + std::to_string(static_cast<int>(ground.y));
    // A typed radius too large for an integer reaches the script as the largest whole radius.
    const struct {
        const char* radius_text;
        const char* seen;
    } cases[] = {{"33", " r33;"}, {"1e30", " r1000000000;"}, {"-1e30", " r-1000000000;"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius_text);
        SetRadiusText(c.radius_text);
        DRI_ResetRecordingGraphics();
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        editor_->DrawScriptBrushPreview();
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            EXPECT_STRNE(DRI_GetRecordedGraphicsCall(i)->name, "DrawLine");
        }
        EXPECT_EQ(TakeCalls(), "draw integer " + point + c.seen);
    }
}

// ---- Scripts for the selected objects. ----

const char* const kSelectionScript =
    "function OnInitialize(count) { Record(\"init \" + count); }\n"
    "function ApplyActionForStageObject(so) { Record(\"one \" + StageObjectName(so)); }\n"
    "function ApplyActionForStageObjects(so, i, n) { Record(\"many \" + StageObjectName(so) + \" \" + i + \"/\" + n); "
    "}\n"
    "function OnFinished() { Record(\"finished\"); }\n";

TEST_F(ScriptBrushTest, ASelectionScriptRunsOncePerObjectInSelectionOrder) {
    StageObject* a = stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, "a", 100.0f, 100.0f);
    StageObject* b = stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, "b", 200.0f, 100.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The handles, as the script sees them, named back to the test.
    const std::string names = "function StageObjectName(so) { return so == " + std::to_string(a->GetHandle()) +
                              " ? \"a\" : so == " + std::to_string(b->GetHandle()) + " ? \"b\" : \"?\"; }\n";
    SquirrelManager& scripts = SquirrelManager::Instance();
    const struct {
        std::vector<StageObject*> selected;
        const char* expected;
    } cases[] = {
        {{b, a}, "init 2;one b;many b 0/2;one a;many a 1/2;finished;"},
        {{}, "init 0;finished;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        editor_->GetSelection().Clear();
        for (StageObject* object : c.selected) editor_->GetSelection().Add(object);
        HSQUIRRELVM vm = scripts.CreateVM("RunScriptSOS");
        ASSERT_TRUE(scripts.ExecString(vm, (names + kSelectionScript).c_str()));
        editor_->RunScriptForSelectedObjects(vm);
        scripts.DestroyVM(vm);
        EXPECT_EQ(TakeCalls(), c.expected);
    }
}

TEST_F(ScriptBrushTest, TheSelectionMessagesRunTheProtocolInAVMOfTheirOwnWithoutAnUndoStep) {
    StageObject* a = stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, "a", 100.0f, 100.0f);
    ASSERT_NE(a, nullptr);
    editor_->GetSelection().Add(a);
    const std::string script = "function StageObjectName(so) { return so == " + std::to_string(a->GetHandle()) +
                               " ? \"a\" : \"?\"; }\n" + kSelectionScript;
    ui_test::UIServices::Files()["scripts/for-selected-objects/record.nut"] = script;
    SquirrelManager& scripts = SquirrelManager::Instance();
    const int machines = scripts.GetVMCount();
    const int steps = Undo().GetCount();
    editor_->OnScreenMessage("RunScriptStringForSelectedObjects", script.c_str());
    EXPECT_EQ(TakeCalls(), "init 1;one a;many a 0/1;finished;");
    editor_->OnScreenMessage("FilePickerRunScriptForSelectedObjects", "scripts/for-selected-objects/record.nut");
    EXPECT_EQ(TakeCalls(), "init 1;one a;many a 0/1;finished;");
    editor_->OnScreenMessage("RunScriptStringForSelectedObjects", " \t\r\n");
    EXPECT_EQ(TakeCalls(), "");
    EXPECT_EQ(scripts.GetVMCount(), machines);
    EXPECT_EQ(Undo().GetCount(), steps);
}

}  // namespace editor_script_brush_test
