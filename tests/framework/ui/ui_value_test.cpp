// The value kinds' text forms (written and read back, with their edge rules), the resource
// kinds against recording services, and the common property list: its order, flags, second
// names and exact lookups.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/shader_effect_image.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_value.h"
#include "tests/support/test_engine.h"

namespace ui_value_test {

// A component with one field of every kind the common properties do not cover, and a bitmap
// setter that records what it was asked.
class ValueHolder : public UIComp {
public:
    void SetBitmap(dr_bitmap_t** member, const char* bitmap_name) override {
        bitmap_calls.push_back(std::string(member == &bitmap ? "bitmap:" : "other:") +
                               (bitmap_name ? bitmap_name : "(null)"));
    }

    int32_t pair[2] = {7, 7};
    float float_pair[2] = {7, 7};
    double real = 7;
    String file;
    dr_bitmap_t* bitmap = nullptr;
    dr_font_t* font = nullptr;
    ParticleEffect* effect = nullptr;
    Model* model = nullptr;
    std::vector<std::string> bitmap_calls;
};

// ---- Recording services for fonts and sounds

std::vector<std::string> g_calls;
dr_font_t g_fonts[2];
dr_sound_t g_sounds[2];
char g_font_names[2][8] = {"small", "large"};
char g_sound_names[2][8] = {"click", "beep"};

dr_font_t* FakeGetFont(const char* name) {
    g_calls.push_back(std::string("GetFont ") + (name ? name : "(null)"));
    for (dr_font_t& font : g_fonts) {
        if (name && strcmp(font.name, name) == 0) return &font;
    }
    return nullptr;
}
void FakeReleaseFont(dr_font_t* font) { g_calls.push_back(std::string("ReleaseFont ") + font->name); }
dr_sound_t* FakeLoadSound(const char* name) {
    g_calls.push_back(std::string("LoadSound ") + (name ? name : "(null)"));
    for (dr_sound_t& sound : g_sounds) {
        if (name && strcmp(sound.name, name) == 0) return &sound;
    }
    return nullptr;
}
void FakeReleaseSound(dr_sound_t* sound) { g_calls.push_back(std::string("ReleaseSound ") + sound->name); }

class UIValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        dr_graphics_api_t* graphics = engine_.Fake(&dr_api_t::graphics);
        graphics->DR_Graphics_GetFont = FakeGetFont;
        graphics->DR_Graphics_ReleaseFont = FakeReleaseFont;
        dr_audio_api_t* audio = engine_.Fake(&dr_api_t::audio);
        audio->DR_Audio_LoadSound = FakeLoadSound;
        audio->DR_Audio_ReleaseSound = FakeReleaseSound;
        for (int i = 0; i < 2; i++) {
            g_fonts[i] = dr_font_t{};
            g_fonts[i].name = g_font_names[i];
            g_sounds[i] = dr_sound_t{};
            g_sounds[i].name = g_sound_names[i];
        }
        g_calls.clear();
        UICompPropertyRegistry::Build();
    }
    void TearDown() override {
        UICompPropertyRegistry::Clear();
        ParticleEffectManager::Clear();
        ModelManager::FreeAll();
        ShaderEffectRegistry::Instance().Shutdown();
    }

    test_support::TestEngine engine_;
};

// The text a descriptor writes, "(null)" for a null text.
std::string Written(const UIValue& value, const UIComp* comp) {
    const String text = value.GetAsString(comp);
    return text.text ? std::string(text.text) : std::string("(null)");
}

const char* const kAlign = "RIGHT,BOTTOM,VCENTER,HCENTER";
const char* const kBlend = "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD";

