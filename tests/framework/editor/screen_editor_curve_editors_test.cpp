// The float and colour curve editors in-process on a real screen manager over the project's UI
// files: curve texts read and written back, nodes inserted, dragged, snapped, deleted and
// recoloured through the pointer operations, invalid curves refused, the presets' filter,
// choice and saving with their refusals, the replies to the opener, and the filled disc's fan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/editor_curve_presets.h"
#include "framework/editor/screen_editor_color_curve_editor.h"
#include "framework/editor/screen_editor_float_curve_editor.h"
#include "framework/screens/popup_message.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/framework/ui/ui_test_services.h"

namespace curve_editors_test {

using editor_curves::GraphArea;

const char kPresets[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
    "<array id=\"curves\">\n"
    "<node id=\"ramp\" t0=\"0\" v0=\"0\" t1=\"1\" v1=\"2\" />\n"
    "<node id=\"Bump_2\" t0=\"0\" v0=\"0\" t1=\"0.5\" v1=\"0.75\" t2=\"1\" v2=\"0\" />\n"
    "</array>\n"
    "<array id=\"color_curves\">\n"
    "<node id=\"fade\" t0=\"0\" r0=\"1\" g0=\"1\" b0=\"1\" t1=\"1\" r1=\"0\" g1=\"0\" b1=\"0\" />\n"
    "<node id=\"Fire\" t0=\"0\" r0=\"1\" g0=\"0.5\" b0=\"0\" t1=\"0.5\" r1=\"0.5\" g1=\"0.25\" b1=\"0\" "
    "t2=\"1\" r2=\"0\" g2=\"0\" b2=\"0\" />\n"
    "</array>\n</root>\n";

// ---- Fakes the editors draw and time with.

uint32_t g_now = 1000;
bool g_shift = false;
uint32_t FakeTime() { return g_now; }
int FakeKeyState(int key) { return key == editor_curves::kKeyShift && g_shift ? 1 : 0; }

struct FakeBitmap {
    std::string name;
    dr_bitmap_t bitmap{};
};
std::vector<std::unique_ptr<FakeBitmap>> g_bitmaps;
std::vector<const dr_bitmap_t*> g_released;
std::vector<std::vector<dr_batch_vertex_t>> g_quads;

dr_bitmap_t* FakeCreateBitmap(const char* name, const dr_bitmap_params_t* params) {
    g_bitmaps.push_back(std::make_unique<FakeBitmap>());
    g_bitmaps.back()->name = name;
    g_bitmaps.back()->bitmap.width = params->width;
    g_bitmaps.back()->bitmap.height = params->height;
    g_bitmaps.back()->bitmap.kind = params->render_target ? params->format : 1;
    return &g_bitmaps.back()->bitmap;
}
dr_bitmap_t* FakeLoadBitmap(const char* name, int cache_mode) {
    (void)cache_mode;
    dr_bitmap_params_t params = {};
    params.width = params.height = 4;
    return FakeCreateBitmap(name, &params);
}
void FakeReleaseBitmap(dr_bitmap_t* bitmap) { g_released.push_back(bitmap); }
void FakeDrawQuad(dr_bitmap_t*, const dr_batch_vertex_t* quad) { g_quads.emplace_back(quad, quad + 4); }

// A screen that keeps the messages it receives.
class Receiver : public Screen {
public:
    Receiver() { SetName("CurveReceiver"); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key ? key : "") + "=" + (value ? value : "(null)"));
    }
    std::vector<std::string> messages;
};

