// The component operations over whole property lists: properties by name and their unknown-
// name popups, UI-file node reading and writing (template comparison, dynamic values, escapes),
// refresh of the requirements, template copies and their resource states, clones, bitmap
// references and problem reports.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_set.h"
#include "tests/support/test_engine.h"

namespace ui_comp_properties_test {

using test_support::MessageKind;

// A plain component of a kind given only the common properties (see the fixture), recording
// its resource-state changes and the values it held when each one came.
class ResourceRecordingComp : public UIComp {
public:
    ResourceRecordingComp() { type = UICOMP_WARPGRID; }
    void ChangeResourceState(int32_t mode) override {
        states.push_back(mode);
        alphas.push_back(alpha);
    }
    std::vector<int32_t> states;
    std::vector<float> alphas;
};

class UICompPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        ScreenManager& sm = ScreenManager::Instance();
        sm.SetVirtualScreenSize(800, 600);
        saved_templates_ = sm.template_set;
        sm.template_set = nullptr;
        RegisterUICompPropertyBuilders();
        UICompPropertyRegistry::Build();
        // The plain components below stand for a kind with the common properties only.
        UICompPropertyList common;
        UICompPropertyRegistry::AppendCommonEntries(&common);
        UICompPropertyList* list = const_cast<UICompPropertyList*>(UICompPropertyRegistry::GetList(UICOMP_WARPGRID));
        while (list->Count() > common.Count()) {
            delete (*list)[list->Count() - 1].descriptor;
            list->RemoveAt(list->Count() - 1);
        }
        for (const UICompPropertyEntry& entry : common) delete entry.descriptor;
    }
    void TearDown() override {
        ScreenManager& sm = ScreenManager::Instance();
        delete sm.template_set;
        sm.template_set = saved_templates_;
        UICompPropertyRegistry::Clear();
        ProgramInfo::SetControlInterfacesForTesting(0);
    }

    static std::vector<std::string> Popups() { return test_support::Texts(MessageKind::kPopup); }
    static std::string Written(UIComp* comp) {
        String buffer;
        comp->WriteProperties(&buffer);
        return buffer.c_str();
    }

    test_support::TestEngine engine_;
    UISet* saved_templates_ = nullptr;
};

// ---- Properties by name

