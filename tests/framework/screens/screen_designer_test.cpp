// The UI designer driven through the screen manager's event entry in developer mode: edit
// mode, selection, drags, the picker and properties panel, save, undo and redo, dropped files,
// clone and delete, and the undo stack itself.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/designer_tool_screens.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/ui_comp_screen_quad.h"
#include "framework/screens/ui_undo_stack.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recorded_messages.h"

namespace screen_designer_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG
    "<root><array id=\"COMPONENTS\"><node name=\"DefaultTextbox\" type=\"TEXTBOX\" /></array></root>";
const char* const kUIPath = "res://ui/designer.xml";

// Three rectangles across the virtual screen, the last a child of the first.
std::string ThreeRectangles() {
    return PROLOG
        "<root><array id=\"COMPONENTS\">"
        "<node name=\"a\" type=\"RECTANGLE\" position.x=\"0.25\" position.y=\"0.25\" rectangle.width=\"100\" "
        "rectangle.height=\"60\" />"
        "<node name=\"b\" type=\"RECTANGLE\" position.x=\"0.5\" position.y=\"0.5\" rectangle.width=\"100\" "
        "rectangle.height=\"60\" />"
        "<node name=\"c\" type=\"RECTANGLE\" position.x=\"0.75\" position.y=\"0.75\" rectangle.width=\"100\" "
        "rectangle.height=\"60\" />"
        "</array></root>";
}

std::map<int, int> g_keys;
int KeyState(int key) { return g_keys.count(key) ? g_keys[key] : 0; }
bool DeveloperOn() { return true; }

// The platform prompt: answers by command, null (no prompt) for every other one.
std::map<std::string, std::string> g_answers;
std::vector<std::string> g_calls;
const char* FakeCall(const char* command, const char* parameter) {
    g_calls.push_back(std::string(command) + "|" + (parameter ? parameter : "(null)"));
    auto found = g_answers.find(command);
    return found == g_answers.end() ? nullptr : found->second.c_str();
}

// Bitmaps by name without a renderer: one handle per name, never released.
struct FakeHandle {
    std::string name;
    dr_bitmap_t bitmap{};
};
std::map<std::string, std::unique_ptr<FakeHandle>> g_bitmaps;
std::vector<std::string> g_loaded;
dr_bitmap_t* FakeBitmap(const char* name) {
    std::unique_ptr<FakeHandle>& slot = g_bitmaps[name ? name : ""];
    if (!slot) {
        slot.reset(new FakeHandle);
        slot->name = name ? name : "";
        slot->bitmap.name = &slot->name[0];
    }
    return &slot->bitmap;
}
dr_bitmap_t* FakeLoadBitmap(const char* name, int) {
    g_loaded.push_back(name ? name : "");
    return FakeBitmap(name);
}
void FakeReleaseBitmap(dr_bitmap_t*) {}
// The screen is the render target: 800 x 600.
void FakeRenderTargetSize(int* width, int* height) {
    if (width) *width = 800;
    if (height) *height = 600;
}

class DesignerScreen : public Screen {
public:
    explicit DesignerScreen(const char* screen_name) { SetName(screen_name); }
    bool OnLoad() override { return LoadUIFromFile(kUIPath); }
};

std::vector<std::string> Popups() {
    std::vector<std::string> lines;
    for (const auto& m : test_support::Messages(test_support::MessageKind::kPopup)) lines.push_back(m.text);
    return lines;
}

