// UI sets: loading UI files with templates and forward parent references, the exact file text
// they write, removal and temporary components, resources by cache mode and script hooks.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <squirrel.h>

#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/core/log.h"
#include "engine/core/threading.h"
#include "engine/startup/services_table.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/script_service.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/test_engine.h"
#include "tests/framework/ui/ui_test_services.h"

namespace ui_set_test {

// Texts the DataManager reads start with the XML declaration.
#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

using test_support::MessageKind;

bool developer_mode = false;
bool FakeDeveloperMode() { return developer_mode; }

const char* const kTemplates =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<root>\n"
    "\t<array id=\"COMPONENTS\">\n"
    "\t\t<node name=\"DefaultRectangle\" type=\"RECTANGLE\" rectangle.width=\"10\" rectangle.height=\"20\" />\n"
    "\t\t<node name=\"WideRectangle\" type=\"RECTANGLE\" rectangle.width=\"300\" rectangle.height=\"20\" />\n"
    "\t\t<node name=\"DefaultMarker\" type=\"MARKER\" />\n"
    "\t</array>\n"
    "</root>\n";

// The popups recorded so far with their levels, as "level:text".
std::vector<std::string> Popups() {
    std::vector<std::string> texts;
    for (const test_support::RecordedMessage& message : test_support::Messages(MessageKind::kPopup)) {
        texts.push_back(std::to_string(message.level) + ":" + message.text);
    }
    return texts;
}

bool HasPopup(const std::string& part) {
    for (const std::string& text : Popups()) {
        if (text.find(part) != std::string::npos) return true;
    }
    return false;
}

// A string global of a VM's root table; "<none>" when it is missing.
std::string ScriptGlobal(HSQUIRRELVM vm, const char* global) {
    if (!vm) return "<no vm>";
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, global, -1);
    std::string text = "<none>";
    const SQChar* value = nullptr;
    if (SQ_SUCCEEDED(sq_get(vm, -2)) && SQ_SUCCEEDED(sq_getstring(vm, -1, &value))) text = value;
    sq_settop(vm, top);
    return text;
}

// A component that counts how its resources are acquired and released; it holds at most one
// reference, as real components do.
class CountingComp : public UIComp {
public:
    explicit CountingComp(const char* comp_name, int32_t mode) {
        type = UICOMP_MARKER;
        name = comp_name;
        UpdateNameHash();
        cache_mode = mode;
    }
    void ChangeResourceState(int32_t mode) override {
        if (mode == UI_RESOURCES_ACQUIRE) {
            acquires++;
            references = 1;
        } else if (mode == UI_RESOURCES_RELEASE) {
            releases++;
            references = 0;
        }
    }
    int acquires = 0, releases = 0, references = 0;
};

class UISetTest : public testing::Test {
public:
    void SetUp() override {
        developer_mode = false;
        services_.Start(FakeDeveloperMode);
        services_.StartScreenManager(kTemplates);
        test_support::ClearMessages();
    }

    void TearDown() override { services_.Stop(); }

    static std::map<std::string, std::string>& Files() { return test_support::MemoryFiles().files; }

    ui_test::UIServices services_;
};

std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- Loading ----

TEST_F(UISetTest, ParentsMayComeLaterInTheFileAndUnknownParentsLeaveTheRoot) {
    UISet set("ui/sample.xml");
    ASSERT_TRUE(set.LoadFromMemory(
        PROLOG "<root><array id=\"COMPONENTS\">"
        "<node name=\"child\" type=\"MARKER\" parent=\"frame\" />"
        "<node name=\"orphan\" type=\"MARKER\" parent=\"nobody\" />"
        "<node name=\"frame\" type=\"RECTANGLE\" />"
        "</array></root>"));
    ASSERT_EQ(set.GetComponentCount(), 3);
    UIComp* child = set.FindComponent("child");
    UIComp* orphan = set.FindComponent("orphan");
    UIComp* frame = set.FindComponent("frame");
    ASSERT_TRUE(child && orphan && frame);
    EXPECT_EQ(child->parent, frame);
    ASSERT_EQ(frame->children.Count(), 1);
    EXPECT_EQ(frame->children[0], child);
    EXPECT_EQ(orphan->parent, nullptr);
    EXPECT_TRUE(Popups().empty());
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(set.GetComponent(i)->set_index, i);
        EXPECT_TRUE(set.GetComponent(i)->loaded_from_file);
    }
}

