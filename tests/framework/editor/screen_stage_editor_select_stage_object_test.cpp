// The stage-object picker in-process on a real stage and screen manager under the stage editor:
// a click on the object under the pointer and the list both go through the editor's filters
// (and not its tool mode), "SelectNone" answers "0", a double click answers the line's table
// index, "Cancel" and back answer nothing, a list click shows the object in the editor, the
// pick under the pointer happens only below no other screen, and the editor's parent key
// parents through the picker.
#include "framework/editor/screen_stage_editor_select_stage_object.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/key_strokes.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"

namespace screen_stage_editor_select_stage_object_test {

using Messages = std::vector<std::string>;

const int kWidth = 800;
const int kHeight = 600;

// The screen the picker answers: it keeps every message as "key=value".
class CallerScreen : public Screen {
public:
    explicit CallerScreen(const char* name) { SetName(name); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key ? key : "") + "=" + (value ? value : ""));
    }
    Messages messages;
};

class ScreenStageEditorSelectStageObjectTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        program_.parameters.width = kWidth;
        program_.parameters.height = kHeight;
        HoldEngineInput();
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        picker_ = std::make_unique<ScreenStageEditorSelectStageObject>();
        ASSERT_TRUE(Screen::Preload(picker_.get()));
        ASSERT_FALSE(picker_->disabled);
        ASSERT_NE(picker_->ui_set, nullptr) << "the picker's UI file loads";
        caller_ = std::make_unique<CallerScreen>("PickerCaller");
        ASSERT_TRUE(Screen::Preload(caller_.get()));
        for (ScreenPointer& pointer : manager().pointers) pointer = ScreenPointer();
        manager().pointers[0].active = true;

        stage_.Initialize(16, 16, false, 2);
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(static_cast<float>(kWidth) / kHeight));
        test_support::ClearMessages();
    }

    void TearDown() override {
        for (int key = 1; key < 256; key++) DRI_Engine.key_states[key] = 0;
        PopScreens();
        for (ScreenPointer& pointer : manager().pointers) pointer = ScreenPointer();
        picker_.reset();
        caller_.reset();
        FreeEditor();
        ReleaseEngineInput();
        StopServices();
    }

    void AddFiles() override {
        const char* file = "editor/ui/StageEditorSelectStageObject.xml";
        ui_test::UIServices::Files()[file] =
            stage_editor_test::ReadProjectFile("res/editor/ui/StageEditorSelectStageObject.xml");
    }

    // The caller on the stack (unless it is there already), the picker told the key (none:
    // the picker's own) and pushed above it.
    void Open(Screen* caller, const char* key) {
        if (!manager().IsScreenInStack(caller)) manager().PushScreen(caller);
        if (key) manager().SendScreenMessage(picker_.get(), "ReturnMessageKey", key);
        manager().SendScreenMessage(picker_.get(), "Message", "Pick one.");
        manager().PushScreen(picker_.get());
        ASSERT_EQ(manager().GetScreenFromTop(0), picker_.get());
    }
    void CloseAll() {
        PopScreens();
        caller_->messages.clear();
    }
    bool PickerLeaves() const { return picker_->leaving || !manager().IsScreenInStack(picker_.get()); }

    // One frame of the picker with the pointer at the object, then a left press there; the
    // picker's answer.
    bool PressOn(const StageObject* object, int button = 510) {
        vec3_t at = stage_.ProjectStagePointToScreen(GetStagePosition(object));
        manager().pointers[0].position[0] = at.x;
        manager().pointers[0].position[1] = at.y;
        picker_->OnUpdate(0.0f);
        dr_event_t event;
        DR_InitEvent(&event, DR_EVENT_POINTER_DOWN);
        event.pointer.x = static_cast<int32_t>(at.x);
        event.pointer.y = static_cast<int32_t>(at.y);
        event.pointer.button_key = static_cast<int16_t>(button);
        return picker_->OnEvent(&event);
    }

    StageObject* Marker(const char* id, float x, float y, bool global = false) {
        StageObject* marker = stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, id, x, y);
        // Objects are made global; only some of the markers here are.
        if (marker) marker->SetGlobal(global, false);
        return marker;
    }
    std::string Reply(const char* key, const StageObject* object) const {
        return std::string(key) + "=" + std::to_string(object ? object->handle_index : 0);
    }
    // The editor's filters as a row sets them.
    void SetEditorFilters(bool markers, const char* include, const char* exclude, int32_t mode) {
        StageEditorSelection& selection = editor_->GetSelection();
        for (bool& on : selection.type_filters) on = true;
        selection.type_filters[SO_TYPE_MARKER] = markers;
        selection.include_filter = include;
        selection.exclude_filter = exclude;
        selection.mode = mode;
    }

    UICompListbox* List() const { return picker_->GetComp<UICompListbox>("ObjectList"); }
    UIComp* Comp(const char* name) const { return picker_->GetComp(name); }
    // The ids the list's lines name, in line order (lines of objects without an id left out).
    std::vector<std::string> ListedIds() const {
        std::vector<std::string> ids;
        UICompListbox* list = List();
        for (int i = 0; list && i < list->GetLineCount(); i++) {
            const std::string text = list->GetLine(i)->text.c_str();
            const size_t start = text.find("id='");
            if (start == std::string::npos) continue;
            ids.push_back(text.substr(start + 4, text.find('\'', start + 4) - start - 4));
        }
        return ids;
    }
    int LineOf(const char* id) const {
        for (int i = 0; i < List()->GetLineCount(); i++) {
            if (std::string(List()->GetLine(i)->text.c_str()).find(std::string("id='") + id + "'") !=
                std::string::npos) {
                return i;
            }
        }
        return -1;
    }

    std::unique_ptr<ScreenStageEditorSelectStageObject> picker_;
    std::unique_ptr<CallerScreen> caller_;
};

