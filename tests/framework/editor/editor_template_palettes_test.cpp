// The light, sound source and marker palettes over the editor fixture: the templates of the
// editor database become entries with their values and fall-backs, the buttons show squares
// sized by reach and the palettes' labels, and a placed object carries its template while the
// template itself runs no script. The project's own templates and sound scape load too.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "framework/editor/editor_light_palette.h"
#include "framework/editor/editor_marker_palette.h"
#include "framework/editor/editor_sound_source_palette.h"
#include "framework/script/squirrel_manager.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recording_graphics.h"

namespace editor_template_palettes_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

// The file search the sound source palette sees.
std::vector<std::string>& FoundFiles() {
    static std::vector<std::string> files;
    return files;
}

// The fake listing's own list, which is never released; every other list (the search paths the
// script compiler asks for) goes to the engine's release.
dr_string_list_t& FakeList() {
    static dr_string_list_t list;
    return list;
}

void (*engine_release)(dr_string_list_t*) = nullptr;

void ReleaseUnlessFake(dr_string_list_t* released) {
    if (released != &FakeList() && engine_release) engine_release(released);
}

dr_string_list_t* FindFiles(const char* path, const char* wildcards, bool recursive) {
    static std::vector<char*> items;
    dr_string_list_t& list = FakeList();
    if (!path || strcmp(path, "sound-scapes/") != 0 || !wildcards || strcmp(wildcards, "*.xml") != 0 || !recursive) {
        return nullptr;
    }
    items.clear();
    for (std::string& name : FoundFiles()) items.push_back(&name[0]);
    list.items = items.data();
    list.count = static_cast<int>(items.size());
    return &list;
}

// The texts drawn since the recording was reset, in order.
std::vector<std::string> DrawnTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (strcmp(call->name, "DrawText") == 0) texts.push_back(call->text);
    }
    return texts;
}

// The first recorded call of that name; null when there is none.
const dr_recorded_graphics_call_t* FirstCall(const char* name) {
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (strcmp(call->name, name) == 0) return call;
    }
    return nullptr;
}

class EditorTemplatePalettesTest : public stage_editor_test::StageEditorProjectUIFixture {
protected:
    void SetUp() override {
        StageEditorProjectUIFixture::SetUp();
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        saved_find_ = dr->fs->DR_FileSystem_FindFiles;
        dr->fs->DR_FileSystem_FindFiles = FindFiles;
        saved_release_ = dr->DR_ReleaseStringList;
        engine_release = saved_release_;
        dr->DR_ReleaseStringList = ReleaseUnlessFake;
        ClearCommandWords();
        RegisterCommandWord("null", "");
        open_ = RegisterCommandWord("open", "");
        close_ = RegisterCommandWord("close", "");
    }
    void TearDown() override {
        ClearCommandWords();
        dr->fs->DR_FileSystem_FindFiles = saved_find_;
        dr->DR_ReleaseStringList = saved_release_;
        FoundFiles().clear();
        PopScreens();
        FreeEditor();
        SoundScape::FreeAll();  // the scapes the sound source palettes read, once no source plays them
        StopServices();
    }
    // The editor database with the arrays given, read anew by the next palette refresh.
    static void SetEditorDatabase(const std::string& arrays) {
        ui_test::UIServices::Files()["editor/editor.xml"] = PROLOG "<root>" + arrays + "</root>";
        DataManager::GetProgramInstance().UnloadDatabaseByName("editor/editor.xml");
    }
    UIComp* Button() {
        UIComp* button = editor_->GetComp("ObjectPalette_0");
        EXPECT_NE(button, nullptr);
        return button;
    }

    dr_string_list_t* (*saved_find_)(const char*, const char*, bool) = nullptr;
    void (*saved_release_)(dr_string_list_t*) = nullptr;
    uint16_t open_ = 0, close_ = 0;
};

// ---- Lights. ----