class CurveEditorsTest : public testing::Test {
protected:
    void SetUp() override {
        g_now = 1000;
        g_shift = false;
        g_bitmaps.clear();
        g_released.clear();
        g_quads.clear();
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, stage_editor_test::Development)
            .Set(&dr_api_t::DR_GetTime, FakeTime)
            .Set(&dr_api_t::DR_GetKeyStatei, FakeKeyState);
        services_.graphics->DR_Graphics_CreateBitmap = FakeCreateBitmap;
        services_.graphics->DR_Graphics_LoadBitmap = FakeLoadBitmap;
        services_.graphics->DR_Graphics_ReleaseBitmap = FakeReleaseBitmap;
        services_.graphics->DR_Graphics_DrawBitmapQuad = FakeDrawQuad;
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        for (const char* file : {"EditorFloatCurveEditor.xml", "EditorColorCurveEditor.xml"}) {
            Files()[std::string("editor/ui/") + file] =
                stage_editor_test::ReadProjectFile((std::string("res/editor/ui/") + file).c_str());
        }
        Files()[editor_curves::kPresetFile] = kPresets;
        services_.StartScreenManager(stage_editor_test::ReadProjectFile("res/ui/templates.xml").c_str());
        popup_ = std::make_unique<ScreenPopupMessage>();
        float_ = std::make_unique<ScreenEditorFloatCurveEditor>();
        color_ = std::make_unique<ScreenEditorColorCurveEditor>();
        ASSERT_TRUE(Screen::Preload(float_.get()));
        ASSERT_TRUE(Screen::Preload(color_.get()));
        ASSERT_FALSE(float_->disabled);
        ASSERT_NE(float_->GetComp<UICompListbox>("Values"), nullptr) << "the UI file loads";
        ASSERT_NE(color_->GetComp<UICompListbox>("Values"), nullptr) << "the UI file loads";
        ScreenColorPicker::Close();
    }
    void TearDown() override {
        ClearPopups();
        Screens().PopAllScreens(false);
        Screens().screen_stack.Clear();
        ScreenColorPicker::Close();
        float_.reset();
        color_.reset();
        popup_.reset();
        DataManager::GetProgramInstance().UnloadDatabaseByName(editor_curves::kPresetFile);
        services_.Stop();
    }

    static ScreenManager& Screens() { return ScreenManager::Instance(); }
    static std::map<std::string, std::string>& Files() { return ui_test::UIServices::Files(); }

    // The popups shown or waiting, "title|text" each, oldest first; they are gone afterwards.
    std::vector<std::string> TakePopups() {
        std::vector<std::string> shown;
        for (PopupMessageRequest* request : Screens().popup_queue)
            shown.push_back(std::string(request->title.c_str()) + "|" + request->text.c_str());
        if (Screens().IsScreenInStack(popup_.get()))
            shown.push_back(std::string(popup_->request.title.c_str()) + "|" + popup_->request.text.c_str());
        ClearPopups();
        return shown;
    }
    void ClearPopups() {
        for (PopupMessageRequest* waiting : Screens().popup_queue) delete waiting;
        Screens().popup_queue.Clear();
        Close(popup_.get());
    }

    void OpenFloat(const char* text, bool fixed_scale = false) {
        ScreenEditorFloatCurveEditor::Show("Alpha curve", &receiver_, "alpha_curve", text, fixed_scale);
        ASSERT_EQ(Screens().GetScreenFromTop(0), float_.get());
        area_ = editor_curves::GetGraphArea(float_.get());
        ASSERT_TRUE(area_.valid);
        ASSERT_GT(area_.width, 100.0f);
    }
    void OpenColor(const char* text) {
        ScreenEditorColorCurveEditor::Show("Color curve", &receiver_, "color_curve", text);
        ASSERT_EQ(Screens().GetScreenFromTop(0), color_.get());
        area_ = editor_curves::GetGraphArea(color_.get());
        ASSERT_TRUE(area_.valid);
    }
    std::string FloatNodes() const {
        std::string text;
        char part[64];
        for (int i = 0; i < float_->nodes.Count(); i++) {
            snprintf(part, sizeof part, "%s%.3f,%.3f", i ? ";" : "", float_->nodes[i].t, float_->nodes[i].v);
            text += part;
        }
        return text;
    }
    std::string ColorNodes() const {
        std::string text;
        char part[96];
        for (int i = 0; i < color_->current.nodes.Count(); i++) {
            const ColorCurveNode& n = color_->current.nodes[i];
            snprintf(part, sizeof part, "%s%.3f:%.3f,%.3f,%.3f", i ? ";" : "", n.t, n.color[0], n.color[1], n.color[2]);
            text += part;
        }
        return text;
    }
    static void Event(Screen* screen, int32_t type, int32_t key, float x = 0.0f, float y = 0.0f) {
        dr_event_t event;
        memset(&event, 0, sizeof event);
        event.type = type;
        if (type == DR_EVENT_KEY_DOWN || type == DR_EVENT_KEY_UP) {
            event.key.key = key;
        } else {
            event.pointer.x = static_cast<int32_t>(std::lround(x));
            event.pointer.y = static_cast<int32_t>(std::lround(y));
            event.pointer.button_key = static_cast<int16_t>(key);
        }
        screen->OnEvent(&event);
    }
    bool Click(Screen* screen, const char* name) {
        UIComp* comp = screen->GetComp(name);
        EXPECT_NE(comp, nullptr) << name;
        return comp && screen->OnClick(comp);
    }
    static void SetText(Screen* screen, const char* name, const char* text) {
        UICompEditbox* box = screen->GetComp<UICompEditbox>(name);
        ASSERT_NE(box, nullptr) << name;
        box->SetText("%s", text);
    }
    static std::vector<std::string> Lines(Screen* screen) {
        std::vector<std::string> lines;
        const UICompListbox* list = screen->GetComp<UICompListbox>("Values");
        for (int i = 0; list && i < list->GetLineCount(); i++) lines.push_back(list->GetLine(i)->text.c_str());
        return lines;
    }
    // The list's line chosen as a pointer does: the selection moves, the screen is told.
    static void ChooseLine(Screen* screen, int line) {
        UICompListbox* list = screen->GetComp<UICompListbox>("Values");
        ASSERT_NE(list, nullptr);
        const int previous = list->GetSelectedIndex();
        list->SetSelectedIndex(line);
        screen->OnListboxSelectionChanged(list, previous);
    }
    // Off the stack at once, so that the next Show can push the screen again.
    static void Close(Screen* screen) {
        ScreenManager& screens = Screens();
        if (!screens.IsScreenInStack(screen)) return;
        screens.PopScreen(screen, false);
        for (int i = screens.screen_stack.Count() - 1; i >= 0; i--) {
            if (screens.screen_stack[i] == screen) screens.screen_stack.RemoveAt(i);
        }
    }
    bool Leaving(Screen* screen) const { return screen->leaving || !Screens().IsScreenInStack(screen); }

    ui_test::UIServices services_;
    std::unique_ptr<ScreenPopupMessage> popup_;
    std::unique_ptr<ScreenEditorFloatCurveEditor> float_;
    std::unique_ptr<ScreenEditorColorCurveEditor> color_;
    Receiver receiver_;
    GraphArea area_;
};