TEST_F(ScreenStageEditorSelectStageObjectTest, TheUIFileHasEveryComponentThePickerUses) {
    const struct {
        const char* name;
        int32_t type;
        const char* parent;  // null: at the root
    } cases[] = {
        {"fader", UICOMP_RECTANGLE, nullptr},
        {"Message", UICOMP_TEXTBOX, nullptr},
        {"Cancel", UICOMP_BUTTON, nullptr},
        {"SelectNone", UICOMP_BUTTON, nullptr},
        {"ToggleList", UICOMP_BUTTON, nullptr},
        {"ObjectListPanel", UICOMP_NINEPATCH, nullptr},
        {"ObjectList", UICOMP_LISTBOX, "ObjectListPanel"},
    };
    for (const auto& c : cases) {
        UIComp* comp = Comp(c.name);
        ASSERT_NE(comp, nullptr) << c.name;
        EXPECT_EQ(comp->type, c.type) << c.name;
        if (c.parent) {
            ASSERT_NE(comp->parent, nullptr) << c.name;
            EXPECT_STREQ(comp->parent->name.c_str(), c.parent) << c.name;
        } else {
            EXPECT_EQ(comp->parent, nullptr) << c.name;
        }
    }
    // Entering hides the list, shows the caller's message and spans the bar over the screen.
    manager().SetCompVisible(Comp("ObjectListPanel"), true);
    Open(caller_.get(), "Picked");
    EXPECT_FALSE(Comp("ObjectListPanel")->IsVisible());
    EXPECT_STREQ(static_cast<UICompTextbox*>(Comp("Message"))->text.c_str(), "Pick one.");
    picker_->OnUpdate(0.0f);
    EXPECT_FLOAT_EQ(Comp("fader")->width, static_cast<float>(manager().virtual_width));
    EXPECT_TRUE(picker_->selector_navigation_off);
}