TEST_F(UICompPropertiesTest, PropertiesByNameSetAndReadTheirText) {
    UIComp comp;
    comp.type = UICOMP_WARPGRID;
    struct Case {
        const char* property;
        const char* text;
        const char* read_back;
    } cases[] = {
        {"position.x", "0.25", "0.25"},
        {"align", "HCENTER,VCENTER", "VCENTER,HCENTER"},
        {"color", "0.5", "0.5,1,1,1"},
        {"user_string", "a\\tb", "a\tb"},  // text typed by people resolves escapes
        {"angle", "1.5", "1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        comp.SetPropertyValueFromString(c.property, c.text);
        EXPECT_STREQ(c.read_back, comp.GetPropertyValueAsString(c.property).c_str());
    }
    EXPECT_FLOAT_EQ(1.5f, comp.angle_z);
    EXPECT_TRUE(Popups().empty());
}

TEST_F(UICompPropertiesTest, UnknownPropertyNamesRaiseTheirPopups) {
    UIComp comp;
    comp.type = UICOMP_WARPGRID;
    comp.SetPropertyValueFromString("Position.x", "1");  // names match case-sensitively
    EXPECT_FLOAT_EQ(0.0f, comp.position_x);
    const String missing = comp.GetPropertyValueAsString("nonsense");
    EXPECT_EQ(nullptr, missing.text);
    comp.name = "knob";
    comp.SetPropertyValueFromString("nonsense", "1");
    EXPECT_EQ((std::vector<std::string>{
                  "UIComp::SetPropertyValueFromString: Unknown UIValue 'Position.x' for component 'NULL'.",
                  "UIComp::GetPropertyValueAsString: Unknown UIValue 'nonsense' for component 'NULL'.",
                  "UIComp::SetPropertyValueFromString: Unknown UIValue 'nonsense' for component 'knob'.",
              }),
              Popups());
}

// ---- Reading and writing UI-file nodes

// The first node of a database text's "COMPONENTS" array, read through the engine's XML reader.
class NodeText {
public:
    explicit NodeText(const std::string& attribute_lines) {
        text_ = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"COMPONENTS\">\n\t\t<node\n" +
                attribute_lines + "\t\t/>\n\t</array>\n</root>\n";
        loaded_ = database_.LoadFromMemory(text_.data(), text_.size());
    }
    const DMNode* Node() const {
        DMArray* array = loaded_ ? database_.FindArray("COMPONENTS") : nullptr;
        return array && array->GetNodeCount() > 0 ? array->GetNodeAt(0) : nullptr;
    }

private:
    std::string text_;
    DMDatabase database_;
    bool loaded_ = false;
};

TEST_F(UICompPropertiesTest, StringWithQuoteAndBackslashIsWrittenEscapedAndReadsBack) {
    const char* tricky = "say \"hi\" \\ to\tC:\\temp\n";
    UIComp written;
    written.type = UICOMP_WARPGRID;
    written.name = "quoted";
    written.user_string = tricky;
    written.on_click_script_call = "Open(\"a\\\\b\")";
    const std::string lines = Written(&written);
    EXPECT_NE(std::string::npos, lines.find("\t\t user_string=\"say \\\"hi\\\" \\\\ to\\tC:\\\\temp\\n\"\n")) << lines;

    NodeText file(lines);
    ASSERT_NE(nullptr, file.Node());
    UIComp read;
    read.type = UICOMP_WARPGRID;
    read.ReadProperties(file.Node());
    EXPECT_STREQ(tricky, read.user_string.c_str());
    EXPECT_STREQ("Open(\"a\\\\b\")", read.on_click_script_call.c_str());
    EXPECT_TRUE(Popups().empty()) << Popups()[0];
    // "name" and "type" are the loader's: the generic reader leaves them alone.
    EXPECT_EQ(nullptr, read.name.text);
}

TEST_F(UICompPropertiesTest, WritingAComponentEqualToItsTemplateWritesOnlyIdentity) {
    UIComp templ;
    templ.type = UICOMP_WARPGRID;
    templ.name = "DefaultSlider";
    templ.position_x = 0.25f;
    templ.tooltip_text = "tip";
    templ.color[0] = 0.5f;
    UIComp frame, comp;
    frame.type = UICOMP_ALIGNER;
    frame.name = "frame";
    comp.type = UICOMP_WARPGRID;
    comp.name = "knob";
    ASSERT_TRUE(comp.CopyValues(&templ));
    comp.SetParent(&frame);
    EXPECT_EQ("\t\t name=\"knob\"\n"
              "\t\t type=\"WARPGRID\"\n"
              "\t\t inherit=\"DefaultSlider\"\n"
              "\t\t parent=\"frame\"\n",
              Written(&comp));
    comp.position_x = 0.5f;
    comp.user_string = "mine";
    EXPECT_EQ("\t\t name=\"knob\"\n"
              "\t\t type=\"WARPGRID\"\n"
              "\t\t inherit=\"DefaultSlider\"\n"
              "\t\t parent=\"frame\"\n"
              "\t\t position.x=\"0.5\"\n"
              "\t\t user_string=\"mine\"\n",
              Written(&comp));
}

TEST_F(UICompPropertiesTest, WithoutTemplateOrParentNeitherIsWrittenAndDynamicValuesFollowTheirFlag) {
    UIComp comp;
    comp.type = UICOMP_WARPGRID;
    comp.name = "knob";
    comp.tooltip_text = "tip";
    std::string lines = Written(&comp);
    EXPECT_EQ(0u, lines.find("\t\t name=\"knob\"\n\t\t type=\"WARPGRID\"\n\t\t tooltip_text=\"tip\"\n")) << lines;
    EXPECT_EQ(std::string::npos, lines.find("inherit="));
    EXPECT_EQ(std::string::npos, lines.find("parent="));
    EXPECT_EQ(std::string::npos, lines.find(" angle="));       // second name, never written
    EXPECT_EQ(std::string::npos, lines.find(" alpha="));       // not saved
    EXPECT_NE(std::string::npos, lines.find(" color=\"1,1,1,1\"\n"));  // defaults are written
    comp.save_dynamic_content_to_ui_xml = false;
    lines = Written(&comp);
    EXPECT_EQ(std::string::npos, lines.find("tooltip_text="));
    EXPECT_NE(std::string::npos, lines.find(" save_dynamic_content_to_ui_xml=\"false\"\n"));
}

TEST_F(UICompPropertiesTest, ReadingSkipsLoaderPropertiesReportsUnknownOnesAndRefreshes) {
    Screen screen;
    screen.SetName("shop");
    UIComp comp;
    comp.type = UICOMP_WARPGRID;
    comp.name = "knob";
    comp.screen = &screen;
    NodeText file("\t\t name=\"other\"\n\t\t type=\"BUTTON\"\n\t\t angle=\"2\"\n\t\t angle.z=\"0.5\"\n"
                  "\t\t wobble=\"3\"\n\t\t visible=\"false\"\n\t\t required_control_interfaces=\"GAMEPAD\"\n");
    ASSERT_NE(nullptr, file.Node());
    comp.ReadProperties(file.Node());
    EXPECT_STREQ("knob", comp.name.c_str());
    EXPECT_EQ(UICOMP_WARPGRID, comp.type);
    EXPECT_FLOAT_EQ(0.5f, comp.angle_z);
    EXPECT_FALSE(comp.visible);
    EXPECT_FLOAT_EQ(0.0f, comp.visibility_value);  // refreshed
    EXPECT_FALSE(comp.features_available);          // no gamepad offered
    EXPECT_EQ((std::vector<std::string>{"Unknown UI property 'wobble' for component 'knob' in screen 'shop'"}),
              Popups());

    UIComp template_comp;
    template_comp.type = UICOMP_WARPGRID;
    template_comp.name = "DefaultSlider";
    NodeText other("\t\t wobble=\"3\"\n");
    template_comp.ReadProperties(other.Node());
    EXPECT_EQ("Unknown UI property 'wobble' for component 'DefaultSlider' in screen 'templates'", Popups().back());
}

TEST_F(UICompPropertiesTest, RefreshRecomputesRequirementsAndTheVisibilityValue) {
    struct Case {
        const char* features;
        const char* interfaces;
        uint32_t offered;
        bool available;
    } cases[] = {
        {"", "", 0, true},
        {"", "GAMEPAD", 0, false},
        {"", "!GAMEPAD", 0, true},
        {"", "GAMEPAD", 1u << UI_CONTROL_GAMEPAD, true},
        {"", "MOUSE,!TOUCH", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.features) + " / " + c.interfaces);
        ProgramInfo::SetControlInterfacesForTesting(c.offered);
        UIComp comp;
        comp.type = UICOMP_WARPGRID;
        comp.required_features = c.features;
        comp.required_control_interfaces = c.interfaces;
        comp.visible = false;
        comp.relayout = false;
        comp.Refresh();
        EXPECT_EQ(c.available, comp.features_available);
        EXPECT_FLOAT_EQ(0.0f, comp.visibility_value);
        EXPECT_TRUE(comp.relayout);
    }
    UIComp hiding;
    hiding.SetVisibleWithAnimation(false);
    hiding.visibility_value = 0.5f;
    hiding.Refresh();
    EXPECT_FLOAT_EQ(0.5f, hiding.visibility_value);  // a running animation keeps its value
}