// ---- Float curves: texts in and out.

TEST_F(CurveEditorsTest, FloatCurveTextOpensScaledAndComesBackAsItWas) {
    const struct {
        const char* text;
        float scale;
        const char* nodes;  // normalised
        const char* sent;   // "" when refused
        const char* popup;
    } cases[] = {
        {"0,0;1,2.5", 3.0f, "0.000,0.000;1.000,0.833", "0,0;1,2.5", ""},
        {"0,0.5;1,1", 1.0f, "0.000,0.500;1.000,1.000", "0,0.5;1,1", ""},
        {"0,2.2;1,0", 3.0f, "0.000,0.733;1.000,0.000", "0,2.2;1,0", ""},
        // Written with "%g": more than two digits survive, large values keep theirs, nodes
        // 0.001 apart stay apart.
        {"0,0;0.333333,0.5;1,1", 1.0f, "0.000,0.000;0.333,0.500;1.000,1.000", "0,0;0.333333,0.5;1,1", ""},
        {"0,12;1,123", 123.0f, "0.000,0.098;1.000,1.000", "0,12;1,123", ""},
        {"0,0;0.2,1;0.201,1;1,0", 1.0f, "0.000,0.000;0.200,1.000;0.201,1.000;1.000,0.000", "0,0;0.2,1;0.201,1;1,0", ""},
        // Texts are read as they are: missing and unreadable numbers give 0, NaN too.
        {"0,nan;1,x", 1.0f, "0.000,0.000;1.000,0.000", "0,0;1,0", ""},
        {"0,1;1,0;", 1.0f, "0.000,1.000;1.000,0.000;0.000,0.000", "",
         "Invalid curve|Must start from t=0 and end at t=1."},
        {"", 1.0f, "", "", "Invalid curve|Must have at least 2 nodes."},
        {"0,1", 1.0f, "0.000,1.000", "", "Invalid curve|Must have at least 2 nodes."},
        {"0.1,0;1,1", 1.0f, "0.100,0.000;1.000,1.000", "", "Invalid curve|Must start from t=0 and end at t=1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_NO_FATAL_FAILURE(OpenFloat(c.text));
        EXPECT_EQ(float_->scale, c.scale);
        EXPECT_EQ(FloatNodes(), c.nodes);
        receiver_.messages.clear();
        EXPECT_TRUE(Click(float_.get(), "Select"));
        const std::vector<std::string> popups = TakePopups();
        if (*c.sent) {
            EXPECT_EQ(receiver_.messages, std::vector<std::string>{std::string("alpha_curve=") + c.sent});
            EXPECT_TRUE(popups.empty());
            EXPECT_TRUE(float_->leaving) << "sent and closing";
        } else {
            EXPECT_TRUE(receiver_.messages.empty());
            EXPECT_EQ(popups, std::vector<std::string>{c.popup});
            EXPECT_FALSE(float_->leaving) << "an invalid curve keeps the editor open";
        }
        Close(float_.get());
    }
}

TEST_F(CurveEditorsTest, FloatScaleButtonsAndFixedScaleChangeWhatIsSent) {
    const struct {
        bool fixed;
        std::vector<const char*> clicks;
        const char* sent;
    } cases[] = {
        {false, {"minus"}, "0,0;1,1.66667"},
        {false, {"plus"}, "0,0;1,3.33333"},
        {false, {"minus", "minus", "minus", "minus"}, "0,0;1,0.833333"},
        {false, {"plus", "plus", "plus", "minus"}, "0,0;1,4.16667"},
        // A fixed scale is 1 from the first frame on: the values come back within 0..1.
        {true, {"plus"}, "0,0;1,0.833333"},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(OpenFloat("0,0;1,2.5", c.fixed));
        EXPECT_EQ(float_->GetComp("scale_edit")->visible, !c.fixed);
        float_->OnUpdate(0.016f);
        for (const char* name : c.clicks) {
            Click(float_.get(), name);
            float_->OnUpdate(0.016f);
        }
        receiver_.messages.clear();
        Click(float_.get(), "Select");
        EXPECT_EQ(receiver_.messages, std::vector<std::string>{std::string("alpha_curve=") + c.sent});
        Close(float_.get());
    }
}

TEST_F(CurveEditorsTest, CancelFaderEscapeAndNoReceiverSendNothing) {
    for (const char* way : {"Cancel", "fader", "Escape", "no receiver"}) {
        SCOPED_TRACE(way);
        receiver_.messages.clear();
        test_support::ClearMessages();
        if (strcmp(way, "no receiver") == 0) {
            ScreenEditorFloatCurveEditor::Show("t", nullptr, "key", "0,0;1,1", false);
            Click(float_.get(), "Select");
            bool logged = false;
            for (const auto& m : test_support::Messages())
                logged = logged || m.text.find("Failed sending selection message") != std::string::npos;
            EXPECT_TRUE(logged);
        } else {
            ASSERT_NO_FATAL_FAILURE(OpenFloat("0,0;1,1"));
            if (strcmp(way, "Escape") == 0) {
                Event(float_.get(), DR_EVENT_KEY_DOWN, editor_curves::kKeyEscape);
            } else {
                Click(float_.get(), way);
            }
        }
        EXPECT_TRUE(Leaving(float_.get()));
        EXPECT_TRUE(receiver_.messages.empty());
        Close(float_.get());
    }
}

// ---- Float curves: the pointer.

TEST_F(CurveEditorsTest, FloatPressInsertsOnlyOutsideTheGapsDragsAndDeletes) {
    const struct {
        const char* curve;
        float t, v;
        int button;
        const char* nodes;
        int dragged;
    } cases[] = {
        {"0,0;0.5,0.5;1,0", 0.51f, 0.9f, 510, "0.000,0.000;0.500,0.500;1.000,0.000", -1},
        {"0,0;0.5,0.5;1,0", 0.53f, 0.9f, 510, "0.000,0.000;0.500,0.500;0.530,0.900;1.000,0.000", 2},
        {"0,0;0.5,0.5;1,0", 0.47f, 0.2f, 510, "0.000,0.000;0.470,0.200;0.500,0.500;1.000,0.000", 1},
        {"0,0;0.5,0.5;1,0", 0.99f, 0.9f, 510, "0.000,0.000;0.500,0.500;1.000,0.000", -1},
        // Beyond the last node (and the first node's predecessor at -0.1).
        {"0,0;0.5,0.5", 0.9f, 0.1f, 510, "0.000,0.000;0.500,0.500;0.900,0.100", 2},
        {"0.2,0;1,1", 0.0f, 0.5f, 510, "0.000,0.500;0.200,0.000;1.000,1.000", 0},
        {"", 0.3f, 0.4f, 510, "0.300,0.400", 0},
        {"0.5,0", 0.5f, 0.8f, 510, "0.500,0.000;0.500,0.800", 1},
        // On a node: the left button drags it, another deletes it, down to none.
        {"0,0;0.5,0.5;1,0", 0.505f, 0.505f, 510, "0.000,0.000;0.500,0.500;1.000,0.000", 1},
        {"0,0;0.5,0.5;1,0", 0.5f, 0.5f, 511, "0.000,0.000;1.000,0.000", -1},
        {"0,0;1,0", 1.0f, 0.0f, 511, "0.000,0.000", -1},
        {"0,0;0.5,0.5;1,0", 0.7f, 0.7f, 511, "0.000,0.000;0.500,0.500;1.000,0.000", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.curve) + " @" + std::to_string(c.t) + "," + std::to_string(c.v));
        ASSERT_NO_FATAL_FAILURE(OpenFloat(c.curve));
        float_->OnVisualPress(c.button == 510, area_.XOf(c.t), area_.YOf(c.v));
        EXPECT_EQ(FloatNodes(), c.nodes);
        EXPECT_EQ(float_->dragged_node, c.dragged);
        Close(float_.get());
    }
}