TEST_F(ScreenStageEditorSelectStageObjectTest, AClickChoosesTheHoveredObjectOnlyThroughTheEditorsFilters) {
    StageObject* plain = Marker("plain", 400, 400);
    StageObject* global = Marker("global_one", 560, 400, true);
    StageObject* light = stage_editor_test::AddObject(stage_, SO_TYPE_LIGHT, "lamp", 480, 560);
    ASSERT_TRUE(plain && global && light);
    const struct {
        const char* name;
        bool markers;
        const char* include;
        const char* exclude;
        int32_t editor_mode;
        StageObject* clicked;
        bool chosen;
    } cases[] = {
        {"no filters", true, "", "", 0, plain, true},
        {"markers off", false, "", "", 0, plain, false},
        {"markers off, a light", false, "", "", 0, light, true},
        {"include global: a global object", true, "global", "", 0, global, true},
        {"include global: another", true, "global", "", 0, plain, false},
        {"include !global: another", true, "!global", "", 0, plain, true},
        {"include !global: a global object", true, "!global", "", 0, global, false},
        {"exclude by id", true, "", "plain", 0, plain, false},
        {"exclude by id, another", true, "", "plain", 0, light, true},
        // The editor's tool mode is its own: the picker's record stays in mode 0.
        {"editor in a tool mode", true, "", "", 5, plain, true},
    };
    for (const auto& c : cases) {
        SetEditorFilters(c.markers, c.include, c.exclude, c.editor_mode);
        Open(caller_.get(), "Picked");
        const bool consumed = PressOn(c.clicked);
        EXPECT_EQ(consumed, c.chosen) << c.name;
        EXPECT_EQ(GetStageObject(picker_->filters.hovered) == c.clicked, c.chosen) << c.name;
        EXPECT_EQ(picker_->filters.mode, 0) << c.name;
        EXPECT_EQ(caller_->messages, c.chosen ? Messages{Reply("Picked", c.clicked)} : Messages{}) << c.name;
        EXPECT_EQ(PickerLeaves(), c.chosen) << c.name;
        CloseAll();
    }
    SetEditorFilters(true, "", "", 0);
}

TEST_F(ScreenStageEditorSelectStageObjectTest, APressOverAComponentOrWithAnotherButtonChoosesNothing) {
    StageObject* marker = Marker("m", 480, 480);
    ASSERT_NE(marker, nullptr);
    const struct {
        const char* name;
        const char* hovered;  // the component under the pointer; null: none
        int button;
        bool consumed;
        bool chosen;
    } cases[] = {
        {"over the stage", nullptr, 510, true, true},
        {"over a button", "Cancel", 510, true, false},
        {"over the bar", "fader", 510, true, false},
        {"the right button", nullptr, 511, false, false},
    };
    for (const auto& c : cases) {
        Open(caller_.get(), "Picked");
        manager().pointers[0].hovered = c.hovered ? Comp(c.hovered) : &manager().placeholder_comp;
        EXPECT_EQ(PressOn(marker, c.button), c.consumed) << c.name;
        EXPECT_EQ(caller_->messages, c.chosen ? Messages{Reply("Picked", marker)} : Messages{}) << c.name;
        EXPECT_EQ(PickerLeaves(), c.chosen) << c.name;
        manager().pointers[0].hovered = nullptr;
        CloseAll();
    }
}