// ---- Templates and copies

TEST_F(UICompPropertiesTest, CopyFromAnotherKindReturnsFalseAndChangesNothing) {
    UIComp templ, comp;
    templ.type = UICOMP_BUTTON;
    templ.alpha = 0.25f;
    templ.position_x = 0.75f;
    comp.type = UICOMP_WARPGRID;
    EXPECT_FALSE(comp.CopyValues(&templ));
    EXPECT_FALSE(comp.CopyValues(nullptr));
    EXPECT_EQ(nullptr, comp.template_comp);
    EXPECT_FLOAT_EQ(1.0f, comp.alpha);
    EXPECT_FLOAT_EQ(0.0f, comp.position_x);
}

TEST_F(UICompPropertiesTest, CopyTakesTheTemplatesLooksButNotItsIdentityOrOwnSettings) {
    UIComp templ, comp;
    templ.type = comp.type = UICOMP_WARPGRID;
    templ.name = "DefaultSlider";
    templ.alpha = 0.5f;
    templ.position_y = 0.75f;
    templ.angle_x = 0.125f;
    templ.align = UI_ALIGN_RIGHT;
    templ.shortcut_key = 27;
    templ.selection_frame_pass = 0;
    templ.on_click_script_call = "Go()";
    templ.required_control_interfaces = "GAMEPAD";
    templ.features_available = false;
    templ.visible = false;
    templ.visibility_value = 0.0f;
    templ.width_before_scaling = 99.0f;
    templ.control_mask = UI_PLAYER_2;
    templ.selection_priority = 99;
    templ.ui_scale_modifier = 1.0f;
    templ.position_offset_x = 0.5f;
    templ.user_string = "theirs";
    templ.save_to_ui_xml = false;
    comp.name = "knob";
    comp.required_features = "KEEP";
    ASSERT_TRUE(comp.CopyValues(&templ));
    EXPECT_EQ(&templ, comp.template_comp);
    EXPECT_FLOAT_EQ(0.5f, comp.alpha);
    EXPECT_FLOAT_EQ(0.75f, comp.position_y);
    EXPECT_FLOAT_EQ(0.125f, comp.angle_x);
    EXPECT_EQ(UI_ALIGN_RIGHT, comp.align);
    EXPECT_EQ(27, comp.shortcut_key);
    EXPECT_EQ(0, comp.selection_frame_pass);
    EXPECT_STREQ("Go()", comp.on_click_script_call.c_str());
    EXPECT_STREQ("GAMEPAD", comp.required_control_interfaces.c_str());
    EXPECT_STREQ("KEEP", comp.required_features.c_str());  // the template's is empty
    EXPECT_FALSE(comp.features_available);
    EXPECT_FALSE(comp.visible);
    EXPECT_FLOAT_EQ(0.0f, comp.visibility_value);
    // Not copied.
    EXPECT_STREQ("knob", comp.name.c_str());
    EXPECT_FLOAT_EQ(0.0f, comp.width_before_scaling);
    EXPECT_EQ(UI_PLAYER_ANY, comp.control_mask);
    EXPECT_EQ(10, comp.selection_priority);
    EXPECT_FLOAT_EQ(0.0f, comp.ui_scale_modifier);
    EXPECT_FLOAT_EQ(0.0f, comp.position_offset_x);
    EXPECT_EQ(nullptr, comp.user_string.text);
    EXPECT_TRUE(comp.save_to_ui_xml);
}