const char* const kLights =
    "<array id=\"light_templates\">"
    "<node id=\"a\" name=\"Lamp\" type=\"POINT\" color=\"0.5,0.25,0.75\" />"
    "<node id=\"b\" type=\"SPOT\" cone_angle_spread=\"45\" color=\"0.2,0.4\" radius=\"500\" direction=\"0,0,2\" "
    "intensity=\"2\" affects_dynamic_actors=\"no\" />"
    "<node id=\"c\" name=\"Area\" type=\"AREA\" />"
    "<node id=\"d\" name=\"Untyped\" />"
    "<node id=\"e\" type=\"DIRECTIONAL\" color=\"1,,0.5,\" radius=\"2000\" direction=\"1,2,2\" "
    "affects_dynamic_actors=\"TRUE\" />"
    "</array>";

TEST_F(EditorTemplatePalettesTest, LightTemplatesBecomeEntriesWithTheirValuesAndFallbacks) {
    SetEditorDatabase(kLights);
    EditorLightPalette palette;
    EXPECT_STREQ(palette.GetName(), "LightPalette");
    palette.SetFilter(nullptr, 0);
    struct Row {
        const char* label;
        int32_t type;
        float color[3];
        float intensity, radius;
        float direction[3];
        int cone_degrees;
        uint8_t affects_dynamic;
    };
    const float third = 1.0f / std::sqrt(3.0f);
    const Row rows[] = {
        {"Lamp", LIGHT_TYPE_POINT, {0.5f, 0.25f, 0.75f}, 1.0f, 200.0f, {third, third, third}, 180, 1},
        {"SPOT 45", LIGHT_TYPE_SPOT, {0.2f, 0.4f, 1.0f}, 2.0f, 500.0f, {0, 0, 1}, 45, 0},  // blue missing: 1
        {"DIRECTIONAL",
         LIGHT_TYPE_DIRECTIONAL,
         {1.0f, 0.0f, 0.5f},
         1.0f,
         2000.0f,
         {1 / 3.0f, 2 / 3.0f, 2 / 3.0f},
         180,
         1},
    };
    ASSERT_EQ(palette.GetEntryCount(), 3);  // the unknown and the missing type are skipped
    for (int i = 0; i < 3; i++) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.label);
        const EditorLightPalette::Entry* entry = palette.GetEntry(i);
        ASSERT_NE(entry->item.light, nullptr);
        const SOLight& light = *entry->item.light;
        EXPECT_TRUE(entry->key.IsEmpty());
        EXPECT_STREQ(EditorLightPalette::LabelOf(*entry).c_str(), row.label);
        EXPECT_EQ(light.light_type, row.type);
        for (int c = 0; c < 3; c++) EXPECT_FLOAT_EQ(light.color[c], row.color[c]) << c;
        for (int c = 0; c < 3; c++) EXPECT_NEAR(light.direction[c], row.direction[c], 1e-6f) << c;
        EXPECT_FLOAT_EQ(light.intensity, row.intensity);
        EXPECT_FLOAT_EQ(light.radius, row.radius);
        EXPECT_EQ(static_cast<int>(entry->item.light->cone_angle * 57.29577951308232), row.cone_degrees);
        EXPECT_EQ(light.affects_dynamic_actors, row.affects_dynamic);
    }
    // Light entries have no key: a positive filter term hides them all, a negative one none.
    palette.SetFilter("Lamp", 0);
    EXPECT_EQ(palette.GetEntryCount(), 0);
    palette.SetFilter("-Lamp", 0);
    EXPECT_EQ(palette.GetEntryCount(), 3);
}

TEST_F(EditorTemplatePalettesTest, ComponentsMissingAreOneEmptyAreZero) {
    struct Case {
        const char* text;
        float expected[4];
    };
    const std::string long_component(64, '5');
    const std::string with_long = "0.5," + long_component + ",2";
    const Case cases[] = {
        {"0.5,0.25,0.75,0.1", {0.5f, 0.25f, 0.75f, 0.1f}},
        {"0.5,0", {0.5f, 0.0f, 1.0f, 1.0f}},    // missing components are 1
        {"1,,0.5,", {1.0f, 0.0f, 0.5f, 0.0f}},  // empty ones, also after a last comma, are 0
        {"", {0.0f, 1.0f, 1.0f, 1.0f}},
        {with_long.c_str(), {0.5f, 1.0f, 2.0f, 1.0f}},  // over 63 characters: 1
    };
    for (const Case& c : cases) {
        float out[4];
        EditorLightPalette::ReadComponents(c.text, out, 4);
        for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(out[k], c.expected[k]) << c.text << " component " << k;
    }
}