TEST_F(ScreenStageEditorSelectStageObjectTest, OverTheOpenListAPressChoosesNothingAndASquareMarksTheLinesObject) {
    ScreenManager& sm = manager();
    const dr_matrix4_t projection = DRI_DefaultProjection(800.0f, 600.0f, 12.5f, sm.GetDefaultDepth(), 480.0f);
    sm.CaptureUIProjectionFrom(projection.m, 800, 600);
    StageObject* marker = Marker("m", 300, 480);
    ASSERT_NE(marker, nullptr);
    Open(caller_.get(), "Picked");
    picker_->OnUpdate(0.0f);
    picker_->OnClick(Comp("ToggleList"));
    List()->SetSelectedIndex(LineOf("m"));
    // A window point on the list, found by the list's own hit test.
    float on[2] = {-1.0f, -1.0f};
    for (float y = 10; y < kHeight && on[0] < 0.0f; y += 10) {
        for (float x = 10; x < kWidth && on[0] < 0.0f; x += 10) {
            if (List()->ContainsPoint(x, y)) on[0] = x, on[1] = y;
        }
    }
    ASSERT_GE(on[0], 0.0f) << "the open list lies on the screen";
    const vec3_t at = stage_.ProjectStagePointToScreen(GetStagePosition(marker));
    ASSERT_FALSE(List()->ContainsPoint(at.x, at.y)) << "the object shows beside the list";

    // The lines drawn, pointer on the list and beside it.
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    auto lines_drawn = [&](float x, float y) {
        sm.pointers[0].position[0] = x;
        sm.pointers[0].position[1] = y;
        DRI_ResetRecordingGraphics();
        picker_->OnDraw();
        std::vector<std::vector<float>> lines;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (std::string(call->name) != "DrawLine") continue;
            lines.push_back(std::vector<float>(call->values, call->values + 4));
        }
        return lines;
    };
    EXPECT_TRUE(lines_drawn(at.x, at.y).empty()) << "beside the list nothing is marked";
    const std::vector<std::vector<float>> square = lines_drawn(on[0], on[1]);
    ASSERT_EQ(square.size(), 4u);
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    for (const std::vector<float>& line : square) {
        for (int end = 0; end < 2; end++) {
            min_x = std::min(min_x, line[2 * end]), max_x = std::max(max_x, line[2 * end]);
            min_y = std::min(min_y, line[2 * end + 1]), max_y = std::max(max_y, line[2 * end + 1]);
        }
    }
    EXPECT_FLOAT_EQ(max_x - min_x, 50.0f);
    EXPECT_FLOAT_EQ(max_y - min_y, 50.0f);
    EXPECT_FLOAT_EQ((min_x + max_x) / 2, at.x);
    EXPECT_FLOAT_EQ((min_y + max_y) / 2, at.y);
    List()->SetSelectedIndex(-1);
    EXPECT_TRUE(lines_drawn(on[0], on[1]).empty()) << "without a selected line nothing is marked";

    // A press on the open list does not take the object hovered in the stage; once the list
    // is hidden the same press does.
    const struct {
        bool list_shown;
        bool chosen;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        sm.SetCompVisible(Comp("ObjectListPanel"), c.list_shown);
        picker_->filters.hovered.Set(marker);
        dr_event_t event;
        DR_InitEvent(&event, DR_EVENT_POINTER_DOWN);
        event.pointer.button_key = 510;
        EXPECT_TRUE(picker_->OnEvent(&event)) << c.list_shown;
        EXPECT_EQ(caller_->messages, c.chosen ? Messages{Reply("Picked", marker)} : Messages{}) << c.list_shown;
        EXPECT_EQ(PickerLeaves(), c.chosen) << c.list_shown;
    }
}