TEST_F(CurveEditorsTest, FloatPointerEventsReachTheGraphOnlyNearIt) {
    ASSERT_NO_FATAL_FAILURE(OpenFloat("0,0;1,1"));
    // Far outside the graph nothing happens; within 10 units of its edge a press counts.
    Event(float_.get(), DR_EVENT_POINTER_DOWN, 510, area_.left - 30.0f, area_.YOf(0.5f));
    EXPECT_EQ(float_->nodes.Count(), 2);
    Event(float_.get(), DR_EVENT_POINTER_DOWN, 510, area_.XOf(0.5f), area_.top - 8.0f);
    ASSERT_EQ(float_->nodes.Count(), 3);
    EXPECT_NEAR(float_->nodes[1].t, 0.5f, 0.005f);
    EXPECT_EQ(float_->nodes[1].v, 1.0f);
    EXPECT_EQ(float_->dragged_node, 1);
    Event(float_.get(), DR_EVENT_POINTER_MOVE, 0, area_.XOf(0.25f), area_.YOf(0.25f));
    Event(float_.get(), DR_EVENT_POINTER_UP, 510, area_.XOf(0.25f), area_.YOf(0.25f));
    EXPECT_EQ(float_->dragged_node, -1);
    Event(float_.get(), DR_EVENT_POINTER_MOVE, 0, area_.XOf(0.75f), area_.YOf(0.75f));
    EXPECT_NEAR(float_->nodes[1].t, 0.25f, 0.01f);
    EXPECT_NEAR(float_->nodes[1].v, 0.25f, 0.01f);
    // The right button deletes.
    Event(float_.get(), DR_EVENT_POINTER_DOWN, 511, area_.XOf(0.25f), area_.YOf(0.25f));
    EXPECT_EQ(float_->nodes.Count(), 2);
}