TEST_F(UICompPropertiesTest, ApplyTemplateReleasesAndReacquiresOnlyWithResourcesLoaded) {
    ScreenManager& sm = ScreenManager::Instance();
    sm.template_set = new UISet("templates");
    UIComp* templ = new UIComp;
    templ->type = UICOMP_WARPGRID;
    templ->name = "RedSlider";
    templ->UpdateNameHash();
    templ->alpha = 0.5f;
    sm.template_set->AddComponent(templ);

    for (bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "resources loaded" : "resources not loaded");
        Screen screen;
        screen.SetName("shop");
        screen.ui_set = new UISet("shop");
        screen.ui_set->resources_loaded = loaded;
        ResourceRecordingComp comp;
        comp.screen = &screen;
        comp.ApplyTemplate("RedSlider");
        EXPECT_EQ(templ, comp.template_comp);
        EXPECT_FLOAT_EQ(0.5f, comp.alpha);
        if (loaded) {
            EXPECT_EQ((std::vector<int32_t>{UI_RESOURCES_RELEASE, UI_RESOURCES_ACQUIRE}), comp.states);
            EXPECT_EQ((std::vector<float>{1.0f, 0.5f}), comp.alphas);  // released before, acquired after
        } else {
            EXPECT_TRUE(comp.states.empty());
        }
    }
    EXPECT_TRUE(Popups().empty());
}