TEST_F(ScreenStageEditorSelectStageObjectTest, TheListHoldsTheFilteredObjectsAndADoubleClickAnswersTheLinesIndex) {
    Marker("a", 300, 300);
    Marker("b", 360, 300, true);
    StageObject* lamp = stage_editor_test::AddObject(stage_, SO_TYPE_LIGHT, "lamp", 420, 300);
    ASSERT_NE(lamp, nullptr);
    lamp->SetGlobal(false, false);
    StageObject* gone = Marker("gone", 480, 300);
    ASSERT_NE(gone, nullptr);
    gone->SetDeletable(true);
    const struct {
        bool markers;
        const char* include;
        const char* exclude;
        // The types in order: lights, markers, then cameras (the stage's own one is global).
        std::vector<std::string> ids;
    } cases[] = {
        {true, "", "", {"lamp", "a", "b", "gone", "BASE_CAMERA"}},
        {false, "", "", {"lamp", "BASE_CAMERA"}},
        {true, "global", "", {"b", "BASE_CAMERA"}},
        {true, "!global", "gon", {"lamp", "a"}},
    };
    for (const auto& c : cases) {
        SetEditorFilters(c.markers, c.include, c.exclude, 0);
        Open(caller_.get(), "Picked");
        picker_->OnUpdate(0.0f);
        EXPECT_TRUE(picker_->OnClick(Comp("ToggleList")));
        EXPECT_TRUE(Comp("ObjectListPanel")->IsVisible());
        EXPECT_EQ(ListedIds(), c.ids) << c.include << " / " << c.exclude;
        CloseAll();
    }
    SetEditorFilters(true, "", "", 0);

    // A line's text tells the object's type, PUID and place.
    Open(caller_.get(), "Picked");
    picker_->OnUpdate(0.0f);
    picker_->OnClick(Comp("ToggleList"));
    const int line_a = LineOf("a");
    ASSERT_GE(line_a, 0);
    const std::string text = List()->GetLine(line_a)->text.c_str();
    EXPECT_NE(text.find("PUID="), std::string::npos) << text;
    EXPECT_NE(text.find("pos=(300,300,"), std::string::npos) << text;
    // A second toggle fades the list out; the third brings it back.
    picker_->OnClick(Comp("ToggleList"));
    EXPECT_EQ(Comp("ObjectListPanel")->visibility_animation_state, 2);
    picker_->OnClick(Comp("ToggleList"));
    EXPECT_EQ(Comp("ObjectListPanel")->visibility_animation_state, 1);

    // No line selected, or the line of an object deleted since: not handled, nothing sent.
    List()->SetSelectedIndex(-1);
    EXPECT_FALSE(picker_->OnDoubleClick(List()));
    const int line_gone = LineOf("gone");
    ASSERT_GE(line_gone, 0);
    stage_.DeleteStageObject(gone);
    List()->SetSelectedIndex(line_gone);
    EXPECT_FALSE(picker_->OnDoubleClick(List()));
    EXPECT_TRUE(caller_->messages.empty());
    EXPECT_FALSE(PickerLeaves());

    List()->SetSelectedIndex(LineOf("b"));
    StageObject* b = picker_->GetLineObject(LineOf("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(picker_->OnDoubleClick(List()));
    EXPECT_EQ(caller_->messages, (Messages{Reply("Picked", b)}));
    EXPECT_TRUE(PickerLeaves());
}

TEST_F(ScreenStageEditorSelectStageObjectTest, SelectNoneAnswersZeroOnceAndCancelOrBackAnswerNothing) {
    const struct {
        const char* name;
        const char* key;  // null: none sent, the picker's own
        const char* action;
        int times;
        Messages expected;
    } cases[] = {
        // First: until a caller names a key the loaded picker answers under its own.
        {"the picker's own key", nullptr, "SelectNone", 1, {"SelectedStageObject=0"}},
        {"select none", "Picked", "SelectNone", 1, {"Picked=0"}},
        {"select none twice", "Picked", "SelectNone", 2, {"Picked=0"}},
        {"cancel", "Picked", "Cancel", 1, {}},
        {"back", "Picked", "back", 1, {}},
    };
    for (const auto& c : cases) {
        Open(caller_.get(), c.key);
        for (int i = 0; i < c.times; i++) {
            if (std::string(c.action) == "back") {
                picker_->OnBackAction();
            } else {
                EXPECT_TRUE(picker_->OnClick(Comp(c.action))) << c.name;
            }
        }
        EXPECT_EQ(caller_->messages, c.expected) << c.name;
        EXPECT_TRUE(PickerLeaves()) << c.name;
        CloseAll();
    }
}

TEST_F(ScreenStageEditorSelectStageObjectTest, AListClickShowsTheObjectToTheEditorButChoosesNothing) {
    StageObject* marker = Marker("m", 480, 480);
    ASSERT_NE(marker, nullptr);
    const struct {
        int32_t editor_mode;
        bool editor_hovers;
    } cases[] = {{0, true}, {1, true}, {2, false}, {7, false}, {10, false}, {11, true}};
    for (const auto& c : cases) {
        manager().PushScreen(editor_.get());
        editor_->GetSelection().mode = c.editor_mode;
        editor_->GetSelection().hovered = StageObjectHandle();
        Open(editor_.get(), "Picked");
        picker_->OnUpdate(0.0f);
        picker_->OnClick(Comp("ToggleList"));
        List()->SetSelectedIndex(LineOf("m"));
        EXPECT_TRUE(picker_->OnClick(List()));
        EXPECT_EQ(GetStageObject(picker_->filters.hovered), marker);
        ASSERT_EQ(picker_->filters.Count(), 1);
        EXPECT_EQ(picker_->filters.Get(0), marker);
        EXPECT_EQ(GetStageObject(editor_->GetSelection().hovered) == marker, c.editor_hovers) << c.editor_mode;
        EXPECT_FALSE(PickerLeaves());
        editor_->GetSelection().mode = 0;
        CloseAll();
    }
}

TEST_F(ScreenStageEditorSelectStageObjectTest, OnlyTheEditorOrThePickerOnTopPicksUnderThePointer) {
    StageObject* marker = Marker("m", 480, 480);
    ASSERT_NE(marker, nullptr);
    const vec3_t at = stage_.ProjectStagePointToScreen(GetStagePosition(marker));
    const struct {
        const char* name;
        std::vector<Screen*> stack;
        bool hovered;
    } cases[] = {
        {"nothing stacked", {}, false},
        {"the editor on top", {editor_.get()}, true},
        {"the picker on top", {editor_.get(), picker_.get()}, true},
        {"another screen on top", {editor_.get(), caller_.get()}, false},
    };
    for (const auto& c : cases) {
        for (Screen* screen : c.stack) manager().screen_stack.Add(screen);
        StageEditorSelection record;
        record.PickUnderPointer(at.x, at.y);
        EXPECT_EQ(GetStageObject(record.hovered) == marker, c.hovered) << c.name;
        manager().screen_stack.Clear();
    }
}

TEST_F(ScreenStageEditorSelectStageObjectTest, TheFilterKeyOpensTheFilterScreenAndKeysPassOn) {
    CallerScreen filters("EditorStageObjectSelectionFilters");
    ASSERT_TRUE(Screen::Preload(&filters));
    Open(caller_.get(), "Picked");
    const struct {
        int key;
        bool opens;
    } cases[] = {{'G', false}, {'F', true}};
    for (const auto& c : cases) {
        const dr_event_t event = test_support::PressKey({}, c.key);
        EXPECT_FALSE(picker_->OnEvent(&event)) << c.key;
        test_support::ReleaseKey({}, c.key);
        EXPECT_EQ(manager().IsScreenInStack(&filters), c.opens) << c.key;
    }
    EXPECT_TRUE(caller_->messages.empty());
    CloseAll();
}

TEST_F(ScreenStageEditorSelectStageObjectTest, TheEditorsParentKeyParentsThroughThePicker) {
    StageObject* parent = Marker("parent", 600, 480);
    StageObject* child = Marker("child", 360, 480);
    ASSERT_TRUE(parent && child);
    manager().PushScreen(editor_.get());
    const struct {
        const char* name;
        bool click_parent;  // else "SelectNone"
        StageObject* expected;
    } cases[] = {
        {"the clicked object", true, parent},
        {"select none", false, nullptr},
    };
    for (const auto& c : cases) {
        stage_editor_test::SelectObjects(editor_->GetSelection(), {child});
        const int undo_before = Undo().GetCount();
        const dr_event_t key = test_support::PressKey({}, 'P');
        EXPECT_TRUE(editor_->HandleEvent(&key));
        test_support::ReleaseKey({}, 'P');
        ASSERT_EQ(manager().GetScreenFromTop(0), picker_.get()) << c.name;
        ASSERT_EQ(manager().GetScreenFromTop(1), editor_.get()) << c.name;
        if (c.click_parent) {
            EXPECT_TRUE(PressOn(parent)) << c.name;
        } else {
            EXPECT_TRUE(picker_->OnClick(Comp("SelectNone"))) << c.name;
        }
        EXPECT_EQ(child->GetParent(), c.expected) << c.name;
        EXPECT_EQ(Undo().GetCount(), undo_before + 1) << c.name << ": one undo step";
        // The picker leaves; the editor is on top again.
        for (int i = 0; i < 200 && manager().IsScreenInStack(picker_.get()); i++) manager().UpdateScreens(0.1f);
        ASSERT_FALSE(manager().IsScreenInStack(picker_.get())) << c.name;
    }
}

}  // namespace screen_stage_editor_select_stage_object_test