TEST_F(EditorTemplatePalettesTest, LightButtonsShowASquareSizedByRadiusAndTheLabel) {
    SetEditorDatabase(kLights);
    EditorLightPalette palette;
    palette.SetFilter(nullptr, 0);
    UIComp* button = Button();
    ASSERT_NE(button, nullptr);
    struct Case {
        int entry;
        float share;  // of the button's size
        const char* text;
        bool line;
    };
    for (const Case& c :
         {Case{0, 0.2f, "Lamp", false}, Case{1, 0.5f, "SPOT 45", false}, Case{2, 1.0f, "DIRECTIONAL", true}}) {
        SCOPED_TRACE(c.text);
        DRI_ResetRecordingGraphics();
        palette.DrawEntry(palette.GetEntry(c.entry), button);
        const dr_recorded_graphics_call_t* rect = FirstCall("DrawRect");
        ASSERT_NE(rect, nullptr);
        EXPECT_FLOAT_EQ(rect->values[2], button->width * c.share);
        EXPECT_FLOAT_EQ(rect->values[3], button->height * c.share);
        EXPECT_FLOAT_EQ(rect->values[0], -button->width * c.share / 2.0f);  // centred
        EXPECT_EQ(DrawnTexts(), std::vector<std::string>{c.text});
        EXPECT_EQ(FirstCall("DrawLine") != nullptr, c.line);  // only a directional light's direction
    }
}

TEST_F(EditorTemplatePalettesTest, APlacedLightCarriesItsTemplateAndKeepsItsDirectionWhenMoved) {
    SetEditorDatabase(kLights);
    EditorLightPalette palette;
    palette.SetFilter(nullptr, 0);
    for (const int index : {1, 2}) {
        SCOPED_TRACE(index);
        palette.SetSelectedIndex(index);
        const SOLight& from = *palette.GetEntry(index)->item.light;
        StageObject* object = palette.CreateStageObject();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(palette.GetPlacedObject(), object);
        ASSERT_EQ(object->type, SO_TYPE_LIGHT);
        SOLight* light = static_cast<SOLight*>(object);
        EXPECT_NE(light->serial, 0u);
        EXPECT_FLOAT_EQ(light->transform.position[2], EditorLightPalette::kPlacedHeight);
        EXPECT_EQ(light->light_type, from.light_type);
        for (int c = 0; c < 3; c++) EXPECT_FLOAT_EQ(light->color[c], from.color[c]);
        EXPECT_FLOAT_EQ(light->intensity, from.intensity);
        EXPECT_FLOAT_EQ(light->radius, from.radius);
        EXPECT_FLOAT_EQ(light->cone_angle, from.cone_angle);
        EXPECT_EQ(light->affects_dynamic_actors, from.affects_dynamic_actors);
        // Dragged into place, the light is moved: its direction comes from its turn then.
        stage_.SetStageObjectPosition(light, vec3_t{300.0f, 200.0f, -120.0f});
        for (int c = 0; c < 3; c++) EXPECT_NEAR(light->direction[c], from.direction[c], 1e-5f) << c;
    }
    palette.SetPlacedObject(nullptr);
    EXPECT_EQ(palette.GetPlacedObject(), nullptr);

    // Without templates nothing is offered and nothing is placed.
    SetEditorDatabase("");
    palette.SetFilter("CLEAROUT", 0);
    palette.SetFilter(nullptr, 0);
    EXPECT_EQ(palette.GetEntryCount(), 0);
    EXPECT_EQ(palette.CreateStageObject(), nullptr);
    EXPECT_EQ(palette.GetPlacedObject(), nullptr);
}

// ---- Sound sources. ----