TEST_F(CurveEditorsTest, DraggingKeepsTheOrderClampsAndSnapsWithShift) {
    const struct {
        int node;
        float t, v;
        bool shift;
        float want_t, want_v;
    } cases[] = {
        {2, 0.1f, 0.5f, false, 0.201f, 0.5f}, {2, 0.45f, 0.5f, false, 0.399f, 0.5f},
        {2, 0.3f, 0.62f, false, 0.3f, 0.62f}, {2, 0.3f, 1.4f, false, 0.3f, 1.0f},
        {2, 0.33f, 0.76f, true, 0.3f, 0.8f},  {2, 0.36f, 0.34f, true, 0.399f, 0.3f},
        {0, -0.5f, -0.2f, false, 0.0f, 0.0f}, {4, 1.6f, 0.5f, false, 1.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.node) + " to " + std::to_string(c.t) + "," + std::to_string(c.v));
        ASSERT_NO_FATAL_FAILURE(OpenFloat("0,0;0.2,0.5;0.3,0.5;0.4,0.5;1,0"));
        float_->dragged_node = c.node;
        g_shift = c.shift;
        float_->DragNode(area_.XOf(c.t), area_.YOf(c.v));
        g_shift = false;
        EXPECT_NEAR(float_->nodes[c.node].t, c.want_t, 1e-4f);
        EXPECT_NEAR(float_->nodes[c.node].v, c.want_v, 1e-4f);
        Close(float_.get());
    }
}

// ---- Float curves: presets.

TEST_F(CurveEditorsTest, FloatPresetsListFilterAndApplyTheLineShown) {
    ASSERT_NO_FATAL_FAILURE(OpenFloat("0,1;1,1"));
    EXPECT_EQ(Lines(float_.get()), (std::vector<std::string>{"ramp", "Bump_2"}));
    ASSERT_EQ(float_->presets.Count(), 2);
    for (int i = 0; i < 2; i++) {
        ASSERT_NE(float_->presets[i]->preview, nullptr);
        EXPECT_EQ(float_->presets[i]->preview->width, editor_curves::kThumbnailWidth);
        EXPECT_EQ(float_->presets[i]->preview->height, editor_curves::kThumbnailHeight);
    }
    // Keys the screen does not take move through the list, which applies the line reached.
    const int kKeyDown = 40;
    Event(float_.get(), DR_EVENT_KEY_DOWN, kKeyDown);
    EXPECT_EQ(float_->GetComp<UICompListbox>("Values")->GetSelectedIndex(), 0);
    EXPECT_EQ(FloatNodes(), "0.000,0.000;1.000,1.000");
    EXPECT_EQ(float_->scale, 2.0f);
    const struct {
        const char* typed;
        const char* kept;
        std::vector<std::string> lines;
    } filters[] = {
        {"amp", "amp", {"ramp"}},
        {"Amp", "Amp", {}},
        {" B u", "Bu", {"Bump_2"}},
        {"", "", {"ramp", "Bump_2"}},
    };
    for (const auto& f : filters) {
        SetText(float_.get(), "Filter", f.typed);
        float_->OnUpdate(0.016f);
        EXPECT_EQ(float_->GetComp<UICompEditbox>("Filter")->text.c_str(), std::string(f.kept));
        EXPECT_EQ(Lines(float_.get()), f.lines) << f.typed;
    }
    // The line shown is the one applied, with the scale from its values.
    SetText(float_.get(), "Filter", "_");
    float_->OnUpdate(0.016f);
    float_->GetComp<UICompListbox>("Values")->ClearSelection();
    ChooseLine(float_.get(), 0);
    EXPECT_EQ(FloatNodes(), "0.000,0.000;0.500,0.750;1.000,0.000");
    SetText(float_.get(), "Filter", "");
    float_->OnUpdate(0.016f);
    ChooseLine(float_.get(), 1);
    ChooseLine(float_.get(), 0);
    EXPECT_EQ(float_->scale, 2.0f);
    EXPECT_EQ(FloatNodes(), "0.000,0.000;1.000,1.000");
    receiver_.messages.clear();
    float_->OnDoubleClick(float_->GetComp("Values"));
    EXPECT_EQ(receiver_.messages, std::vector<std::string>{"alpha_curve=0,0;1,2"});
    // Leaving releases every thumbnail.
    const dr_bitmap_t* previews[2] = {float_->presets[0]->preview, float_->presets[1]->preview};
    Close(float_.get());
    EXPECT_EQ(float_->presets.Count(), 0);
    for (const dr_bitmap_t* preview : previews) EXPECT_EQ(std::count(g_released.begin(), g_released.end(), preview), 1);
}