class ScreenDesignerTest : public testing::Test {
public:
    void SetUp() override {
        g_keys.clear();
        g_answers.clear();
        g_calls.clear();
        g_loaded.clear();
        // No program: the window is the virtual screen.
        saved_program_ = DRI_Program;
        DRI_Program = nullptr;
        services_.Start(DeveloperOn);
        services_.engine->Set(&dr_api_t::DR_GetKeyStatei, KeyState).Set(&dr_api_t::DR_Call, FakeCall);
        services_.graphics->DR_Graphics_LoadBitmap = FakeLoadBitmap;
        services_.graphics->DR_Graphics_GetBitmap = FakeBitmap;
        services_.graphics->DR_Graphics_ReleaseBitmap = FakeReleaseBitmap;
        services_.graphics->DR_Graphics_GetRenderTargetSize = FakeRenderTargetSize;
        ui_test::UIServices::Files()[kUIPath] = ThreeRectangles();
        services_.StartScreenManager(kTemplates);

        ScreenManager& sm = manager();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        sm.edit_mode = sm.resize_mode = sm.draw_everything = false;
        sm.designer_selected = sm.designer_isolated = sm.designer_highlighted = nullptr;
        sm.last_pressed_comp = nullptr;
        sm.undo_stack.Clear();
        sm.designer_tool_screens.Clear();
        sm.ui_scale = 1.0f;
        sm.ui_scale_modifier = 0.0f;
        sm.centring = true;
        sm.SetVirtualScreenSize(800, 600);
        sm.overlay_stack.Clear();
        sm.screen_stack.Clear();
        const dr_matrix4_t projection = DRI_DefaultProjection(800.0f, 600.0f, 12.5f, sm.GetDefaultDepth(), 480.0f);
        sm.CaptureUIProjectionFrom(projection.m, 800, 600);
        // The frames and handles project through the renderer's projection.
        services_.graphics->DR_Graphics_PushProjectionTransform(&projection);

        screen_ = std::make_unique<DesignerScreen>("DesignerScreen");
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        sm.PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
        sm.UpdateScreen(screen_.get(), 0.0f);
        for (int i = 0; i < set()->GetComponentCount(); i++) Relayout(set()->GetComponent(i));
        test_support::ClearMessages();
    }

    void TearDown() override {
        ScreenManager& sm = manager();
        while (sm.designer_tool_screens.Count() > 0) sm.LeaveToolScreen(sm.designer_tool_screens[0]);
        sm.edit_mode = sm.resize_mode = false;
        sm.undo_stack.Clear();
        sm.PopAllScreens(false);
        sm.screen_stack.Clear();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        sm.designer_selected = sm.designer_isolated = sm.designer_highlighted = nullptr;
        sm.last_pressed_comp = nullptr;
        screen_.reset();
        ModelManager::FreeAll();  // models named by dropped files
        services_.Stop();
        DRI_Program = saved_program_;
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }
    UISet* set() const { return screen_->ui_set; }
    UIComp* comp(const char* name) const { return screen_->GetComp(name); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < set()->GetComponentCount(); i++) names.push_back(set()->GetComponent(i)->name.c_str());
        return names;
    }

    static int Send(dr_event_t* event) { return manager().HandleEvent(event); }
    static void Key(int key, std::vector<int> held = {}) {
        for (int k : held) g_keys[k] = 1;
        dr_event_t event = {};
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        Send(&event);
        event.key.type = DR_EVENT_KEY_UP;
        Send(&event);
        for (int k : held) g_keys[k] = 0;
    }
    static void Pointer(int32_t type, float x, float y, int16_t button = 510) {
        dr_event_t event = {};
        event.pointer.type = type;
        event.pointer.x = static_cast<int32_t>(x);
        event.pointer.y = static_cast<int32_t>(y);
        event.pointer.button_key = button;
        Send(&event);
    }
    // Press at (x0, y0), move to (x1, y1) and release there, with modifiers held throughout.
    static void Drag(float x0, float y0, float x1, float y1, std::vector<int> held = {}) {
        for (int k : held) g_keys[k] = 1;
        Pointer(DR_EVENT_POINTER_MOVE, x0, y0);
        Pointer(DR_EVENT_POINTER_DOWN, x0, y0);
        Pointer(DR_EVENT_POINTER_MOVE, x1, y1);
        Pointer(DR_EVENT_POINTER_UP, x1, y1);
        for (int k : held) g_keys[k] = 0;
    }
    static void Click(float x, float y, int16_t button = 510) {
        Pointer(DR_EVENT_POINTER_MOVE, x, y);
        Pointer(DR_EVENT_POINTER_DOWN, x, y, button);
        Pointer(DR_EVENT_POINTER_UP, x, y, button);
    }
    // The middle of a component's frame on the window.
    static void Centre(const UIComp* c, float* x, float* y) {
        UICompScreenQuad quad;
        quad.FromComponent(c);
        *x = (quad.corners[0][0] + quad.corners[2][0]) / 2.0f;
        *y = (quad.corners[0][1] + quad.corners[2][1]) / 2.0f;
    }
    // Lays a component out again after a test changed its placement directly.
    static void Relayout(UIComp* c) {
        c->relayout = true;
        c->UpdateScale();
        c->UpdatePlacement();
        c->UpdateLayout();
        c->UpdateTransform();
    }
    static void Corner(const UIComp* c, int index, float* x, float* y) {
        UICompScreenQuad quad;
        quad.FromComponent(c);
        *x = quad.corners[index][0];
        *y = quad.corners[index][1];
    }
    void EnterEditMode() {
        Key('E', {17});
        ASSERT_TRUE(manager().edit_mode);
    }

    ui_test::UIServices services_;
    std::unique_ptr<DesignerScreen> screen_;
    dr_program_t* saved_program_ = nullptr;
};