TEST_F(EditorTemplatePalettesTest, SoundSourcesStartWithAnEmptyEntryThenTheScapeFiles) {
    ui_test::UIServices::Files()["sound-scapes/dripping-cave.xml"] =
        stage_editor_test::ReadProjectFile("res/sound-scapes/dripping-cave.xml");
    FoundFiles() = {"sound-scapes/dripping-cave.xml", "sound-scapes/caves/echo.xml"};
    EditorSoundSourcePalette palette;
    EXPECT_STREQ(palette.GetName(), "SoundSourcePalette");
    palette.SetFilter(nullptr, 0);
    ASSERT_EQ(palette.GetEntryCount(), 3);
    UIComp* button = Button();
    ASSERT_NE(button, nullptr);
    struct Row {
        const char* key;
        const char* label;
    };
    const Row rows[] = {{"", "(empty)"},
                        {"sound-scapes/dripping-cave.xml", "dripping-cave.xml"},
                        {"sound-scapes/caves/echo.xml", "caves/echo.xml"}};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(rows[i].label);
        EXPECT_STREQ(palette.GetEntry(i)->key.c_str(), rows[i].key);
        DRI_ResetRecordingGraphics();
        palette.DrawEntry(palette.GetEntry(i), button);
        EXPECT_EQ(DrawnTexts(), std::vector<std::string>{rows[i].label});
    }
    // The project's scape is read whole: a looping draught and two drips.
    const SoundScape* cave = palette.GetEntry(1)->item->sound_scape;
    ASSERT_NE(cave, nullptr);
    EXPECT_EQ(cave->events.Count(), 3);
    EXPECT_TRUE(cave->Validate());

    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        palette.SetSelectedIndex(i);
        StageObject* object = palette.CreateStageObject();
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->type, SO_TYPE_SOUND_SOURCE);
        EXPECT_EQ(palette.GetPlacedObject(), object);
        EXPECT_EQ(static_cast<SOSoundSource*>(object)->sound_scape, i == 0 ? nullptr : cave);
    }
    palette.SetFilter("caves/", 0);  // sound sources are filtered by their file
    ASSERT_EQ(palette.GetEntryCount(), 1);
    EXPECT_STREQ(palette.GetEntry(0)->key.c_str(), "sound-scapes/caves/echo.xml");
}

// ---- Markers. ----

const char* const kMarkers =
    "<array id=\"marker_templates\">"
    "<node id=\"exit_box\" marker_type=\"EXIT\" collider_type=\"BOX\" size_x=\"120\" angle=\"90\" tags=\"EXIT,END\" "
    "command_word_to_send_on_actor_enter=\"open&amp;{{INTEGER,|Q|times|Q|,|Q|2|Q|}}\" "
    "command_word_to_send_on_actor_leave=\"close\" only_trigger_actors_with_tags=\"PLAYER\" "
    "only_trigger_actors_with_input_controllers=\"1\" script_file=\"scripts/markers/greeting.nut\" "
    "script_to_run_on_actor_enter=\"if (a > b &amp;&amp; c &lt; d &apos;q&apos;)\\nx = &quot;\\\\t&quot;;\" "
    "key.FLOAT.speed=\"2.5\" />"
    "<node id=\"heal_spot\" name=\"Healing spot\" radius=\"80\" only_trigger_actors_with_input_controllers=\"yes\" "
    "script_to_run_on_actor_leave=\"\" />"
    "<node id=\"round_zone\" />"
    "</array>";