// "bA" and "af" have the same name hash; each parent is found by its own name all the same. Of
// a repeated name, type or parent attribute the first is the one taken.
TEST_F(UISetTest, ParentsAreFoundByNameWhenNameHashesCollideAndTheFirstOfARepeatedKeyCounts) {
    UISet set("ui/hashes.xml");
    ASSERT_TRUE(set.LoadFromMemory(
        PROLOG "<root><array id=\"COMPONENTS\">"
        "<node name=\"bA\" type=\"RECTANGLE\" />"
        "<node name=\"af\" type=\"RECTANGLE\" />"
        "<node name=\"under_af\" type=\"MARKER\" parent=\"af\" />"
        "<node name=\"under_bA\" type=\"MARKER\" parent=\"bA\" />"
        "<node name=\"twice\" name=\"other\" type=\"MARKER\" type=\"RECTANGLE\" parent=\"af\" parent=\"bA\" />"
        "</array></root>"));
    UIComp* b_upper = set.FindComponent("bA");
    UIComp* af = set.FindComponent("af");
    ASSERT_TRUE(b_upper && af);
    ASSERT_EQ(b_upper->name_hash, af->name_hash);
    struct Case {
        const char* name;
        UIComp* parent;
        int32_t type;
    } cases[] = {
        {"under_af", af, UICOMP_MARKER},
        {"under_bA", b_upper, UICOMP_MARKER},
        {"twice", af, UICOMP_MARKER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIComp* comp = set.FindComponent(c.name);
        ASSERT_NE(nullptr, comp);
        EXPECT_EQ(c.parent, comp->parent);
        EXPECT_EQ(c.type, comp->type);
    }
    EXPECT_EQ(nullptr, set.FindComponent("other"));
}

TEST_F(UISetTest, AParentChainBackToTheComponentIsRefused) {
    UISet set("ui/loop.xml");
    ASSERT_TRUE(set.LoadFromMemory(
        PROLOG "<root><array id=\"COMPONENTS\">"
        "<node name=\"a\" type=\"MARKER\" parent=\"b\" />"
        "<node name=\"b\" type=\"MARKER\" parent=\"a\" />"
        "<node name=\"self\" type=\"MARKER\" parent=\"self\" />"
        "</array></root>"));
    UIComp* a = set.FindComponent("a");
    UIComp* b = set.FindComponent("b");
    EXPECT_EQ(a->parent, b);
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(set.FindComponent("self")->parent, nullptr);
    EXPECT_TRUE(HasPopup("1:Component 'b' can't have 'a' as its parent in 'ui/loop.xml'; it stays at the root."));
    EXPECT_TRUE(HasPopup("1:Component 'self' can't have 'self' as its parent in 'ui/loop.xml'; it stays at the root."));
    set.RefreshComponents();  // would never end with a loop
}

TEST_F(UISetTest, LoadingReportsBadNodesAndGoesOn) {
    struct Case {
        const char* nodes;
        bool result;
        int components;
        const char* popup;
    };
    const Case cases[] = {
        {"<node name=\"a\" type=\"RECTANGLE\" inherit=\"NoSuchTemplate\" />"
         "<node name=\"b\" type=\"MARKER\" />",
         true, 2, "1:Unknown component template 'NoSuchTemplate' in 'ui/bad.xml'."},
        {"<node name=\"a\" type=\"RECTANGLE\" bogus_property=\"7\" />"
         "<node name=\"b\" type=\"MARKER\" />",
         true, 2, "1:Unknown UI property 'bogus_property' for component 'a'"},
        {"<node name=\"a\" type=\"MARKER\" />"
         "<node name=\"b\" type=\"NOT_A_KIND\" />"
         "<node name=\"c\" type=\"MARKER\" />",
         false, 1, "1:Unable to create comp named 'b' with type 'NOT_A_KIND'. Aborting loading 'ui/bad.xml'."},
    };
    for (const Case& c : cases) {
        test_support::ClearMessages();
        UISet set("ui/bad.xml");
        const std::string text = std::string(PROLOG "<root><array id=\"COMPONENTS\">") + c.nodes + "</array></root>";
        EXPECT_EQ(set.LoadFromMemory(text.c_str()), c.result) << c.nodes;
        EXPECT_EQ(set.GetComponentCount(), c.components) << c.nodes;
        EXPECT_TRUE(HasPopup(c.popup)) << c.nodes << " popups: " << (Popups().empty() ? "" : Popups()[0]);
    }
}

TEST_F(UISetTest, AnUnknownTemplateFallsBackToTheKindsFirstTemplate) {
    UISet set("ui/t.xml");
    ASSERT_TRUE(set.LoadFromMemory(
        PROLOG "<root><array id=\"COMPONENTS\">"
        "<node name=\"plain\" type=\"RECTANGLE\" />"
        "<node name=\"wide\" type=\"rectangle\" inherit=\"widerectangle\" />"
        "<node name=\"lost\" type=\"RECTANGLE\" inherit=\"Missing\" />"
        "</array></root>"));
    ScreenManager& manager = ScreenManager::Instance();
    EXPECT_EQ(set.FindComponent("plain")->template_comp, manager.GetTemplate("DefaultRectangle"));
    EXPECT_EQ(set.FindComponent("wide")->template_comp, manager.GetTemplate("WideRectangle"));
    EXPECT_EQ(set.FindComponent("lost")->template_comp, manager.GetTemplate("DefaultRectangle"));
}

TEST_F(UISetTest, FilesWithoutTheComponentsArrayLoadNothing) {
    UISet set("ui/empty.xml");
    EXPECT_TRUE(set.LoadFromMemory(PROLOG "<root><array id=\"OTHER\"><node name=\"a\" type=\"MARKER\" /></array></root>"));
    EXPECT_EQ(set.GetComponentCount(), 0);
    EXPECT_FALSE(set.LoadFromMemory(nullptr));
}

TEST_F(UISetTest, AMissingFileIsAFailureWithAPopup) {
    Files()["ui/here.xml"] = PROLOG "<root><array id=\"COMPONENTS\"><node name=\"a\" type=\"MARKER\" /></array></root>";
    struct Case {
        const char* path;
        bool result;
        int components;
    };
    const Case cases[] = {{"ui/here.xml", true, 1}, {"ui/missing.xml", false, 0}};
    for (const Case& c : cases) {
        test_support::ClearMessages();
        UISet set(c.path);
        EXPECT_EQ(set.LoadFile(c.path), c.result) << c.path;
        EXPECT_EQ(set.GetComponentCount(), c.components) << c.path;
        EXPECT_EQ(HasPopup(std::string("1:UI file '") + c.path + "' not found."), !c.result) << c.path;
    }
}

// ---- Writing ----

const char* const kSample =
    PROLOG "<root><array id=\"COMPONENTS\">"
    "<node name=\"title\" type=\"MARKER\" parent=\"frame\" position.x=\"0.5\" "
    "user_string=\"say \\\"hi\\\" to C:\\\\games\" />"
    "<node name=\"frame\" type=\"RECTANGLE\" inherit=\"WideRectangle\" color=\"0.5,0.25,1,1\" />"
    "<node name=\"scratch\" type=\"MARKER\" save_to_ui_xml=\"false\" />"
    "</array></root>";

TEST_F(UISetTest, WriteXmlMatchesTheGoldenFile) {
    UISet set("ui/sample.xml");
    ASSERT_TRUE(set.LoadFromMemory(kSample));
    EXPECT_EQ(set.FindComponent("title")->user_string.c_str(), std::string("say \"hi\" to C:\\games"));
    const std::string written = set.WriteXml().c_str();
    const std::string golden = ReadSourceFile("tests/framework/ui/golden/ui_set_sample.xml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(written, golden);
    EXPECT_TRUE(Popups().empty());
}

TEST_F(UISetTest, LoadThenSaveThenLoadIsAFixedPoint) {
    UISet first("ui/sample.xml");
    ASSERT_TRUE(first.LoadFromMemory(kSample));
    const std::string text = first.WriteXml().c_str();
    UISet second("ui/sample.xml");
    ASSERT_TRUE(second.LoadFromMemory(text.c_str()));
    EXPECT_EQ(second.GetComponentCount(), 2);
    EXPECT_EQ(second.FindComponent("title")->user_string.c_str(), std::string("say \"hi\" to C:\\games"));
    EXPECT_EQ(second.FindComponent("title")->parent, second.FindComponent("frame"));
    EXPECT_EQ(std::string(second.WriteXml().c_str()), text);
}

// A value is left out when its text is the template's text, even when the numbers differ below
// what the text shows, and written when only the text differs; a change to the template shows in
// the next write.
TEST_F(UISetTest, ValuesAreComparedWithTheTemplateByTheirText) {
    UIComp* marker_template = ScreenManager::Instance().GetTemplate("DefaultMarker");
    ASSERT_NE(nullptr, marker_template);
    UISet set("ui/t.xml");
    ASSERT_TRUE(set.LoadFromMemory(PROLOG "<root><array id=\"COMPONENTS\">"
                                          "<node name=\"m\" type=\"MARKER\" />"
                                          "</array></root>"));
    UIComp* comp = set.FindComponent("m");
    ASSERT_NE(nullptr, comp);
    struct Case {
        const char* what;
        float template_x, comp_x;
        const char* written;  // the position.x line, or null when it is left out
    } cases[] = {
        {"the same number", 0.1f, 0.1f, nullptr},
        {"a number that differs below the text's digits", 0.1f, std::nextafter(0.1f, 1.0f), nullptr},
        {"minus zero against zero", 0.0f, -0.0f, " position.x=\"-0\"\n"},
        {"a different text", 0.1f, 0.2f, " position.x=\"0.2\"\n"},
        {"the template changed since the last write", 0.2f, 0.1f, " position.x=\"0.1\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        marker_template->position_x = c.template_x;
        comp->position_x = c.comp_x;
        const std::string text = set.WriteXml().c_str();
        const size_t at = text.find(" position.x=");
        if (!c.written) {
            EXPECT_EQ(std::string::npos, at) << text;
        } else {
            ASSERT_NE(std::string::npos, at) << text;
            EXPECT_EQ(c.written, text.substr(at, strlen(c.written)));
        }
    }
}

TEST_F(UISetTest, PermanentChildrenOfTemporaryParentsAreWrittenWithAWarning) {
    UISet set("ui/w.xml");
    ASSERT_TRUE(set.LoadFromMemory(
        PROLOG "<root><array id=\"COMPONENTS\">"
        "<node name=\"temp\" type=\"MARKER\" save_to_ui_xml=\"false\" />"
        "<node name=\"kept\" type=\"MARKER\" parent=\"temp\" />"
        "</array></root>"));
    const std::string text = set.WriteXml().c_str();
    EXPECT_TRUE(HasPopup("1:You can't have permanent components parented to temporary components while saving UI."));
    EXPECT_NE(text.find(" parent=\"temp\""), std::string::npos);
}

TEST_F(UISetTest, SaveToFileWritesTheTextOrLogsAFailure) {
    UISet set("ui/s.xml");
    ASSERT_TRUE(set.LoadFromMemory(kSample));
    set.SaveToFile("ui/saved.xml");
    EXPECT_EQ(Files()["ui/saved.xml"], std::string(set.WriteXml().c_str()));
    test_support::MemoryFiles().read_only = true;
    set.SaveToFile("ui/refused.xml");
    bool logged = false;
    for (const test_support::RecordedMessage& message : test_support::Messages(MessageKind::kLog)) {
        logged |= message.level == 2 && message.text == "Failed saving UI 'ui/refused.xml'!";
    }
    EXPECT_TRUE(logged);
}

// ---- Removing and moving ----

TEST_F(UISetTest, RemovingAComponentMovesItsChildrenToItsParent) {
    UISet set("ui/r.xml");
    ASSERT_TRUE(set.LoadFromMemory(
        PROLOG "<root><array id=\"COMPONENTS\">"
        "<node name=\"a\" type=\"MARKER\" />"
        "<node name=\"b\" type=\"MARKER\" parent=\"a\" />"
        "<node name=\"c\" type=\"MARKER\" parent=\"b\" />"
        "<node name=\"d\" type=\"MARKER\" parent=\"b\" />"
        "</array></root>"));
    UIComp* a = set.FindComponent("a");
    UIComp* c = set.FindComponent("c");
    UIComp* d = set.FindComponent("d");
    set.RemoveComponent(set.FindComponent("b"));
    ASSERT_EQ(set.GetComponentCount(), 3);
    EXPECT_EQ(c->parent, a);
    EXPECT_EQ(d->parent, a);
    ASSERT_EQ(a->children.Count(), 2);
    EXPECT_EQ(set.FindComponent("b"), nullptr);
    for (int i = 0; i < set.GetComponentCount(); i++) EXPECT_EQ(set.GetComponent(i)->set_index, i);
    // A removed child leaves its parent's list (the parent never sees a freed child).
    set.RemoveComponent(d);
    ASSERT_EQ(a->children.Count(), 1);
    EXPECT_EQ(a->children[0], c);
    // Removing the root leaves its children at the root.
    set.RemoveComponent(a);
    EXPECT_EQ(c->parent, nullptr);
}

TEST_F(UISetTest, RemovingTemporaryComponentsMovesTheirPermanentChildrenUp) {
    UISet set("ui/t.xml");
    ASSERT_TRUE(set.LoadFromMemory(
        PROLOG "<root><array id=\"COMPONENTS\">"
        "<node name=\"root\" type=\"MARKER\" />"
        "<node name=\"temp\" type=\"MARKER\" parent=\"root\" save_to_ui_xml=\"false\" />"
        "<node name=\"kept\" type=\"MARKER\" parent=\"temp\" />"
        "<node name=\"temp_leaf\" type=\"MARKER\" parent=\"kept\" save_to_ui_xml=\"false\" />"
        "<node name=\"other\" type=\"MARKER\" save_to_ui_xml=\"false\" />"
        "</array></root>"));
    UIComp* root = set.FindComponent("root");
    UIComp* kept = set.FindComponent("kept");
    ScreenManager& manager = ScreenManager::Instance();

    // Only temporary components under "root" go.
    set.RemoveTemporaryComponents(root);
    EXPECT_EQ(manager.pending_deletion.Count(), 2);
    EXPECT_EQ(set.GetComponentCount(), 3);
    EXPECT_NE(set.FindComponent("other"), nullptr);
    EXPECT_EQ(kept->parent, root);
    EXPECT_EQ(kept->children.Count(), 0);
    manager.DeletePendingComponents();
    // The kept child's parent chain is still alive (ASan would report a freed parent here).
    EXPECT_EQ(kept->GetFinalAlpha(), 1.0f);
    EXPECT_FALSE(root->IsAncestorOf(set.FindComponent("other")));

    set.RemoveAllTemporaryComponents();
    EXPECT_EQ(set.GetComponentCount(), 2);
    EXPECT_EQ(manager.pending_deletion.Count(), 1);
    manager.DeletePendingComponents();
    set.RefreshComponents();
    for (int i = 0; i < set.GetComponentCount(); i++) EXPECT_EQ(set.GetComponent(i)->set_index, i);
}

TEST_F(UISetTest, MovingStopsAfterAVisibleNeighbourOrAtTheParent) {
    UISet set("ui/m.xml");
    ASSERT_TRUE(set.LoadFromMemory(
        PROLOG "<root><array id=\"COMPONENTS\">"
        "<node name=\"a\" type=\"MARKER\" />"
        "<node name=\"hidden\" type=\"MARKER\" visible=\"false\" />"
        "<node name=\"b\" type=\"MARKER\" />"
        "<node name=\"c\" type=\"MARKER\" parent=\"b\" />"
        "</array></root>"));
    auto order = [&set]() {
        std::string text;
        for (int i = 0; i < set.GetComponentCount(); i++) text += set.GetComponent(i)->name.c_str() + std::string(" ");
        return text;
    };
    UIComp* a = set.FindComponent("a");
    UIComp* b = set.FindComponent("b");
    UIComp* c = set.FindComponent("c");
    EXPECT_TRUE(set.MoveComponent(a, -1));
    EXPECT_EQ(order(), "a hidden b c ");
    EXPECT_TRUE(set.MoveComponent(b, -1));  // past the hidden one, then past "a"
    EXPECT_EQ(order(), "b a hidden c ");
    EXPECT_TRUE(set.MoveComponent(c, -1));  // past the hidden one, then past "a"
    EXPECT_EQ(order(), "b c a hidden ");
    test_support::ClearMessages();
    EXPECT_TRUE(set.MoveComponent(c, -1));
    EXPECT_EQ(order(), "b c a hidden ");
    EXPECT_TRUE(HasPopup("0:Component 'b' is 'c's parent. Can't move past that one."));
    EXPECT_TRUE(set.MoveComponent(a, +1));
    EXPECT_EQ(order(), "b c hidden a ");
    UIComp stranger;
    EXPECT_FALSE(set.MoveComponent(&stranger, -1));
    set.MoveComponentToEnd(b);
    EXPECT_EQ(order(), "c hidden a b ");
    for (int i = 0; i < set.GetComponentCount(); i++) EXPECT_EQ(set.GetComponent(i)->set_index, i);
}

TEST_F(UISetTest, DuplicateNamesAreReportedInDeveloperMode) {
    for (bool developer : {false, true}) {
        developer_mode = developer;
        test_support::ClearMessages();
        UISet set("ui/d.xml");
        ASSERT_TRUE(set.LoadFromMemory(
            PROLOG "<root><array id=\"COMPONENTS\">"
            "<node name=\"x\" type=\"MARKER\" /><node name=\"y\" type=\"MARKER\" /><node name=\"x\" type=\"MARKER\" />"
            "</array></root>"));
        int reports = 0;
        for (const test_support::RecordedMessage& message : test_support::Messages(MessageKind::kLog)) {
            reports += message.level == 1 && message.text == "Duplicate UIComp #0 id 'x' in 'ui/d.xml'";
        }
        EXPECT_EQ(reports, developer ? 1 : 0);
        EXPECT_EQ(set.FindComponent("x"), set.GetComponent(0));
    }
}

// ---- Resources ----

TEST_F(UISetTest, ResourcesFollowTheCacheMode) {
    UISet set("ui/res.xml");
    CountingComp* preload = new CountingComp("preload", UI_CACHE_PRELOAD);
    CountingComp* never = new CountingComp("never", UI_CACHE_LOAD_ON_ENTER_NEVER_RELEASE);
    CountingComp* leave = new CountingComp("leave", UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE);
    CountingComp* missing = new CountingComp("missing", UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE);
    missing->features_available = false;
    for (CountingComp* comp : {preload, never, leave, missing}) set.AddComponent(comp);
    struct Step {
        const char* action;
        int references[4];
    };
    const Step steps[] = {
        {"load", {0, 1, 1, 0}}, {"load", {0, 1, 1, 0}}, {"release", {0, 1, 0, 0}},
        {"release", {0, 1, 0, 0}}, {"load", {0, 1, 1, 0}},
    };
    CountingComp* comps[4] = {preload, never, leave, missing};
    for (const Step& step : steps) {
        if (strcmp(step.action, "load") == 0) {
            set.LoadResources();
            EXPECT_TRUE(set.resources_loaded);
        } else {
            set.ReleaseResources();
            EXPECT_FALSE(set.resources_loaded);
        }
        for (int i = 0; i < 4; i++) EXPECT_EQ(comps[i]->references, step.references[i]) << comps[i]->name.c_str();
    }
    EXPECT_EQ(leave->acquires, 2);
    EXPECT_EQ(leave->releases, 1);
    EXPECT_EQ(never->releases, 0);
    EXPECT_EQ(preload->acquires + preload->releases + missing->acquires + missing->releases, 0);
}

// Bitmaps by name with their reference counts: loading with a cache mode other than 0 takes a
// reference, releasing drops one.
std::map<std::string, dr_bitmap_t> bitmaps;
std::map<std::string, std::string> bitmap_names;
dr_bitmap_t* FakeLoadBitmap(const char* bitmap_name, int cache_mode) {
    if (!bitmap_name || !*bitmap_name) return nullptr;
    dr_bitmap_t& bitmap = bitmaps[bitmap_name];
    std::string& stored = bitmap_names[bitmap_name];
    stored = bitmap_name;
    bitmap.name = &stored[0];
    bitmap.width = bitmap.height = 8;
    if (cache_mode != 0) bitmap.references++;
    return &bitmap;
}
void FakeReleaseBitmap(dr_bitmap_t* bitmap) {
    if (bitmap) bitmap->references--;
}
void FakeIncreaseBitmapReferences(dr_bitmap_t* bitmap, const int* amount) {
    if (bitmap && amount) bitmap->references = static_cast<int16_t>(bitmap->references + *amount);
}

// A component never holds more than one reference: LOAD_ON_ENTER_NEVER_RELEASE takes its
// reference on the first enter only.
TEST_F(UISetTest, ImageBitmapReferencesFollowTheCacheMode) {
    bitmaps.clear();
    dr->graphics->DR_Graphics_LoadBitmap = FakeLoadBitmap;
    dr->graphics->DR_Graphics_GetBitmap = [](const char* bitmap_name) { return FakeLoadBitmap(bitmap_name, 0); };
    dr->graphics->DR_Graphics_ReleaseBitmap = FakeReleaseBitmap;
    dr->graphics->DR_Graphics_IncreaseBitmapReferenceCount = FakeIncreaseBitmapReferences;
    Screen screen;
    UISet* set = new UISet("ui/images.xml");
    screen.ui_set = set;
    set->screen = &screen;
    ASSERT_TRUE(set->LoadFromMemory(
        PROLOG "<root><array id=\"COMPONENTS\">"
        "<node name=\"pre\" type=\"IMAGE\" cache_mode=\"PRELOAD\" image.bitmap=\"pre.png\" />"
        "<node name=\"never\" type=\"IMAGE\" cache_mode=\"LOAD_ON_ENTER_NEVER_RELEASE\" image.bitmap=\"never.png\" />"
        "<node name=\"leave\" type=\"IMAGE\" cache_mode=\"LOAD_ON_ENTER_RELEASE_ON_LEAVE\" "
        "image.bitmap=\"leave.png\" />"
        "</array></root>"));
    struct Step {
        const char* action;
        int pre, never, leave;
    };
    const Step steps[] = {
        {"loaded", 1, 0, 0}, {"enter", 1, 1, 1}, {"leave", 1, 1, 0}, {"enter again", 1, 1, 1}, {"leave again", 1, 1, 0},
    };
    for (const Step& step : steps) {
        if (strncmp(step.action, "enter", 5) == 0) set->LoadResources();
        if (strncmp(step.action, "leave", 5) == 0) set->ReleaseResources();
        EXPECT_EQ(bitmaps["pre.png"].references, step.pre) << step.action;
        EXPECT_EQ(bitmaps["never.png"].references, step.never) << step.action;
        EXPECT_EQ(bitmaps["leave.png"].references, step.leave) << step.action;
    }
}

// ---- Event script ----

const char* const kHookScript =
    "trace <- \"run\";\n"
    "function Called() { trace += \"|call\"; }\n"
    "function OnLoad() { trace += \"|load\"; }\n"
    "function OnUpdate(dt) { trace += \"|update \" + dt; }\n"
    "function OnClick(name) { trace += \"|click \" + name; }\n"
    "function OnScreenMessage(key, text) { trace += \"|message \" + key + \"=\" + text; }\n"
    "function OnMouseDown(x, y, button, device) { trace += \"|down \" + x + \",\" + y + \",\" + button + \",\" + "
    "device; }\n";

TEST_F(UISetTest, HooksOfARealScriptRunAndAReleasedVMIsRebuilt) {
    Files()["ui/hooks.nut"] = kHookScript;
    UISet set("ui/hooks.xml");
    ASSERT_TRUE(set.LoadFromMemory(
        PROLOG "<root><array id=\"COMPONENTS\">"
        "<node name=\"play\" type=\"MARKER\" on_click_script_call=\"Called();\" />"
        "</array></root>"));
    EXPECT_EQ(std::string(set.GetDefaultEventScriptFilenameLua().c_str()), "ui/hooks.nut");
    set.SetEventScript("ui/hooks.nut");
    EXPECT_TRUE(set.script_run);
    const bool expected_flags[UISET_HOOK_COUNT] = {
        true /*OnMouseDown*/, false, false, false, false, false, false, false, true /*OnUpdate*/, false,
        true /*OnClick*/, false, false, false, true /*OnLoad*/, true /*OnScreenMessage*/, false, false};
    for (int hook = 0; hook < UISET_HOOK_COUNT; hook++) {
        EXPECT_EQ(set.HasHook(hook), expected_flags[hook]) << UISet::GetHookName(hook);
    }

    set.OnLoad();
    set.OnUpdate(0.5f);
    set.OnClick(set.FindComponent("play"));
    set.OnMouseDown(3.0f, 4.0f, 510, 0);
    set.OnDraw();  // not defined: nothing happens
    EXPECT_EQ(ScriptGlobal(set.GetVM(), "trace"), "run|load|update 0.5|call|click play|down 3,4,510,0");

    // A release drops the globals; the next hook runs the script again from the start.
    set.ReleaseScript();
    EXPECT_EQ(set.GetVM(), nullptr);
    set.OnScreenMessage("key", "value");
    EXPECT_EQ(ScriptGlobal(set.GetVM(), "trace"), "run|message key=value");
    EXPECT_EQ(SquirrelManager::Instance().GetVMOwner(set.GetVM()), &set);
}

TEST_F(UISetTest, ASetMakesItsVMOnlyWhenItIsNeeded) {
    Files()["ui/later.nut"] = kHookScript;
    SquirrelManager& scripts = SquirrelManager::Instance();
    const int machines = scripts.GetVMCount();
    const char* const kFile = PROLOG "<root><array id=\"COMPONENTS\">"
                              "<node name=\"play\" type=\"MARKER\" on_click_script_call=\"::clicked <- 1;\" />"
                              "</array></root>";
    {
        // Loaded, hooked and released without a script: no machine is ever made.
        UISet set("ui/none.xml");
        ASSERT_TRUE(set.LoadFromMemory(kFile));
        set.OnLoad();
        set.OnUpdate(0.5f);
        set.ReleaseScript();
        EXPECT_EQ(scripts.GetVMCount(), machines);
        EXPECT_EQ(set.GetVM(), nullptr);
    }
    EXPECT_EQ(scripts.GetVMCount(), machines);
    struct Case {
        const char* name;
        bool release_first;
    } cases[] = {{"fresh", false}, {"released", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // A script set later gets its machine, runs in it and its hooks are called.
            UISet set("ui/later.xml");
            ASSERT_TRUE(set.LoadFromMemory(kFile));
            if (c.release_first) set.ReleaseScript();
            set.SetEventScript("ui/later.nut");
            EXPECT_EQ(scripts.GetVMCount(), machines + 1);
            EXPECT_TRUE(set.script_run);
            set.OnLoad();
            EXPECT_EQ(ScriptGlobal(set.GetVM(), "trace"), "run|load");
            EXPECT_EQ(scripts.GetVMOwner(set.GetVM()), &set);
        }
        {
            // A click's script call makes the machine it runs in.
            UISet set("ui/click.xml");
            ASSERT_TRUE(set.LoadFromMemory(kFile));
            if (c.release_first) set.ReleaseScript();
            set.OnClick(set.FindComponent("play"));
            EXPECT_EQ(scripts.GetVMCount(), machines + 1);
            EXPECT_TRUE(scripts.ExecString(set.GetVM(), "if (::clicked != 1) throw \"not clicked\";"));
        }
        EXPECT_EQ(scripts.GetVMCount(), machines);
    }
}

// A program without the scripts: the set keeps its script's name, makes no machine, finds no
// hook and runs nothing, and nothing fails.
TEST_F(UISetTest, WithoutTheScriptServiceASetRunsNothing) {
    Files()["ui/hooks.nut"] = kHookScript;
    SquirrelManager& manager = SquirrelManager::Instance();
    const int machines = manager.GetVMCount();
    // The manager is put back however the test ends.
    struct NoScriptService {
        NoScriptService() { SetScriptService(nullptr); }
        ~NoScriptService() { SetScriptService(&SquirrelManager::Instance()); }
    } no_scripts;
    {
        UISet set("ui/hooks.xml");
        ASSERT_TRUE(set.LoadFromMemory(
            PROLOG "<root><array id=\"COMPONENTS\">"
            "<node name=\"play\" type=\"MARKER\" on_click_script_call=\"Called();\" />"
            "</array></root>"));
        set.SetEventScript("ui/hooks.nut");
        EXPECT_EQ(std::string(set.script_name.c_str()), "ui/hooks.nut");
        EXPECT_FALSE(set.script_run);
        for (int hook = 0; hook < UISET_HOOK_COUNT; hook++) EXPECT_FALSE(set.HasHook(hook)) << UISet::GetHookName(hook);
        set.OnLoad();
        set.OnUpdate(0.5f);
        set.OnClick(set.FindComponent("play"));
        set.OnMouseDown(3.0f, 4.0f, 510, 0);
        EXPECT_EQ(set.GetVM(), nullptr);
        EXPECT_EQ(manager.GetVMCount(), machines);
    }
    EXPECT_TRUE(test_support::Messages(test_support::MessageKind::kPopup).empty());
}

TEST_F(UISetTest, TheDefaultEventScriptIsTheNutBesideTheFile) {
    Files()["ui/with.nut"] = "x <- 1;";
    ScreenManager::Instance().default_event_script = "ui/fallback.nut";
    struct Case {
        const char* set_name;
        const char* script;
        bool popup;
    };
    const Case cases[] = {
        {"ui/with.xml", "ui/with.nut", false},
        {"ui/without.xml", "ui/fallback.nut", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        test_support::ClearMessages();
        UISet set(c.set_name);
        EXPECT_EQ(std::string(set.GetDefaultEventScriptFilenameLua().c_str()), c.script) << c.set_name;
        EXPECT_EQ(HasPopup("1:UISet::GetDefaultEventScriptFilenameLua error: name is null."), c.popup);
    }
    ScreenManager::Instance().default_event_script = "";
    // A script file that does not exist changes nothing.
    UISet set("ui/none.xml");
    set.SetEventScript("ui/none.nut");
    EXPECT_TRUE(set.script_name.IsEmpty());
    EXPECT_FALSE(set.script_run);
}

}  // namespace ui_set_test