// ---- Edit mode ----

TEST_F(ScreenDesignerTest, CtrlETogglesEditModeAndTheDrawEverythingSwitchStays) {
    ScreenManager& sm = manager();
    sm.virtual_width = 640;  // the window (800 x 600 without a program) differs
    Key('T', {17});
    EXPECT_FALSE(sm.draw_everything) << "Ctrl+T before any switch does nothing";
    Key('E', {17});
    EXPECT_TRUE(sm.edit_mode);
    EXPECT_TRUE(sm.draw_everything);
    Key('E', {17});
    EXPECT_FALSE(sm.edit_mode);
    EXPECT_TRUE(sm.draw_everything);
    Key('E', {17, 16});  // Ctrl+Shift+E is still Ctrl+E
    EXPECT_TRUE(sm.edit_mode);
    sm.SetVirtualScreenSize(800, 600);
}

TEST_F(ScreenDesignerTest, APressSelectsAndCtrlDragMovesTheSelectionFromAnywhere) {
    EnterEditMode();
    float bx, by, ax, ay;
    Centre(comp("b"), &bx, &by);
    Centre(comp("a"), &ax, &ay);
    Click(bx, by);
    EXPECT_EQ(manager().designer_selected, comp("b"));

    // A Ctrl press on "a" moves the selected "b" by the pointer's movement.
    Drag(ax, ay, ax + 80.0f, ay + 60.0f, {17});
    EXPECT_EQ(manager().designer_selected, comp("b"));
    EXPECT_NEAR(comp("b")->position_x, 0.5f + 80.0f / 800.0f, 1e-4f);
    EXPECT_NEAR(comp("b")->position_y, 0.5f + 60.0f / 600.0f, 1e-4f);
    EXPECT_FLOAT_EQ(comp("a")->position_x, 0.25f);

    // With Shift the position is cut to hundredths.
    Centre(comp("b"), &bx, &by);
    Drag(bx, by, bx + 13.0f, by + 7.0f, {17, 16});
    const float x = comp("b")->position_x, y = comp("b")->position_y;
    EXPECT_NEAR(x * 100.0f, roundf(x * 100.0f), 1e-3f);
    EXPECT_NEAR(y * 100.0f, roundf(y * 100.0f), 1e-3f);
    EXPECT_NEAR(x, 0.61f, 1e-4f);  // 0.6 + 13/800 = 0.61625
    EXPECT_NEAR(y, 0.61f, 1e-4f);  // 0.6 + 7/600 = 0.61167

    // An Alt press elsewhere keeps the selection; a plain press on another selects it.
    g_keys[18] = 1;
    Click(ax, ay);
    g_keys[18] = 0;
    EXPECT_EQ(manager().designer_selected, comp("b"));
    Click(ax, ay);
    EXPECT_EQ(manager().designer_selected, comp("a"));
}