TEST_F(CurveEditorsTest, FloatSaveRefusesBadNamesTakenNamesInvalidAndDuplicateCurves) {
    const struct {
        const char* name;
        const char* curve;
        const char* popup;
    } cases[] = {
        {"", "0,0;1,1", "Invalid name|only use letters, numbers and underscores."},
        {"fire 2", "0,0;1,1", "Invalid name|only use letters, numbers and underscores."},
        {"f-x", "0,0;1,1", "Invalid name|only use letters, numbers and underscores."},
        {"ramp", "0,0;1,1", "Invalid name|Name already in use."},
        {"new_1", "0,0", "Invalid curve|Must have at least 2 nodes."},
        {"new_1", "0,0;0.9,1", "Invalid curve|Must start from t=0 and end at t=1."},
        {"new_1", "0,0;1,2", "Duplicate curve|Identical curve preset already exists with name: ramp"},
        {"new_1", "0,0;0.5,0.75;1,0", "Duplicate curve|Identical curve preset already exists with name: Bump_2"},
    };
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(editor_curves::kPresetFile);
    ASSERT_NE(database, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.curve);
        ASSERT_NO_FATAL_FAILURE(OpenFloat(c.curve));
        SetText(float_.get(), "name", c.name);
        Click(float_.get(), "save");
        EXPECT_EQ(TakePopups(), std::vector<std::string>{c.popup});
        EXPECT_EQ(database->GetNodeCount("curves"), 2);
        EXPECT_EQ(Lines(float_.get()).size(), 2u);
        Close(float_.get());
    }
}

TEST_F(CurveEditorsTest, FloatSaveThatCannotWriteLeavesDatabaseAndListAsTheyWere) {
    // The in-memory files cannot be replaced where the search paths lead: the save fails.
    ASSERT_NO_FATAL_FAILURE(OpenFloat("0,0;0.5,1;1,0"));
    SetText(float_.get(), "name", "peak");
    test_support::ClearMessages();
    Click(float_.get(), "save");
    bool reported = false;
    for (const auto& m : test_support::Messages())
        reported = reported || (m.kind == test_support::MessageKind::kPopup &&
                                m.text.find("Unable to open file") != std::string::npos);
    EXPECT_TRUE(reported);
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(editor_curves::kPresetFile);
    EXPECT_EQ(database->FindNode("curves", "peak"), nullptr);
    EXPECT_EQ(database->GetNodeCount("curves"), 2);
    EXPECT_EQ(database->GetNodeCount("color_curves"), 2);
    EXPECT_EQ(Lines(float_.get()), (std::vector<std::string>{"ramp", "Bump_2"}));
}

// ---- Colour curves.

TEST_F(CurveEditorsTest, ColorCurveTextReadAndWrittenWithTwoDigits) {
    const struct {
        const char* text;
        const char* nodes;
        const char* sent;
        const char* popup;
    } cases[] = {
        {"0,1,0,0;1,0,0,1", "0.000:1.000,0.000,0.000;1.000:0.000,0.000,1.000", "0,1,0,0;1,0,0,1", ""},
        {"0,0.333,0.125,1;1,0,0,0", "0.000:0.333,0.125,1.000;1.000:0.000,0.000,0.000", "0,0.33,0.12,1;1,0,0,0", ""},
        {"0,1,1,1;1,0,0,0;", "0.000:1.000,1.000,1.000;1.000:0.000,0.000,0.000;0.000:0.000,0.000,0.000", "",
         "Invalid curve|Must start from t=0 and end at t=1."},
        {"0,1,1,1", "0.000:1.000,1.000,1.000", "", "Invalid curve|Must have at least 2 nodes."},
        {"0,1;0.9,nan,1", "0.000:1.000,0.000,0.000;0.900:0.000,1.000,0.000", "",
         "Invalid curve|Must start from t=0 and end at t=1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_NO_FATAL_FAILURE(OpenColor(c.text));
        EXPECT_EQ(ColorNodes(), c.nodes);
        for (int i = 0; i < color_->current.nodes.Count(); i++) {
            const ColorCurveNode& n = color_->current.nodes[i];
            EXPECT_EQ(0, memcmp(n.color, n.reference, sizeof n.color)) << "the reference is the colour";
            EXPECT_EQ(n.color[3], 1.0f);
        }
        receiver_.messages.clear();
        Click(color_.get(), "Select");
        const std::vector<std::string> popups = TakePopups();
        if (*c.sent) {
            EXPECT_EQ(receiver_.messages, std::vector<std::string>{std::string("color_curve=") + c.sent});
            EXPECT_TRUE(color_->leaving);
        } else {
            EXPECT_TRUE(receiver_.messages.empty());
            EXPECT_EQ(popups, std::vector<std::string>{c.popup});
            EXPECT_FALSE(color_->leaving);
        }
        Close(color_.get());
    }
}

TEST_F(CurveEditorsTest, ColorPressInsertsGreyNodesOutsideTheGapsAndDeletes) {
    const struct {
        float t, v;
        int button;
        int count;
        int grabbed;
    } cases[] = {
        {0.51f, 0.9f, 510, 3, -1}, {0.6f, 0.4f, 510, 4, 2},  {0.5f, 1.0f, 510, 3, 1},
        {0.5f, 1.0f, 511, 2, -1},  {0.7f, 0.7f, 511, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.t) + "," + std::to_string(c.v) + " " + std::to_string(c.button));
        ASSERT_NO_FATAL_FAILURE(OpenColor("0,1,0,0;0.5,0,1,0;1,0,0,1"));
        Event(color_.get(), DR_EVENT_POINTER_DOWN, c.button, area_.XOf(c.t), area_.YOf(c.v));
        EXPECT_EQ(color_->current.nodes.Count(), c.count);
        EXPECT_EQ(color_->grabbed_node, c.grabbed);
        if (c.grabbed == 2) {
            const ColorCurveNode& n = color_->current.nodes[2];
            EXPECT_NEAR(n.t, 0.6f, 0.005f);
            EXPECT_NEAR(n.color[0], 0.4f, 0.005f);
            EXPECT_EQ(n.color[0], n.color[2]);
            EXPECT_EQ(0, memcmp(n.color, n.reference, sizeof n.color));
        }
        Close(color_.get());
    }
}