TEST_F(EditorTemplatePalettesTest, MarkerTemplatesReadTheirColliderFlagsAndScriptsDecodedOnce) {
    SetEditorDatabase(kMarkers);
    EditorMarkerPalette palette;
    EXPECT_STREQ(palette.GetName(), "MarkerPalette");
    palette.SetFilter(nullptr, 0);
    ASSERT_EQ(palette.GetEntryCount(), 3);
    struct Row {
        const char* key;
        int32_t collider_kind;
        float radius;
        float box[3];
        float angle;
        uint8_t only_players;
        const char* enter_script;
    };
    const Row rows[] = {
        // A box with only its width keeps 10 for the others. The script is the XML reader's text
        // (its "&amp;" and "&quot;" decoded, its "\n" a line break) with its own backslash escapes
        // resolved: no entity is decoded twice or read as another character.
        {"exit_box",
         MarkerCollider::kBox,
         60.0f,
         {120, 10, 10},
         1.5707964f,
         1,
         "if (a > b && c &lt; d &apos;q&apos;)\nx = \"\t\";"},
        {"heal_spot", MarkerCollider::kCylinder, 80.0f, {10, 10, 10}, 0.0f, 0, ""},  // "yes" is not true
        {"round_zone", MarkerCollider::kCylinder, 64.0f, {10, 10, 10}, 0.0f, 0, ""},
    };
    for (int i = 0; i < 3; i++) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.key);
        const EditorMarkerPalette::Entry* entry = palette.GetEntry(i);
        ASSERT_NE(entry->item, nullptr);
        const SOMarker& marker = *entry->item;
        EXPECT_STREQ(entry->key.c_str(), row.key);
        EXPECT_STREQ(marker.GetId(), row.key);
        EXPECT_EQ(marker.collider.kind, row.collider_kind);
        if (row.collider_kind == MarkerCollider::kCylinder) {
            EXPECT_FLOAT_EQ(marker.collider.radius, row.radius);
            EXPECT_FLOAT_EQ(marker.collider.height, 10.0f);
        } else {
            for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(marker.collider.box_size[k], row.box[k]) << k;
        }
        EXPECT_FLOAT_EQ(marker.transform.GetAngle(), row.angle);
        EXPECT_EQ(marker.only_players, row.only_players);
        EXPECT_STREQ(marker.enter_script.c_str(), row.enter_script);
        EXPECT_EQ(marker.script_vm, nullptr);  // a template runs no script
    }
    const SOMarker& exit = *palette.GetEntry(0)->item;
    EXPECT_STREQ(exit.marker_type.c_str(), "EXIT");
    EXPECT_STREQ(exit.tags.ToString().c_str(), "EXIT,END");
    EXPECT_STREQ(exit.required_tags.ToString().c_str(), "PLAYER");
    EXPECT_EQ(exit.enter_command.command_word, open_);
    EXPECT_EQ(exit.enter_command.parameters->GetKeyValueInteger("times", 0), 2);
    EXPECT_EQ(exit.leave_command.command_word, close_);
    EXPECT_STREQ(exit.script_file.c_str(), "scripts/markers/greeting.nut");
    EXPECT_FLOAT_EQ(exit.key_values.GetKeyValueFloat("speed", 0.0f), 2.5f);

    // Markers are filtered by their template's id.
    palette.SetFilter("_spot", 0);
    ASSERT_EQ(palette.GetEntryCount(), 1);
    EXPECT_STREQ(palette.GetEntry(0)->key.c_str(), "heal_spot");
}

TEST_F(EditorTemplatePalettesTest, MarkerButtonsDrawTheTypeDiagonallyAndTheLabelBelow) {
    SetEditorDatabase(kMarkers);
    EditorMarkerPalette palette;
    palette.SetFilter(nullptr, 0);
    UIComp* button = Button();
    ASSERT_NE(button, nullptr);
    struct Case {
        int entry;
        float reach;  // the collider's radius, a box's bounding radius
        std::vector<std::string> texts;
    };
    const float box_reach = palette.GetEntry(0)->item->collider.GetBoundingRadius();
    for (const Case& c :
         {Case{0, box_reach, {"EXIT", "exit box"}}, Case{1, 80.0f, {"Healing spot"}}, Case{2, 64.0f, {"round zone"}}}) {
        SCOPED_TRACE(c.entry);
        DRI_ResetRecordingGraphics();
        palette.DrawEntry(palette.GetEntry(c.entry), button);
        EXPECT_EQ(DrawnTexts(), c.texts);
        const dr_recorded_graphics_call_t* rect = FirstCall("DrawRect");
        ASSERT_NE(rect, nullptr);
        EXPECT_FLOAT_EQ(rect->values[2], button->width * c.reach / 1000.0f);
    }
    DRI_ResetRecordingGraphics();
    palette.DrawEntry(palette.GetEntry(0), button);
    // The type is drawn under a turn of 45 degrees, the label upright.
    std::vector<float> angles;  // the turn in force at each text drawn
    float angle = 0.0f;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (strcmp(call->name, "SetTextTransform") == 0) angle = call->values[2];
        if (strcmp(call->name, "DrawText") == 0) angles.push_back(angle);
    }
    EXPECT_EQ(angles, (std::vector<float>{0.7853982f, 0.0f}));
}