TEST_F(UICompPropertiesTest, MissingTemplatesAreReportedWithTheirPlace) {
    ScreenManager& sm = ScreenManager::Instance();
    sm.template_set = new UISet("templates");
    UIComp* templ = new UIComp;
    templ->type = UICOMP_WARPGRID;
    templ->name = "RedSlider";
    templ->UpdateNameHash();
    sm.template_set->AddComponent(templ);

    Screen screen;
    screen.SetName("shop");
    screen.ui_set = new UISet("ui/shop.xml");
    ResourceRecordingComp comp;
    comp.name = "knob";
    comp.screen = &screen;
    comp.ApplyTemplate("redslider");  // exact names only
    comp.screen = nullptr;
    comp.ApplyTemplate("Missing");
    EXPECT_EQ(nullptr, comp.template_comp);
    EXPECT_EQ((std::vector<std::string>{
                  "Component template 'redslider' for 'knob' not found in 'ui/shop.xml'.",
                  "Component template 'Missing' for 'knob' not found in 'templates.xml'.",
              }),
              Popups());
}

TEST_F(UICompPropertiesTest, BaseCloneReportsAndStillBuildsACopyUnderTheSameParent) {
    UIComp templ, parent, source;
    templ.type = source.type = UICOMP_WARPGRID;
    source.name = "knob";
    source.alpha = 0.25f;
    source.set_index = 3;
    source.SetParent(&parent);
    source.template_comp = &templ;
    source.user_string = "own";
    UIComp* clone = source.Clone("knob2");
    ASSERT_NE(nullptr, clone);
    EXPECT_STREQ("knob2", clone->name.c_str());
    EXPECT_EQ(static_cast<int32_t>((((('k' * 37u + 'n') * 37u + 'o') * 37u + 'b') * 37u + '2')), clone->name_hash);
    EXPECT_EQ(UICOMP_WARPGRID, clone->type);
    EXPECT_FLOAT_EQ(0.25f, clone->alpha);
    EXPECT_EQ(&templ, clone->template_comp);
    EXPECT_EQ(&parent, clone->parent);
    EXPECT_EQ(-1, clone->set_index);
    EXPECT_EQ(nullptr, clone->user_string.text);
    EXPECT_EQ(2, parent.children.Count());
    EXPECT_EQ((std::vector<std::string>{"Trying to clone 'knob2' as UIComp base class. It makes no sense."}), Popups());
    clone->SetParent(nullptr);
    delete clone;
}

// ---- Bitmaps

// Bitmap loads and releases as a list of "load NAME MODE" and "release NAME" lines; one
// bitmap per name.
std::vector<std::string> g_bitmap_calls;
std::map<std::string, dr_bitmap_t> g_bitmaps;

dr_bitmap_t* RecordLoadBitmap(const char* bitmap_name, int cache_mode) {
    g_bitmap_calls.push_back("load " + std::string(bitmap_name) + " " + std::to_string(cache_mode));
    dr_bitmap_t& bitmap = g_bitmaps[bitmap_name];
    bitmap.name = const_cast<char*>(g_bitmaps.find(bitmap_name)->first.c_str());
    return &bitmap;
}

void RecordReleaseBitmap(dr_bitmap_t* bitmap) { g_bitmap_calls.push_back("release " + std::string(bitmap->name)); }

class UICompBitmapTest : public UICompPropertiesTest {
protected:
    void SetUp() override {
        UICompPropertiesTest::SetUp();
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        graphics->DR_Graphics_LoadBitmap = RecordLoadBitmap;
        graphics->DR_Graphics_ReleaseBitmap = RecordReleaseBitmap;
        g_bitmap_calls.clear();
        screen_.ui_set = new UISet("ui/shop.xml");
    }
    void TearDown() override {
        g_bitmaps.clear();
        UICompPropertiesTest::TearDown();
    }
    Screen screen_;
};