TEST_F(CurveEditorsTest, ColorDragScalesTheReferenceAndABlackOneGivesGrey) {
    const struct {
        const char* curve;
        float t, v;
        bool shift;
        float want_t;
        float want[3];
    } cases[] = {
        {"0,0,0,0;0.3,1,0.5,0;1,0,0,0", 0.35f, 0.4f, false, 0.35f, {0.4f, 0.2f, 0.0f}},
        {"0,0,0,0;0.3,1,0.5,0;1,0,0,0", 0.36f, 0.76f, true, 0.4f, {0.8f, 0.4f, 0.0f}},
        {"0,0,0,0;0.3,0.5,0.25,0;1,0,0,0", 0.3f, 1.0f, false, 0.3f, {1.0f, 0.5f, 0.0f}},
        {"0,0,0,0;0.3,1,1,1;1,0,0,0", -0.2f, 0.5f, false, 0.001f, {0.5f, 0.5f, 0.5f}},
        // A black reference has nothing to scale: grey of the brightness, never NaN.
        {"0,0,0,0;0.3,0,0,0;1,0,0,0", 0.5f, 0.6f, false, 0.5f, {0.6f, 0.6f, 0.6f}},
        {"0,0,0,0;0.3,0,0,0;1,0,0,0", 0.5f, 0.0f, false, 0.5f, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        ASSERT_NO_FATAL_FAILURE(OpenColor(c.curve));
        color_->grabbed_node = 1;
        g_shift = c.shift;
        color_->DragNode(area_.XOf(c.t), area_.YOf(c.v));
        g_shift = false;
        const ColorCurveNode& n = color_->current.nodes[1];
        EXPECT_NEAR(n.t, c.want_t, 1e-4f);
        for (int k = 0; k < 3; k++) {
            EXPECT_FALSE(std::isnan(n.color[k]));
            EXPECT_NEAR(n.color[k], c.want[k], 1e-4f) << k;
        }
        Close(color_.get());
    }
}

TEST_F(CurveEditorsTest, ColorSecondPressWithin400msOpensThePickerAndItsAnswerRecolours) {
    const struct {
        uint32_t gap_ms;
        bool picker;
    } cases[] = {{0, true}, {399, true}, {400, false}, {2000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap_ms);
        ScreenColorPicker::Close();
        ASSERT_NO_FATAL_FAILURE(OpenColor("0,0,0,0;0.5,1,0.5,0;1,0,0,0"));
        const float x = area_.XOf(0.5f), y = area_.YOf(1.0f);
        Event(color_.get(), DR_EVENT_POINTER_DOWN, 510, x, y);
        Event(color_.get(), DR_EVENT_POINTER_UP, 510, x, y);
        g_now += c.gap_ms;
        Event(color_.get(), DR_EVENT_POINTER_DOWN, 510, x, y);
        const ScreenColorPickerRequest& request = ScreenColorPicker::GetRequest();
        EXPECT_EQ(request.shown, c.picker);
        EXPECT_EQ(color_->grabbed_node, c.picker ? -1 : 1);
        if (c.picker) {
            EXPECT_EQ(std::string(request.title.c_str()), "Pick Color");
            EXPECT_EQ(std::string(request.reply_key.c_str()), "color");
            EXPECT_EQ(request.initial_color[1], 0.5f);
            EXPECT_EQ(request.edited_color, color_->current.nodes[1].color) << "edited in place";
            EXPECT_EQ(color_->color_picked_node, 1);
            Screens().SendScreenMessage(color_.get(), "color", "0.20,0.40,0.80,1.00");
            EXPECT_EQ(ColorNodes(), "0.000:0.000,0.000,0.000;0.500:0.200,0.400,0.800;1.000:0.000,0.000,0.000");
            // The answer is the new reference: dragging scales it.
            color_->grabbed_node = 1;
            color_->DragNode(x, area_.YOf(0.4f));
            EXPECT_NEAR(color_->current.nodes[1].color[0], 0.1f, 1e-3f);
            EXPECT_NEAR(color_->current.nodes[1].color[2], 0.4f, 1e-3f);
            // Missing parts read 1.
            Screens().SendScreenMessage(color_.get(), "color", "0.5");
            EXPECT_EQ(ColorNodes(), "0.000:0.000,0.000,0.000;0.500:0.500,1.000,1.000;1.000:0.000,0.000,0.000");
        }
        Close(color_.get());
    }
}

TEST_F(CurveEditorsTest, ColorPresetsFilterChooseAndSaveRefusals) {
    ASSERT_NO_FATAL_FAILURE(OpenColor("0,1,1,1;1,1,1,1"));
    EXPECT_EQ(Lines(color_.get()), (std::vector<std::string>{"fade", "Fire"}));
    SetText(color_.get(), "Filter", "F i");
    color_->OnUpdate(0.016f);
    EXPECT_EQ(Lines(color_.get()), (std::vector<std::string>{"Fire"}));
    ChooseLine(color_.get(), 0);
    EXPECT_EQ(std::string(color_->current.name.c_str()), "Fire");
    EXPECT_EQ(ColorNodes(), "0.000:1.000,0.500,0.000;0.500:0.500,0.250,0.000;1.000:0.000,0.000,0.000");
    const struct {
        const char* name;
        const char* curve;
        const char* popup;
    } cases[] = {
        {"fire 2", "0,1,1,1;1,0,0,0", "Invalid name|only use letters, numbers and underscores."},
        {"Fire", "0,1,1,1;1,0,0,0", "Invalid name|Name already in use."},
        {"one", "0,1,1,1", "Invalid curve|Must have at least 2 nodes."},
        {"one", "0,1,1,1;0.5,0,0,0;0.9,0,0,0", "Invalid curve|Must start from t=0 and end at t=1."},
        {"one", "0,1,1,1;1,0,0,0", "Duplicate curve|Identical curve preset already exists with name: fade"},
        {"one", "0,1,1,1.0000001;1,0,0,0", "Duplicate curve|Identical curve preset already exists with name: fade"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.curve);
        Close(color_.get());
        ASSERT_NO_FATAL_FAILURE(OpenColor(c.curve));
        SetText(color_.get(), "name", c.name);
        Click(color_.get(), "save");
        EXPECT_EQ(TakePopups(), std::vector<std::string>{c.popup});
        EXPECT_EQ(DataManager::GetProgramInstance().GetNodeCount(editor_curves::kPresetFile, "color_curves"), 2);
    }
}

// ---- The filled disc.

TEST(DrawFilledCircleTest, FillsAFanOfSegmentsByTheRadius) {
    ui_test::UIServices services;
    services.Start();
    services.graphics->DR_Graphics_DrawBitmapQuad = FakeDrawQuad;
    const struct {
        float radius;
        size_t segments;
        float colour[4];
        uint32_t argb;
    } cases[] = {
        {4.0f, 9, {1.0f, 0.5647059f, 0.0f, 1.0f}, 0xffff9000u},
        {20.0f, 13, {0.0f, 0.0f, 0.0f, 0.5f}, 0x7f000000u},
        {24.9f, 13, {0.2f, 0.4f, 0.6f, 1.0f}, 0xff336699u},
        {0.0f, 9, {1.0f, 1.0f, 1.0f, 0.0f}, 0x00ffffffu},
    };
    const float depth = dr->graphics->DR_Graphics_GetDepthDefault();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        g_quads.clear();
        DrawFilledCircle(c.colour, 100.0f, 50.0f, c.radius);
        ASSERT_EQ(g_quads.size(), c.segments);
        const float step = 2.0f * 3.14159265f / static_cast<float>(c.segments);
        for (size_t i = 0; i < g_quads.size(); i++) {
            const std::vector<dr_batch_vertex_t>& q = g_quads[i];
            // Centre, the points at angles i and i + 1, centre.
            const float px[4] = {100.0f, 100.0f + c.radius * std::cos(step * i),
                                 100.0f + c.radius * std::cos(step * (i + 1)), 100.0f};
            const float py[4] = {50.0f, 50.0f + c.radius * std::sin(step * i),
                                 50.0f + c.radius * std::sin(step * (i + 1)), 50.0f};
            for (int k = 0; k < 4; k++) {
                EXPECT_NEAR(q[k].x, px[k], 1e-3f);
                EXPECT_NEAR(q[k].y, py[k], 1e-3f);
                EXPECT_EQ(q[k].z, depth);
                EXPECT_EQ(q[k].color, c.argb);
                EXPECT_EQ(q[k].u, 0.5f);
                EXPECT_EQ(q[k].v, 0.5f);
            }
        }
    }
    services.Stop();
}

}  // namespace curve_editors_test