TEST_F(UIValueTest, TextFormsReadAndWrite) {
    const std::string long_part(300, '5');
    const std::string long_element(300, 'A');
    const std::string long_list = "SHORT," + long_element;
    const std::string huge_element(2100, 'B');
    const std::string huge_list = "SHORT," + huge_element;
    const std::string long_first_pair = long_part + ",9";
    const std::string long_second_pair = "1," + long_part;
    const std::string long_color = "0.5," + long_part + ",0";

    UIValueBoolean boolean(UI_MEMBER(UIComp, visible), 0);
    UIValueInteger integer(UI_MEMBER(UIComp, selection_priority), 0);
    UIValueInteger2 integer2(UI_MEMBER(ValueHolder, pair), 0);
    UIValueFloat real(UI_MEMBER(UIComp, alpha), 0);
    UIValueFloat2 real2(UI_MEMBER(ValueHolder, float_pair), 0);
    UIValueDouble real64(UI_MEMBER(ValueHolder, real), 0);
    UIValueColor color(UI_MEMBER(UIComp, color), 0);
    UIValueString string(UI_MEMBER(UIComp, user_string), 0);
    UIValueFile file(UI_MEMBER(ValueHolder, file), 0);
    UIValueEnumeration blend(UI_MEMBER(UIComp, blend_mode), 0, kBlend);
    UIValueEnumeration long_enum(UI_MEMBER(UIComp, draw_mode), 0, long_list.c_str());
    UIValueEnumeration huge_enum(UI_MEMBER(UIComp, draw_mode), 0, huge_list.c_str());
    UIValueFlags align(UI_MEMBER(UIComp, align), 0, kAlign);
    UIValueFlags long_flags(UI_MEMBER(UIComp, align), 0, huge_list.c_str());

    struct Case {
        const char* what;
        const UIValue* value;
        // Read when set_value is false; otherwise the value is stored directly.
        const char* read;
        std::string written;
        bool set_value = false;
        int32_t value_int = 0;
    };
    std::vector<Case> cases = {
        {"boolean true", &boolean, "true", "true"},
        {"boolean 1", &boolean, "1", "true"},
        {"boolean upper-case TRUE is false", &boolean, "TRUE", "false"},
        {"boolean yes is false", &boolean, "yes", "false"},
        {"boolean 2 is false", &boolean, "2", "false"},
        {"boolean null is false", &boolean, nullptr, "false"},
        {"integer", &integer, "-42", "-42"},
        {"integer reads like atoi", &integer, "12abc", "12"},
        {"integer null is 0", &integer, nullptr, "0"},
        {"integer above the int range is held at its top", &integer, "99999999999", "2147483647"},
        {"integer below the int range is held at its bottom", &integer, "-99999999999", "-2147483648"},
        {"integer2", &integer2, "3,-4", "3,-4"},
        {"integer2 single number sets the second to 0", &integer2, "5", "5,0"},
        {"integer2 third part ignored", &integer2, "1,2,3", "1,2"},
        {"integer2 too long a part is 0", &integer2, long_first_pair.c_str(), "0,9"},
        {"integer2 null", &integer2, nullptr, "0,0"},
        {"integer2 parts outside the int range are held at its ends", &integer2, "99999999999,-99999999999",
         "2147483647,-2147483648"},
        {"float", &real, "0.25", "0.25"},
        {"float %g form", &real, "1234567", "1.23457e+06"},
        {"float null is 0", &real, nullptr, "0"},
        {"float2", &real2, "0.5,-1.5", "0.5,-1.5"},
        {"float2 single number sets the second to 0", &real2, "2.5", "2.5,0"},
        {"float2 too long a second part is 0", &real2, long_second_pair.c_str(), "1,0"},
        {"double through float", &real64, "0.1", "0.1"},
        {"double null is 0", &real64, nullptr, "0"},
        {"color", &color, "0.5,0.25,0,1", "0.5,0.25,0,1"},
        {"color one part: the others 1", &color, "0.5", "0.5,1,1,1"},
        {"color empty part is 0", &color, "0.5,,0.2", "0.5,0,0.2,1"},
        {"color ending in a comma: the rest 0", &color, "0.5,", "0.5,0,0,0"},
        {"color ending in a comma after three parts", &color, "0.1,0.2,0.3,", "0.1,0.2,0.3,0"},
        {"color fifth part ignored", &color, "0,0,0,0,0.5", "0,0,0,0"},
        {"color too long a part is 1", &color, long_color.c_str(), "0.5,1,0,1"},
        {"color empty text", &color, "", "0,1,1,1"},
        {"color null is white", &color, nullptr, "1,1,1,1"},
        {"string resolves escapes", &string, "a\\nb\\tc\\\\d\\re\\bf", "a\nb\tc\\d\re\bf"},
        {"string other escapes stand for themselves", &string, "\\q\\\"x\\'", "q\"x'"},
        {"string trailing backslash kept", &string, "end\\", "end\\"},
        {"string null is empty", &string, nullptr, "(null)"},
        {"file resolves escapes as a string", &file, "dir\\\\name.png", "dir\\name.png"},
        {"enumeration", &blend, "MULTIPLY_2X", "MULTIPLY_2X"},
        {"enumeration first element", &blend, "NULL", "NULL"},
        {"enumeration is case-sensitive", &blend, "normal", "NULL"},
        {"enumeration unknown is 0", &blend, "FANCY", "NULL"},
        {"enumeration null is 0", &blend, nullptr, "NULL"},
        {"enumeration prefix does not match", &blend, "MULTIPLY_", "NULL"},
        {"enumeration index past the list", &blend, nullptr, "(null)", true, 9},
        {"enumeration negative index", &blend, nullptr, "(null)", true, -1},
        {"enumeration element over 255 never matches", &long_enum, long_element.c_str(), "SHORT"},
        {"enumeration element over 2047 not written", &huge_enum, nullptr, "(null)", true, 1},
        {"flags", &align, "VCENTER,HCENTER", "VCENTER,HCENTER"},
        {"flags written in list order", &align, "HCENTER,RIGHT", "RIGHT,HCENTER"},
        {"flags unknown part ignored", &align, "HCENTER,MIDDLE", "HCENTER"},
        {"flags are case-sensitive", &align, "hcenter", ""},
        {"flags empty text", &align, "", ""},
        {"flags null", &align, nullptr, ""},
        {"flags bits past the list ignored", &align, nullptr, "BOTTOM", true, 0x32},
        {"flags element over 511 never matches", &long_flags, huge_element.c_str(), ""},
        {"flags short element of the same list", &long_flags, "SHORT", "SHORT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValueHolder comp;
        if (c.set_value) *c.value->member.In<int32_t>(&comp) = c.value_int;
        else c.value->SetFromString(&comp, c.read);
        EXPECT_EQ(c.written, Written(*c.value, &comp));
    }
}

TEST_F(UIValueTest, StoredValuesOfReadTexts) {
    ValueHolder comp;
    UIValueColor color(UI_MEMBER(UIComp, color), 0);
    color.SetFromString(&comp, "0.5,,0.2");
    EXPECT_FLOAT_EQ(0.5f, comp.color[0]);
    EXPECT_FLOAT_EQ(0.0f, comp.color[1]);
    EXPECT_FLOAT_EQ(0.2f, comp.color[2]);
    EXPECT_FLOAT_EQ(1.0f, comp.color[3]);

    UIValueDouble real64(UI_MEMBER(ValueHolder, real), 0);
    real64.SetFromString(&comp, "0.1");
    EXPECT_EQ(static_cast<double>(0.1f), comp.real);

    UIValueFlags align(UI_MEMBER(UIComp, align), 0, kAlign);
    align.SetFromString(&comp, "HCENTER,VCENTER");
    EXPECT_EQ(UI_ALIGN_HCENTER | UI_ALIGN_VCENTER, comp.align);
}

// Numbers are read by the C library's rules and written in its "%g" form, whatever their form.
TEST_F(UIValueTest, NumbersFollowTheCLibrarysReadingAndWriting) {
    UIValueFloat real(UI_MEMBER(UIComp, alpha), 0);
    UIValueColor color(UI_MEMBER(UIComp, color), 0);
    const char* const texts[] = {"0.1",   "-0",   "-.5",    ".5e1",  "5.",      "1e",    "1e+",      "12abc",
                                 " 2.5",  "+1.5", "0x10",   "-0x1p-2", "inf",   "-nan",  "1e-50",    "1e400",
                                 "-1e400", "3.4028235e38", "1.17549435e-38", "1e-45", "123456789", "-",  "e5",
                                 "0.000012345678", "999999.5", "1234567.5"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ValueHolder comp;
        real.SetFromString(&comp, text);
        const float expected = static_cast<float>(atof(text));
        EXPECT_EQ(0, memcmp(&expected, &comp.alpha, sizeof expected));
        char printed[64];
        snprintf(printed, sizeof printed, "%g", static_cast<double>(expected));
        EXPECT_EQ(std::string(printed), Written(real, &comp));
        const std::string colour_text = std::string(text) + "," + text + ",0.5," + text;
        color.SetFromString(&comp, colour_text.c_str());
        EXPECT_EQ(std::string(printed) + "," + printed + ",0.5," + printed, Written(color, &comp));
    }
}

// Text of a UI file arrives with its escapes already resolved: it is stored as it is, while
// every other kind reads it as its text form.
TEST_F(UIValueTest, FileTextIsStoredAsItIs) {
    struct Case {
        const char* what;
        bool file_text;
        const char* stored;
    } cases[] = {
        {"typed text resolves escapes", false, "a\nb"},
        {"file text kept", true, "a\\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ValueHolder comp;
        UIValueString string(UI_MEMBER(UIComp, user_string), 0);
        UIValueFile file(UI_MEMBER(ValueHolder, file), 0);
        if (c.file_text) {
            string.SetFromFileText(&comp, "a\\nb");
            file.SetFromFileText(&comp, "a\\nb");
        } else {
            string.SetFromString(&comp, "a\\nb");
            file.SetFromString(&comp, "a\\nb");
        }
        EXPECT_STREQ(c.stored, comp.user_string.c_str());
        EXPECT_STREQ(c.stored, comp.file.c_str());
        EXPECT_TRUE(string.IsEscapedInFiles());
        EXPECT_FALSE(file.IsEscapedInFiles());
    }
    ValueHolder comp;
    UIValueFloat real(UI_MEMBER(UIComp, alpha), 0);
    real.SetFromFileText(&comp, "0.75");
    EXPECT_FLOAT_EQ(0.75f, comp.alpha);
}

// ---- Resource kinds

TEST_F(UIValueTest, BitmapTextGoesThroughTheComponentsSetter) {
    ValueHolder comp;
    UIValueBitmap bitmap(UI_MEMBER(ValueHolder, bitmap), 0);
    EXPECT_EQ("(null)", Written(bitmap, &comp));
    bitmap.SetFromString(&comp, "ui/frame");
    bitmap.SetFromString(&comp, nullptr);
    EXPECT_EQ((std::vector<std::string>{"bitmap:ui/frame", "bitmap:(null)"}), comp.bitmap_calls);

    char none_name[] = "!NONE";
    dr_bitmap_t none{};
    none.name = none_name;
    comp.bitmap = &none;
    EXPECT_EQ("!NONE", Written(bitmap, &comp));
}

// A font taken by name keeps every earlier font: the engine hands out one reference per font
// and components share handles, so a release here would take the font from its other holders.
TEST_F(UIValueTest, FontByNameTakesTheNewFontAndReleasesNone) {
    ValueHolder first, second;
    UIValueFont font(UI_MEMBER(ValueHolder, font), 0);
    font.SetFromString(&first, "small");
    font.SetFromString(&second, "small");
    font.SetFromString(&second, "large");
    EXPECT_EQ(&g_fonts[0], first.font);
    EXPECT_EQ(&g_fonts[1], second.font);
    EXPECT_EQ("small", Written(font, &first));
    EXPECT_EQ((std::vector<std::string>{"GetFont small", "GetFont small", "GetFont large"}), g_calls);
    second.font = nullptr;
    EXPECT_EQ("(null)", Written(font, &second));
}

TEST_F(UIValueTest, SoundByNameReleasesTheHeldSoundFirst) {
    ValueHolder comp;
    UIValueSound sound(UI_MEMBER(UIComp, snd_press), 0);
    sound.SetFromString(&comp, "click");
    sound.SetFromString(&comp, "beep");
    sound.SetFromString(&comp, "missing");
    EXPECT_EQ((std::vector<std::string>{"LoadSound click", "ReleaseSound click", "LoadSound beep", "ReleaseSound beep",
                                        "LoadSound missing"}),
              g_calls);
    EXPECT_EQ(nullptr, comp.snd_press);
    comp.snd_press = &g_sounds[0];
    EXPECT_EQ("click", Written(sound, &comp));
}

TEST_F(UIValueTest, EffectByFileName) {
    ValueHolder comp;
    UIValueEffect effect(UI_MEMBER(ValueHolder, effect), 0);
    EXPECT_EQ("(null)", Written(effect, &comp));
    effect.SetFromString(&comp, "effects/sparks.xml");
    ASSERT_NE(nullptr, comp.effect);
    EXPECT_EQ("effects/sparks.xml", Written(effect, &comp));
    ParticleEffect* held = comp.effect;
    effect.SetFromString(&comp, "");
    EXPECT_EQ(held, comp.effect);
    effect.SetFromString(&comp, nullptr);
    EXPECT_EQ(held, comp.effect);
}

TEST_F(UIValueTest, ShaderEffectFindsOnlyUIEffects) {
    ShaderEffect* glow = new ShaderEffectUI(nullptr, nullptr);
    glow->name = "glow";
    glow->name_hash = ShaderEffect::HashName(glow->name.c_str());
    ShaderEffectRegistry::Instance().Add(glow);
    struct Case {
        const char* text;
        std::string written;
    } cases[] = {{"glow", "glow"}, {"missing", "(null)"}, {"", "(null)"}, {nullptr, "(null)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        ValueHolder comp;
        comp.shader_effect = glow;
        UIValueShaderEffect effect(UI_MEMBER(UIComp, shader_effect), 0);
        effect.SetFromString(&comp, c.text);
        EXPECT_EQ(c.written, Written(effect, &comp));
    }
}

// While a component's resources are held (here: it preloads) a model name is a counted
// reference; otherwise only the entry is found and the held model is not released.
TEST_F(UIValueTest, ModelByNameFollowsTheResourceState) {
    struct Case {
        const char* what;
        int32_t cache_mode;
        int32_t old_references_after, new_references_after;
    } cases[] = {
        {"preloading: old released, new acquired", UI_CACHE_PRELOAD, 0, 1},
        {"not loaded: entry only", UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelManager::FreeAll();
        ValueHolder comp;
        comp.cache_mode = c.cache_mode;
        UIValueModel model(UI_MEMBER(ValueHolder, model), 0);
        comp.model = ModelManager::GetModel("models/old");
        model.SetFromString(&comp, "models/new");
        ASSERT_NE(nullptr, comp.model);
        EXPECT_EQ("models/new", Written(model, &comp));
        EXPECT_EQ(c.old_references_after, ModelManager::FindOrAddModel("models/old")->references);
        EXPECT_EQ(c.new_references_after, comp.model->references);
        model.SetFromString(&comp, "");
        EXPECT_EQ(nullptr, comp.model);
        EXPECT_EQ("(null)", Written(model, &comp));
    }
}

TEST_F(UIValueTest, ComponentWithoutScreenRefersToNone) {
    ValueHolder comp, other;
    comp.parent = &other;
    other.name = "other";
    UIValueUIComponent parent(UI_MEMBER(UIComp, parent), 0);
    EXPECT_EQ("other", Written(parent, &comp));
    parent.SetFromString(&comp, "other");
    EXPECT_EQ(nullptr, comp.parent);
    EXPECT_EQ("(null)", Written(parent, &comp));
}

// ---- The common property list

TEST_F(UIValueTest, CommonListOrderAndFlags) {
    const UICompPropertyList* list = UICompPropertyRegistry::GetList(UICOMP_LIGHT);
    ASSERT_NE(nullptr, list);
    const int32_t S = UIVALUE_SAVED;
    struct Case {
        int index;
        const char* name;
        int32_t kind;
        int32_t flags;
    } cases[] = {
        {0, "name", UIVALUE_KIND_STRING, S | UIVALUE_NOT_READ | UIVALUE_NAME},
        {1, "type", UIVALUE_KIND_ENUMERATION, UIVALUE_READ_ONLY | S | UIVALUE_ALWAYS_SAVED | UIVALUE_NOT_READ},
        {2, "inherit", UIVALUE_KIND_UICOMPONENT, UIVALUE_READ_ONLY | S | UIVALUE_NOT_READ},
        {3, "parent", UIVALUE_KIND_UICOMPONENT, S | UIVALUE_NOT_READ},
        {4, "tooltip_text", UIVALUE_KIND_STRING, S | UIVALUE_DYNAMIC},
        {10, "angle.z", UIVALUE_KIND_FLOAT, S},
        {11, "angle", UIVALUE_KIND_FLOAT, UIVALUE_NOT_READ | UIVALUE_HIDDEN},
        {12, "position_offset.x", UIVALUE_KIND_FLOAT, 0},
        {26, "visible_for_control_interface", UIVALUE_KIND_ENUMERATION, S},
        {31, "width", UIVALUE_KIND_FLOAT, UIVALUE_READ_ONLY},
        {38, "color", UIVALUE_KIND_COLOR, S},
        {42, "color.a", UIVALUE_KIND_FLOAT, UIVALUE_HIDDEN},
        {43, "scale", UIVALUE_KIND_FLOAT, S | UIVALUE_NEEDS_REFRESH},
        {44, "scale_multiplier", UIVALUE_KIND_FLOAT, UIVALUE_NEEDS_REFRESH},
        {46, "alpha", UIVALUE_KIND_FLOAT, 0},
        {51, "align", UIVALUE_KIND_FLAGS, S},
        {55, "shader_effect", UIVALUE_KIND_SHADEREFFECT, S},
        {57, "snd_press", UIVALUE_KIND_SOUND, S},
        {59, "bm_selector", UIVALUE_KIND_BITMAP, S},
        {60, "user_string", UIVALUE_KIND_STRING, S},
    };
    // The light's one own entry follows the 61 common entries.
    ASSERT_EQ(62, list->Count());
    EXPECT_STREQ("light.radius", (*list)[61].name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UICompPropertyEntry& entry = (*list)[c.index];
        EXPECT_STREQ(c.name, entry.name);
        EXPECT_EQ(c.kind, entry.descriptor->kind);
        EXPECT_EQ(c.flags, entry.descriptor->flags);
    }
    // Every kind's list starts with the same names.
    for (int32_t kind = UICOMP_ALIGNER; kind < UICOMP_TYPE_COUNT; kind++) {
        const UICompPropertyList* other = UICompPropertyRegistry::GetList(kind);
        ASSERT_NE(nullptr, other);
        ASSERT_GE(other->Count(), 61);
        for (int i = 0; i < 61; i++) EXPECT_STREQ((*list)[i].name, (*other)[i].name);
    }
}

// Only the flags keep "angle" out of UI files: the reader skips NOT_READ entries and the
// writer takes SAVED ones only; "tooltip_text" is saved only with dynamic content on.
TEST_F(UIValueTest, SecondNamesShareTheirValue) {
    UIComp comp;
    struct Case {
        const char* property;
        const char* text;
        float* field;
    } cases[] = {
        {"angle", "0.5", &comp.angle_z},
        {"color.r", "0.1", &comp.color[0]},
        {"color.g", "0.2", &comp.color[1]},
        {"color.b", "0.3", &comp.color[2]},
        {"color.a", "0.4", &comp.color[3]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const UICompPropertyEntry* entry = UICompPropertyRegistry::Find(UICOMP_LIGHT, c.property);
        ASSERT_NE(nullptr, entry);
        entry->descriptor->SetFromString(&comp, c.text);
        EXPECT_FLOAT_EQ(static_cast<float>(atof(c.text)), *c.field);
    }
    EXPECT_EQ("0.1,0.2,0.3,0.4", Written(*UICompPropertyRegistry::Find(UICOMP_LIGHT, "color")->descriptor, &comp));
    EXPECT_EQ("0.5", Written(*UICompPropertyRegistry::Find(UICOMP_LIGHT, "angle.z")->descriptor, &comp));
    const UIValue* angle = UICompPropertyRegistry::Find(UICOMP_LIGHT, "angle")->descriptor;
    EXPECT_FALSE(angle->flags & UIVALUE_SAVED);
    EXPECT_TRUE(angle->flags & UIVALUE_NOT_READ);
}

TEST_F(UIValueTest, CommonDefaultsAsWritten) {
    UIComp comp;
    comp.type = UICOMP_LISTBOX;
    struct Case {
        const char* property;
        const char* written;
    } cases[] = {
        {"type", "LISTBOX"},
        {"color", "1,1,1,1"},
        {"visible", "true"},
        {"custom_draw", "false"},
        {"selection_priority", "10"},
        {"control_mask", "PLAYER_ANY"},
        {"scale_type", "RELATIVE_TO_SCREEN_SIZE"},
        {"blend_mode", "NORMAL"},
        {"pixel_filter", "LINEAR"},
        {"cache_mode", "LOAD_ON_ENTER_RELEASE_ON_LEAVE"},
        {"draw_mode", "DRAW_NORMAL"},
        {"visible_for_control_interface", "NULL"},
        {"align", ""},
        {"visibility_animation_time_multiplier", "3"},
        {"width", "16"},
        {"snd_over", "(null)"},
        {"inherit", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const UICompPropertyEntry* entry = UICompPropertyRegistry::Find(comp.type, c.property);
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(c.written, Written(*entry->descriptor, &comp));
    }
}

TEST_F(UIValueTest, LookupsAreExact) {
    struct Case {
        int32_t kind;
        const char* name;
        bool found;
    } cases[] = {
        {UICOMP_LIGHT, "position.x", true},
        {UICOMP_LIGHT, "Position.x", false},
        {UICOMP_LIGHT, "position.x ", false},
        {UICOMP_LIGHT, "position", false},
        {UICOMP_LIGHT, "", false},
        {UICOMP_LIGHT, nullptr, false},
        {UICOMP_UNKNOWN, "name", false},
        {UICOMP_TYPE_COUNT, "name", false},
        {-1, "name", false},
        {UICOMP_CODEEDITOR, "user_string", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.found, UICompPropertyRegistry::Find(c.kind, c.name) != nullptr);
    }
    EXPECT_EQ(nullptr, UICompPropertyRegistry::GetList(UICOMP_UNKNOWN));
    EXPECT_EQ(nullptr, UICompPropertyRegistry::GetList(UICOMP_TYPE_COUNT));
}

// Lookups stay exact when a kind's list grows after it was built: the new entry is found, the
// first entry of a name still wins, and other kinds do not see it.
TEST_F(UIValueTest, EntriesAppendedAfterBuildAreFound) {
    UICompPropertyList* list = const_cast<UICompPropertyList*>(UICompPropertyRegistry::GetList(UICOMP_LIGHT));
    ASSERT_NE(nullptr, list);
    const UICompPropertyEntry* first = UICompPropertyRegistry::Find(UICOMP_LIGHT, "position.x");
    ASSERT_NE(nullptr, first);
    const UIValue* first_descriptor = first->descriptor;
    UIValue* late = new UIValueFloat(UI_MEMBER(UIComp, alpha), 0);
    UICompPropertyRegistry::Append(list, "late_entry", late);
    UICompPropertyRegistry::Append(list, "position.x", new UIValueFloat(UI_MEMBER(UIComp, alpha), 0));
    const UICompPropertyEntry* found = UICompPropertyRegistry::Find(UICOMP_LIGHT, "late_entry");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(late, found->descriptor);
    EXPECT_EQ(first_descriptor, UICompPropertyRegistry::Find(UICOMP_LIGHT, "position.x")->descriptor);
    EXPECT_EQ(nullptr, UICompPropertyRegistry::Find(UICOMP_MARKER, "late_entry"));
    EXPECT_EQ(nullptr, UICompPropertyRegistry::Find(UICOMP_LIGHT, "late_entr"));
}

TEST_F(UIValueTest, BuildOnceClearEmpties) {
    const int count = UICompPropertyRegistry::GetList(UICOMP_RECTANGLE)->Count();
    UICompPropertyRegistry::Build();
    EXPECT_EQ(count, UICompPropertyRegistry::GetList(UICOMP_RECTANGLE)->Count());
    EXPECT_TRUE(UICompPropertyRegistry::IsBuilt());
    UICompPropertyRegistry::Clear();
    EXPECT_FALSE(UICompPropertyRegistry::IsBuilt());
    EXPECT_EQ(0, UICompPropertyRegistry::GetList(UICOMP_RECTANGLE)->Count());
    EXPECT_EQ(nullptr, UICompPropertyRegistry::Find(UICOMP_RECTANGLE, "name"));
    UICompPropertyRegistry::Build();
    EXPECT_EQ(count, UICompPropertyRegistry::GetList(UICOMP_RECTANGLE)->Count());
}

}  // namespace ui_value_test