TEST_F(UICompBitmapTest, SetBitmapTakesReferencesByCacheModeAndResourceState) {
    struct Case {
        const char* what;
        int32_t cache_mode;
        bool resources_loaded, available;
        const char* held;
        const char* new_name;
        std::vector<std::string> calls;
        const char* result;
    } cases[] = {
        {"preload takes a reference at once", UI_CACHE_PRELOAD, false, true, nullptr, "a", {"load a 4"}, "a"},
        {"load on enter only finds the handle", UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE, false, true, nullptr, "a",
         {"load a 0"}, "a"},
        {"loaded resources: the old one goes, the new one is referenced",
         UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE, true, true, "b", "a", {"load a 0", "release b", "load a 4"}, "a"},
        {"loaded resources with preload: one reference only", UI_CACHE_PRELOAD, true, true, "b", "a",
         {"load a 4", "release b"}, "a"},
        {"the same name changes nothing", UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE, true, true, "a", "a", {}, "a"},
        {"an empty name releases and leaves none", UI_CACHE_LOAD_ON_ENTER_NEVER_RELEASE, true, true, "b", "", {"release b"},
         nullptr},
        {"requirements not met: no references", UI_CACHE_PRELOAD, true, false, "b", "a", {"load a 0"}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_bitmap_calls.clear();
        UIComp comp;
        comp.type = UICOMP_WARPGRID;
        comp.screen = &screen_;
        screen_.ui_set->resources_loaded = c.resources_loaded;
        comp.features_available = c.available;
        comp.cache_mode = c.cache_mode;
        comp.bm_selector = c.held ? RecordLoadBitmap(c.held, 0) : nullptr;
        g_bitmap_calls.clear();
        comp.SetBitmap(&comp.bm_selector, c.new_name);
        EXPECT_EQ(c.calls, g_bitmap_calls);
        if (c.result) {
            ASSERT_NE(nullptr, comp.bm_selector);
            EXPECT_STREQ(c.result, comp.bm_selector->name);
        } else {
            EXPECT_EQ(nullptr, comp.bm_selector);
        }
    }
}

TEST_F(UICompBitmapTest, ReleaseBitmapOnlyWhileResourcesAreLoadedAndRequirementsMet) {
    struct Case {
        bool has_screen, resources_loaded, available;
        bool released;
    } cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {true, true, false, false},
        {false, true, true, false},
    };
    for (const Case& c : cases) {
        g_bitmap_calls.clear();
        UIComp comp;
        comp.screen = c.has_screen ? &screen_ : nullptr;
        screen_.ui_set->resources_loaded = c.resources_loaded;
        comp.features_available = c.available;
        dr_bitmap_t* bitmap = RecordLoadBitmap("a", 0);
        g_bitmap_calls.clear();
        comp.ReleaseBitmap(bitmap);
        comp.ReleaseBitmap(nullptr);
        EXPECT_EQ(c.released ? std::vector<std::string>{"release a"} : std::vector<std::string>{}, g_bitmap_calls);
    }
}

// ---- References a copy holds

// References per resource name: a sound load takes one, a bitmap load takes one unless it only
// looks the bitmap up (cache mode 0), a release gives one back.
std::map<std::string, int> g_references;
std::map<std::string, dr_sound_t> g_counted_sounds;

dr_sound_t* CountLoadSound(const char* sound_name) {
    dr_sound_t& sound = g_counted_sounds[sound_name];
    sound.name = const_cast<char*>(g_counted_sounds.find(sound_name)->first.c_str());
    g_references[sound_name]++;
    return &sound;
}
void CountReleaseSound(dr_sound_t* sound) { g_references[sound->name]--; }
dr_bitmap_t* CountLoadBitmap(const char* bitmap_name, int cache_mode) {
    if (cache_mode != 0) g_references[bitmap_name]++;
    return RecordLoadBitmap(bitmap_name, cache_mode);
}
void CountReleaseBitmap(dr_bitmap_t* bitmap) { g_references[bitmap->name]--; }