TEST_F(EditorTemplatePalettesTest, APlacedMarkerCarriesEverySettingOfItsTemplate) {
    ui_test::UIServices::Files()["scripts/markers/greeting.nut"] =
        stage_editor_test::ReadProjectFile("res/scripts/markers/greeting.nut");
    SetEditorDatabase(kMarkers);
    EditorMarkerPalette palette;
    palette.SetFilter(nullptr, 0);
    palette.SetSelectedIndex(0);
    const SOMarker& from = *palette.GetEntry(0)->item;
    StageObject* object = palette.CreateStageObject();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->type, SO_TYPE_MARKER);
    EXPECT_EQ(palette.GetPlacedObject(), object);
    SOMarker* marker = static_cast<SOMarker*>(object);
    EXPECT_STREQ(marker->GetId(), "exit_box");
    EXPECT_STREQ(marker->marker_type.c_str(), "EXIT");
    EXPECT_STREQ(marker->tags.ToString().c_str(), "EXIT,END");
    EXPECT_EQ(marker->collider.kind, MarkerCollider::kBox);
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(marker->collider.box_size[k], from.collider.box_size[k]);
    EXPECT_FLOAT_EQ(marker->collider_bounds[3], from.collider.GetBoundingRadius());  // refitted
    EXPECT_FLOAT_EQ(marker->transform.GetAngle(), from.transform.GetAngle());
    EXPECT_FLOAT_EQ(marker->key_values.GetKeyValueFloat("speed", 0.0f), 2.5f);
    EXPECT_EQ(marker->enter_command.command_word, open_);
    ASSERT_NE(marker->enter_command.parameters, nullptr);
    EXPECT_EQ(marker->enter_command.parameters->GetKeyValueInteger("times", 0), 2);
    EXPECT_EQ(marker->leave_command.command_word, close_);
    EXPECT_STREQ(marker->enter_script.c_str(), from.enter_script.c_str());
    EXPECT_STREQ(marker->required_tags.ToString().c_str(), "PLAYER");
    EXPECT_EQ(marker->only_players, 1);
    EXPECT_STREQ(marker->script_file.c_str(), "scripts/markers/greeting.nut");
    EXPECT_EQ(from.script_vm, nullptr);  // still no script for the template

    // A template without a script file places a marker without one.
    palette.SetSelectedIndex(2);
    StageObject* plain = palette.CreateStageObject();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(static_cast<SOMarker*>(plain)->script_file.IsEmpty());
    EXPECT_FLOAT_EQ(static_cast<SOMarker*>(plain)->collider.radius, 64.0f);
}

// ---- The project's own templates. ----

TEST_F(EditorTemplatePalettesTest, TheProjectTemplatesLoadAndTheirScriptsCompile) {
    ui_test::UIServices::Files()["editor/editor.xml"] = stage_editor_test::ReadProjectFile("res/editor/editor.xml");
    DataManager::GetProgramInstance().UnloadDatabaseByName("editor/editor.xml");
    EditorLightPalette lights;
    lights.SetFilter(nullptr, 0);
    std::vector<std::string> labels;
    for (int i = 0; i < lights.GetEntryCount(); i++)
        labels.push_back(EditorLightPalette::LabelOf(*lights.GetEntry(i)).c_str());
    EXPECT_EQ(labels, (std::vector<std::string>{"Warm lamp", "SPOT 45", "Sunlight"}));  // the unknown type left out

    EditorMarkerPalette markers;
    markers.SetFilter(nullptr, 0);
    ASSERT_GE(markers.GetEntryCount(), 2);
    bool box = false, cylinder = false;
    SquirrelManager& squirrel = SquirrelManager::Instance();
    for (int i = 0; i < markers.GetEntryCount(); i++) {
        const SOMarker& marker = *markers.GetEntry(i)->item;
        SCOPED_TRACE(marker.GetId());
        box = box || marker.collider.kind == MarkerCollider::kBox;
        cylinder = cylinder || marker.collider.kind == MarkerCollider::kCylinder;
        for (const String* script : {&marker.enter_script, &marker.leave_script}) {
            if (script->IsEmpty()) continue;
            HSQUIRRELVM vm = squirrel.CreateVM("TemplateCheck");
            ASSERT_NE(vm, nullptr);
            EXPECT_TRUE(squirrel.ExecString(vm, script->c_str())) << script->c_str();
            squirrel.DestroyVM(vm);
        }
    }
    EXPECT_TRUE(box);
    EXPECT_TRUE(cylinder);
}

}  // namespace editor_template_palettes_test