TEST_F(ScreenDesignerTest, CornersScaleAndRotateEdgesResizeAndEscapeRestores) {
    EnterEditMode();
    UIComp* b = comp("b");
    float cx, cy;
    Centre(b, &cx, &cy);
    Click(cx, cy);
    ASSERT_EQ(manager().designer_selected, b);
    // Scale and rotation are measured from the component's position.
    b->GetScreenPosition(&cx, &cy);

    // A corner dragged to twice its distance from the position doubles the scale.
    float kx, ky;
    Corner(b, 2, &kx, &ky);
    Drag(kx, ky, cx + 2.0f * (kx - cx), cy + 2.0f * (ky - cy));
    EXPECT_NEAR(b->scale, 2.0f, 0.02f);
    b->scale = 1.0f;
    Relayout(b);

    // Alt on a corner rotates; Shift held while dragging rounds to 45 degrees.
    Corner(b, 2, &kx, &ky);
    g_keys[18] = 1;
    Pointer(DR_EVENT_POINTER_DOWN, kx, ky);
    g_keys[16] = 1;
    Pointer(DR_EVENT_POINTER_MOVE, cx - (ky - cy) + 3.0f, cy + (kx - cx));
    Pointer(DR_EVENT_POINTER_UP, cx - (ky - cy) + 3.0f, cy + (kx - cx));
    g_keys[18] = g_keys[16] = 0;
    const float quarter = 3.14159265f / 4.0f;
    EXPECT_NEAR(b->angle_z / quarter, roundf(b->angle_z / quarter), 1e-4f);
    EXPECT_NE(b->angle_z, 0.0f);
    b->angle_z = 0.0f;
    Relayout(b);

    // The middle of the right edge resizes the width; Shift cuts to tens.
    float rx, ry, r2x, r2y;
    Corner(b, 1, &rx, &ry);
    Corner(b, 2, &r2x, &r2y);
    const float width_before = b->width_before_scaling;
    Drag(rx, (ry + r2y) / 2.0f, rx + 27.0f, (ry + r2y) / 2.0f, {16});
    EXPECT_GT(b->width_before_scaling, width_before);
    EXPECT_FLOAT_EQ(fmodf(b->width_before_scaling, 10.0f), 0.0f);

    // Esc held during a drag puts everything back.
    const float x_before = b->position_x;
    Centre(b, &cx, &cy);
    g_keys[17] = 1;
    Pointer(DR_EVENT_POINTER_DOWN, cx, cy);
    Pointer(DR_EVENT_POINTER_MOVE, cx + 50.0f, cy);
    EXPECT_NE(b->position_x, x_before);
    g_keys[27] = 1;
    Pointer(DR_EVENT_POINTER_MOVE, cx + 60.0f, cy);
    g_keys[27] = g_keys[17] = 0;
    Pointer(DR_EVENT_POINTER_UP, cx + 60.0f, cy);
    EXPECT_FLOAT_EQ(b->position_x, x_before);
}

TEST_F(ScreenDesignerTest, TabWalksTheSetAndStopsAtItsEnds) {
    EnterEditMode();
    struct Step {
        int key;
        std::vector<int> held;
        const char* selected;
    } steps[] = {
        {9, {}, "b"},    // nothing selected: the first, then the next
        {9, {16}, "a"},  // back
        {9, {16}, "a"},  // nothing before the first
        {9, {}, "b"},   {9, {}, "c"},
        {9, {}, "c"},    // nothing after the last
    };
    for (const Step& step : steps) {
        Key(step.key, step.held);
        ASSERT_NE(manager().designer_selected, nullptr);
        EXPECT_STREQ(manager().designer_selected->name.c_str(), step.selected);
    }
}

TEST_F(ScreenDesignerTest, SSavesExactlyWhatTheWriterWrites) {
    EnterEditMode();
    Key(9);
    Key(39, {16});  // Shift+Right: ten pixels of the parent
    const std::string expected = set()->WriteXml().c_str();
    ui_test::UIServices::Files()[kUIPath] = "stale";
    Key('S');
    EXPECT_EQ(ui_test::UIServices::Files()[kUIPath], expected);
    EXPECT_NE(expected.find("0.5125"), std::string::npos) << expected;
}