class UICompReferencesTest : public UICompPropertiesTest {
protected:
    void SetUp() override {
        UICompPropertiesTest::SetUp();
        dr_audio_api_t* audio = engine_.Fake(&dr_api_t::audio);
        audio->DR_Audio_LoadSound = CountLoadSound;
        audio->DR_Audio_ReleaseSound = CountReleaseSound;
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        graphics->DR_Graphics_LoadBitmap = CountLoadBitmap;
        graphics->DR_Graphics_ReleaseBitmap = CountReleaseBitmap;
        screen_.ui_set = new UISet("ui/shop.xml");
        screen_.ui_set->resources_loaded = true;
        g_references.clear();
    }
    void TearDown() override {
        g_counted_sounds.clear();
        g_bitmaps.clear();
        g_bitmap_calls.clear();
        UICompPropertiesTest::TearDown();
    }
    Screen screen_;
};

// A copy of a template holds references of its own on the template's sounds and selector
// bitmap: when the copy changes or drops them, the template's stay. A component's sounds go
// with it.
TEST_F(UICompReferencesTest, ACopyHoldsItsOwnReferencesOnTheTemplatesSoundsAndSelector) {
    struct Case {
        const char* property;
        const char* held;
        const char* other;
        bool released_with_component;
    } cases[] = {
        {"snd_over", "sfx/click", "sfx/beep", true},
        {"snd_press", "sfx/click", "sfx/beep", true},
        {"snd_release", "sfx/click", "sfx/beep", true},
        {"bm_selector", "ui/frame", "ui/glow", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        g_references.clear();
        {
            UIComp templ;
            templ.type = UICOMP_WARPGRID;
            templ.cache_mode = UI_CACHE_PRELOAD;
            templ.SetPropertyValueFromString(c.property, c.held);
            ASSERT_EQ(1, g_references[c.held]);
            {
                UIComp copy;
                copy.type = UICOMP_WARPGRID;
                copy.screen = &screen_;
                ASSERT_TRUE(copy.CopyValues(&templ));
                EXPECT_STREQ(c.held, copy.GetPropertyValueAsString(c.property).c_str());
                EXPECT_EQ(2, g_references[c.held]);
                copy.SetPropertyValueFromString(c.property, c.other);
                EXPECT_EQ(1, g_references[c.held]);  // the template's own
                EXPECT_EQ(1, g_references[c.other]);
                // Copying again takes the template's back and lets the other go.
                ASSERT_TRUE(copy.CopyValues(&templ));
                EXPECT_EQ(2, g_references[c.held]);
                EXPECT_EQ(0, g_references[c.other]);
                // A template copied onto a copy that already has its resource takes nothing more.
                ASSERT_TRUE(copy.CopyValues(&templ));
                EXPECT_EQ(2, g_references[c.held]);
            }
            if (c.released_with_component) {
                EXPECT_EQ(1, g_references[c.held]);
            }
        }
        if (c.released_with_component) {
            EXPECT_EQ(0, g_references[c.held]);
        }
    }
    EXPECT_TRUE(Popups().empty());
}

// ---- Problem reports

TEST_F(UICompPropertiesTest, ProblemReportNamesKindComponentAndUISet) {
    Screen screen;
    screen.ui_set = new UISet("ui/shop.xml");
    UIComp comp;
    comp.type = UICOMP_NINEPATCH;
    comp.ReportProblem("no bitmap");
    comp.name = "frame";
    comp.screen = &screen;
    comp.ReportProblem("too small");
    comp.ReportProblem(nullptr);
    EXPECT_EQ((std::vector<std::string>{"NinePatch '(NULL)' @ (NO SCREEN): no bitmap",
                                        "NinePatch 'frame' @ ui/shop.xml: too small"}),
              Popups());
}

}  // namespace ui_comp_properties_test