TEST_F(ScreenDesignerTest, CtrlZUndoesCtrlShiftZRedoesCtrlAltZDoesNeither) {
    EnterEditMode();
    float bx, by;
    Centre(comp("b"), &bx, &by);
    Click(bx, by);
    Drag(bx, by, bx + 80.0f, by, {17});
    EXPECT_NEAR(comp("b")->position_x, 0.6f, 1e-4f);

    // Ctrl+Alt+Z is no shortcut: the Z command moves the selection one place later.
    Key('Z', {17, 18});
    EXPECT_NEAR(comp("b")->position_x, 0.6f, 1e-4f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c", "b"}));
    Key('Z', {17});
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_NE(manager().designer_selected, nullptr) << "the selection is taken up by the restored component";
    EXPECT_EQ(manager().designer_selected, comp("b"));
    Key('Z', {17});
    ASSERT_NE(comp("b"), nullptr);
    EXPECT_NEAR(comp("b")->position_x, 0.5f, 1e-4f);
    Key('Z', {17, 16});
    EXPECT_NEAR(comp("b")->position_x, 0.6f, 1e-4f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
}

// One undo takes back the last edit only; the components the screen made at run time, which
// its UI file does not hold, stay through undo and redo, and so does the selection.
TEST_F(ScreenDesignerTest, UndoTakesBackTheLastEditAndKeepsRunTimeComponentsAndTheSelection) {
    UIComp* row = manager().CreateComponent(UICOMP_RECTANGLE, 50.0f, 50.0f, screen_.get());
    ASSERT_NE(row, nullptr);
    row->name = "row";
    row->UpdateNameHash();
    row->save_to_ui_xml = false;
    EnterEditMode();
    float ax, ay, bx, by;
    Centre(comp("a"), &ax, &ay);
    Centre(comp("b"), &bx, &by);
    Click(bx, by);
    Drag(bx, by, bx + 80.0f, by, {17});  // b moved
    Click(ax, ay);
    Drag(ax, ay, ax, ay + 60.0f, {17});  // then a moved
    const float a_moved = comp("a")->position_y;
    ASSERT_GT(a_moved, 0.3f);

    Key('Z', {17});
    EXPECT_NEAR(comp("a")->position_y, 0.25f, 1e-4f) << "the last edit is undone";
    EXPECT_NEAR(comp("b")->position_x, 0.6f, 1e-4f) << "the edit before it stays";
    EXPECT_EQ(manager().designer_selected, comp("a"));
    ASSERT_NE(comp("row"), nullptr) << "an undo keeps what the edit did not touch";
    EXPECT_EQ(comp("row"), row);
    Key('Z', {17, 16});
    EXPECT_NEAR(comp("a")->position_y, a_moved, 1e-4f);
    EXPECT_EQ(comp("row"), row);
    EXPECT_EQ(manager().designer_selected, comp("a"));
}

TEST_F(ScreenDesignerTest, TheIsolatedWarpGridTakesNoCommandsUntilReleased) {
    EnterEditMode();
    UIComp* b = comp("b");
    manager().designer_selected = b;
    Key('W');
    EXPECT_EQ(manager().designer_isolated, nullptr) << "a rectangle is not isolated";
    UIComp* grid = manager().CreateComponent(UICOMP_WARPGRID, 400.0f, 300.0f, screen_.get());
    ASSERT_NE(grid, nullptr);
    manager().designer_selected = grid;
    Key('W');
    EXPECT_EQ(manager().designer_isolated, grid);
    const float x = grid->position_x;
    Key(39);
    Key('C');
    EXPECT_FLOAT_EQ(grid->position_x, x);
    EXPECT_EQ(set()->GetComponentCount(), 4);
    Key(27);
    EXPECT_EQ(manager().designer_isolated, nullptr);
}

TEST_F(ScreenDesignerTest, LReloadsTheFileInPlace) {
    EnterEditMode();
    comp("b")->position_x = 0.9f;
    manager().designer_selected = comp("b");
    ui_test::UIServices::Files()[kUIPath] = ThreeRectangles();
    Key('L');
    ASSERT_NE(comp("b"), nullptr);
    EXPECT_FLOAT_EQ(comp("b")->position_x, 0.5f);
    EXPECT_EQ(manager().designer_selected, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(screen_->entered);
}

// ---- Dropped files ----

TEST_F(ScreenDesignerTest, DroppedFilesBecomeImagesOrAreRefused) {
    EnterEditMode();
    struct Case {
        std::string path;
        const char* bitmap;  // null: refused with the popup
        const char* popup;
    } cases[] = {
        {"/home/dev/project/data/ui/gfx/icon.png", "ui/gfx/icon.png", nullptr},
        {"/home/dev/project/data/ui/gfx/icon.png", "ui/gfx/icon.png", nullptr},
        {"icon.png", nullptr, "Creating dragged and dropped component failed, file path 'icon.png' is invalid."},
        {"data/ui/a.txt", nullptr, "Creating dragged and dropped component failed, file type of 'data/ui/a.txt' is invalid."},
        {"/data/.png", nullptr, "Creating dragged and dropped component failed, file type of '/data/.png' is invalid."},
        {"/x/data/" + std::string(600, 'a') + ".png", nullptr, nullptr},
    };
    std::vector<std::string> created;
    for (const Case& c : cases) {
        test_support::ClearMessages();
        const int before = set()->GetComponentCount();
        char* path = strdup(c.path.c_str());
        dr_event_t event = {};
        event.file_dropped.type = DR_EVENT_FILE_DROPPED;
        event.file_dropped.path = path;
        event.file_dropped.x = 300;
        event.file_dropped.y = 200;
        Send(&event);
        free(path);
        if (c.bitmap) {
            ASSERT_EQ(set()->GetComponentCount(), before + 1) << c.path;
            UIComp* image = set()->GetComponent(before);
            ASSERT_EQ(image->type, UICOMP_IMAGE);
            ASSERT_NE(static_cast<UICompImage*>(image)->bitmap, nullptr);
            EXPECT_STREQ(static_cast<UICompImage*>(image)->bitmap->name, c.bitmap);
            EXPECT_EQ(manager().designer_selected, image);
            EXPECT_NEAR(image->position_x, 300.0f / 800.0f, 1e-4f);
            created.push_back(image->name.c_str());
        } else {
            EXPECT_EQ(set()->GetComponentCount(), before) << c.path;
            ASSERT_EQ(Popups().size(), 1u) << c.path;
            if (c.popup) {
                EXPECT_EQ(Popups()[0], c.popup);
            } else {
                EXPECT_EQ(Popups()[0].find("Creating dragged and dropped component failed, file path '"), 0u);
                EXPECT_LE(Popups()[0].size(), 511u + 80u);
            }
        }
    }
    ASSERT_EQ(created.size(), 2u);
    EXPECT_NE(created[0], created[1]) << "each drop gets a name of its own";
}

TEST_F(ScreenDesignerTest, ADroppedModelFileNamesTheModelComponentsModel) {
    EnterEditMode();
    char path[] = "/home/dev/project/data/models/cube.model";
    dr_event_t event = {};
    event.file_dropped.type = DR_EVENT_FILE_DROPPED;
    event.file_dropped.path = path;
    event.file_dropped.x = 100;
    event.file_dropped.y = 100;
    const int before = set()->GetComponentCount();
    Send(&event);
    ASSERT_EQ(set()->GetComponentCount(), before + 1);
    UIComp* model = set()->GetComponent(before);
    ASSERT_EQ(model->type, UICOMP_MODEL);
    const Array<UICompPropertyEntry>* table = model->GetPropertyTable();
    String named;
    for (int i = 0; table && i < table->Count(); i++) {
        if (strcmp((*table)[i].name, "model.model") == 0) named = (*table)[i].descriptor->GetAsString(model);
    }
    EXPECT_STREQ(named.c_str(), "models/cube.model");
}

// ---- Names, clone and delete ----

TEST_F(ScreenDesignerTest, UniqueNamesCountTheTrailingNumberUp) {
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {{"button_3", "button_4"}, {"title", "title2"}, {"12", "13"}, {"a", "a2"}};
    UIComp* a = comp("a");
    UIComp* b = comp("b");
    UIComp* c = comp("c");
    for (const Case& test : cases) {
        c->name = test.name;
        c->UpdateNameHash();
        EXPECT_STREQ(manager().MakeUniqueComponentName(c).c_str(), test.expected) << test.name;
    }
    // Taken names are skipped: "b" and "b2" give "b3".
    a->name = "b2";
    a->UpdateNameHash();
    EXPECT_STREQ(manager().MakeUniqueComponentName(b).c_str(), "b3");
}

TEST_F(ScreenDesignerTest, CloneWithChildrenAndDeleteSelectTheRightComponent) {
    EnterEditMode();
    UIComp* a = comp("a");
    a->name = "panel_9";
    a->UpdateNameHash();
    manager().ChangeComponentParent(comp("c"), a);
    manager().designer_selected = a;
    Key('C', {16});
    EXPECT_EQ(Names(), (std::vector<std::string>{"panel_9", "panel_10", "b", "c", "c2"}));
    UIComp* clone = comp("panel_10");
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(manager().designer_selected, clone);
    EXPECT_NEAR(clone->position_x, a->position_x + 0.05f, 1e-5f);
    ASSERT_NE(comp("c2"), nullptr);
    EXPECT_EQ(comp("c2")->parent, clone);

    // Deleting the last selects the new last; deleting the only one leaves none.
    manager().designer_selected = comp("c2");
    Key(46);
    EXPECT_EQ(manager().designer_selected, comp("c"));
    Key(46, {16});  // "c" had no children left to take along
    EXPECT_EQ(manager().designer_selected, comp("b"));
    for (int i = 0; i < 10 && set()->GetComponentCount() > 1; i++) Key(46);
    EXPECT_EQ(Names().size(), 1u);
    manager().designer_selected = set()->GetComponent(0);
    Key(46);
    EXPECT_EQ(set()->GetComponentCount(), 0);
    EXPECT_EQ(manager().designer_selected, nullptr);
}

// ---- Picker and properties ----

TEST_F(ScreenDesignerTest, RightClickOnEmptySpaceOpensTheAddPickerAndItsChoiceCreates) {
    EnterEditMode();
    Click(700.0f, 100.0f, 511);
    ASSERT_EQ(manager().designer_tool_screens.Count(), 1);
    ScreenComponentPicker* picker = ScreenComponentPicker::Get();
    EXPECT_EQ(manager().designer_tool_screens[0], picker);
    EXPECT_STREQ(picker->menu.title.c_str(), "Add new component of type:");
    ASSERT_EQ(picker->menu.items.size(), 22u);

    // The picker consumes everything: Ctrl+E does not leave edit mode.
    Key('E', {17});
    EXPECT_TRUE(manager().edit_mode);

    // Up wraps to the last entry; Return chooses; the update applies and closes.
    Key(38);
    EXPECT_EQ(picker->menu.hover, 21);
    for (int i = 0; i < 13; i++) Key(40);  // wraps to 0, then on to "Rectangle" (kind 13)
    EXPECT_STREQ(picker->menu.items[static_cast<size_t>(picker->menu.hover)].text.c_str(), "Rectangle");
    Key(13);
    picker->OnUpdate(0.0f);
    EXPECT_EQ(manager().designer_tool_screens.Count(), 0);
    ASSERT_EQ(set()->GetComponentCount(), 4);
    EXPECT_EQ(set()->GetComponent(3)->type, UICOMP_RECTANGLE);
    EXPECT_NEAR(set()->GetComponent(3)->position_x, 700.0f / 800.0f, 1e-4f);
}

TEST_F(ScreenDesignerTest, TheParentPickerOffersOnlyEarlierComponents) {
    EnterEditMode();
    manager().designer_selected = comp("c");
    Key('P', {17});
    ScreenComponentPicker* picker = ScreenComponentPicker::Get();
    ASSERT_EQ(manager().designer_tool_screens.Count(), 1);
    std::vector<std::string> texts;
    for (const PickerMenu::Item& item : picker->menu.items) texts.push_back(item.text.c_str());
    EXPECT_EQ(texts, (std::vector<std::string>{"<NO PARENT>", "a", "b"}));
    EXPECT_TRUE(picker->menu.items[0].marked);

    // Clicking "b" on the screen makes it the parent.
    float bx, by;
    Centre(comp("b"), &bx, &by);
    Pointer(DR_EVENT_POINTER_DOWN, bx, by);
    picker->OnUpdate(0.0f);
    EXPECT_EQ(comp("c")->parent, comp("b"));
}

TEST_F(ScreenDesignerTest, ThePropertiesPanelEditsByKindAndAMissingPromptChangesNothing) {
    EnterEditMode();
    UIComp* b = comp("b");
    float bx, by;
    Centre(b, &bx, &by);
    Click(bx, by);
    Click(bx, by, 511);
    ScreenComponentProperties* panel = ScreenComponentProperties::Get();
    ASSERT_EQ(manager().designer_tool_screens.Count(), 1);
    ASSERT_EQ(panel->target, b);
    panel->Layout();

    auto row_of = [&](const char* name) {
        for (int i = 0; i < panel->GetShownCount(); i++) {
            const char* property_name = "";
            panel->GetShownProperty(i, &property_name);
            if (strcmp(property_name, name) == 0) return i;
        }
        return -1;
    };
    auto click_row = [&](const char* name, int16_t button) {
        const int row = row_of(name);
        ASSERT_GE(row, 0) << name;
        panel->scroll = 0;
        const float y = panel->y + static_cast<float>((row + 1) * panel->row_height) + 1.0f;
        Pointer(DR_EVENT_POINTER_DOWN, panel->x + 5.0f, y, button);
    };

    // A boolean flips.
    const bool localize = b->localize;
    click_row("localize", 510);
    EXPECT_NE(b->localize, localize);

    // A name through the text prompt; without a prompt nothing changes.
    click_row("name", 510);
    EXPECT_STREQ(b->name.c_str(), "b");
    g_answers["EditValue: name"] = "renamed";
    click_row("name", 511);
    EXPECT_STREQ(b->name.c_str(), "renamed");
    EXPECT_EQ(screen_->GetComp("renamed"), b);

    // Esc closes the panel.
    Key(27);
    EXPECT_EQ(manager().designer_tool_screens.Count(), 0);
}

TEST_F(ScreenDesignerTest, ShownValuesStayOnOneRowAndAreCut) {
    const std::string fifty(50, 'x');
    EXPECT_STREQ(ScreenComponentProperties::ShownValue(fifty.c_str()).c_str(),
                 (std::string(36, 'x') + "|#00ff00|...|#ffffff| ").c_str());
    EXPECT_STREQ(ScreenComponentProperties::ShownValue("a\nb\tc").c_str(), "a\\nb\\tc");
    EXPECT_STREQ(ScreenComponentProperties::ShownValue("").c_str(), "");
}

// ---- The undo stack ----

TEST_F(ScreenDesignerTest, TheUndoStackKeepsThirtyDistinctSnapshotsOfOneScreen) {
    UIUndoStack stack;
    stack.Push(screen_.get());
    stack.Push(screen_.get());
    EXPECT_EQ(stack.GetCount(), 1) << "an unchanged screen is captured once";
    EXPECT_FALSE(stack.Undo());

    UIComp* a = comp("a");
    for (int i = 1; i <= 30; i++) {
        a->position_x = static_cast<float>(i);
        stack.Push(screen_.get());
    }
    EXPECT_EQ(stack.GetCount(), 30);
    EXPECT_EQ(stack.GetPosition(), 30);
    EXPECT_FALSE(stack.Redo());
    for (int i = 0; i < 29; i++) ASSERT_TRUE(stack.Undo());
    EXPECT_FALSE(stack.Undo());
    EXPECT_FLOAT_EQ(comp("a")->position_x, 1.0f) << "the oldest kept state (0.25 went)";

    // A change after an undo cuts the redo branch.
    ASSERT_TRUE(stack.Redo());
    comp("a")->position_x = 99.0f;
    stack.Push(screen_.get());
    EXPECT_EQ(stack.GetCount(), 3);
    EXPECT_FALSE(stack.Redo());

    // Another screen's capture empties the stack first.
    DesignerScreen other("OtherDesignerScreen");
    ASSERT_TRUE(Screen::Preload(&other));
    stack.Push(&other);
    EXPECT_EQ(stack.GetCount(), 1);
    EXPECT_EQ(stack.GetSnapshot(0)->screen, &other);
}

}  // namespace screen_designer_test
