// The inspector's clicks and picker replies in-process on a real stage and the editor's screen:
// the PUID edit through the platform's text entry, the pickers and tools its buttons open, the
// replies the editor passes on, which clicks apply the fields, and undo around a picker.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/dr_api.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "engine/data/path_data.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_sound_scape_editor.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/framework/ui/ui_test_services.h"

namespace stage_editor_inspector_clicks_test {

// The inspector's buttons and a panel that is not a property; the id and the marker sizes are
// edit boxes.
const char* const kButtons[] = {
    "StageObject_reference",
    "StageObject_tags",
    "StageObject_Info",
    "SetSoundSourceSound",
    "SetSoundSourceSoundScape",
    "SoundSourceSoundScapeEditor",
    "Marker_script",
    "Marker_script_edit",
    "Marker_collider_type",
    "Marker_command_word_to_send_on_actor_enter",
    "Marker_script_to_run_on_actor_enter",
    "Marker_script_to_run_on_actor_leave",
    "Camera_PlaybackAnimation",
    "Camera_PlaybackAllAnimations",
    "Camera_StopAnimations",
    "SetParticleEmitterEffect",
    "Light_bm_glow",
    "Light_bm_projection",
    "ActorPropertiesRevert",
    "StageObjectPropertiesApply",
    "ActorProperties",
    "Light_anything",
};
std::string UIFile() {
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"COMPONENTS\">";
    for (const char* name : {"StageObject_id", "Marker_radius", "Marker_size_x", "Marker_size_y", "Marker_size_z"}) {
        text += std::string("<node type=\"EDITBOX\" name=\"") + name + "\"/>";
    }
    for (const char* name : kButtons) {
        text += std::string("<node type=\"BUTTON\" name=\"") + name + "\" localize=\"false\"/>";
    }
    return text + "</array></root>";
}

// The platform's string commands and the answer "EditValue: PUID" gets (null: no answer).
std::vector<std::string> g_calls;
const char* g_answer = nullptr;
const char* RecordCall(const char* command, const char* parameter) {
    // Whether an answer waits is not a question this platform answers.
    if (strcmp(command, "PromptAnswerWaiting") == 0) return nullptr;
    g_calls.push_back(std::string(command) + "|" + (parameter ? parameter : ""));
    return strcmp(command, "EditValue: PUID") == 0 ? g_answer : nullptr;
}

class InspectorClicksTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        services_.engine->Set(&dr_api_t::DR_Call, RecordCall);
        g_calls.clear();
        g_answer = nullptr;
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        stage_.Initialize(16, 16, false, 2);
        editor_->mode = ScreenStageEditor::kModeRestartStage;
        ClosePickers();
    }
    void TearDown() override {
        ClosePickers();
        PopScreens();
        FreeEditor();
        ParticleEffectManager::Clear();
        SoundScape::FreeAll();
        StopServices();
    }
    void AddFiles() override { ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] = UIFile(); }
    static void ClosePickers() {
        ScreenFilePicker::Close();
        ScreenCodeEditor::Close();
        ScreenEditorValueSelector::Close();
        ScreenEditorTagSelector::Close();
        ScreenEditorCommandWordSelector::Close();
    }

    StageObject* Add(int32_t type, const char* id, float x = 100.0f, float y = 100.0f) {
        return stage_editor_test::AddSavedObject(stage_, type, id, x, y);
    }
    void Inspect(StageObject* object) {
        editor_->InspectStageObject(object);
        ASSERT_EQ(editor_->inspector.GetObject(), object);
    }
    UIComp* Comp(const char* name) {
        UIComp* comp = editor_->GetComp(name);
        EXPECT_NE(comp, nullptr) << name;
        return comp;
    }
    // The editor's whole click operation on the component.
    void Click(const char* name) {
        if (UIComp* comp = Comp(name)) editor_->OnClick(comp);
    }
    void Reply(const char* key, const char* value) { editor_->OnScreenMessage(key, value); }
    // A multichunk stage whose first chunk is loaded; objects at (100, 100) are filed in it.
    void UseLoadedChunk() {
        stage_.Initialize(40, 40, true, 2);
        StageChunk* chunk = stage_.GetChunk(0);
        ASSERT_TRUE(chunk->AllocateCells());
        chunk->InitLoaded();
        stage_.loaded_chunks.Add(chunk);
    }
    void ClearMarks() {
        for (int i = 0; i < stage_.GetChunkCount(); i++) stage_.GetChunk(i)->ClearDirty(CHUNK_DIRTY_OBJECTS);
    }
    static bool Marked(const StageObject* object) {
        StageChunk* chunk = object->GetChunk();
        return chunk && (chunk->dirty & CHUNK_DIRTY_OBJECTS) != 0;
    }
    std::string PopupTitle() { return manager().GetCompText(popup_->GetComp("Title"), "").c_str(); }
    std::string PopupText() { return manager().GetCompText(popup_->GetComp("Text"), "").c_str(); }
};

// ---- The PUID edit. ----

TEST_F(InspectorClicksTest, APUIDInUseGivesThePopupAndNoAnswerOrZeroChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(UseLoadedChunk());
    StageObject* marker = Add(SO_TYPE_MARKER, "m");
    StageObject* other = Add(SO_TYPE_LIGHT, "l");
    ASSERT_TRUE(marker && other);
    const uint32_t own = marker->puid;
    const std::string other_puid = std::to_string(other->puid);
    const std::string own_puid = std::to_string(own);
    const std::string unused = std::to_string(other->puid + 500);
    struct Case {
        const char* what;
        const char* answer;
        bool popup;
        const StageObject* holder;
        uint32_t puid;
    };
    const Case cases[] = {
        {"no answer", nullptr, false, nullptr, own},
        {"zero", "0", false, nullptr, own},
        {"not a number", "abc", false, nullptr, own},
        {"another object's", other_puid.c_str(), true, other, own},
        {"its own", own_puid.c_str(), true, marker, own},
        {"an unused one", unused.c_str(), false, nullptr, other->puid + 500},
    };
    for (const Case& c : cases) {
        manager().SetCompText(popup_->GetComp("Title"), "%s", "");
        Inspect(marker);
        ClearMarks();
        g_calls.clear();
        g_answer = c.answer;
        Click("StageObject_reference");
        EXPECT_EQ(g_calls, std::vector<std::string>{"EditValue: PUID|" + own_puid}) << c.what;
        EXPECT_EQ(marker->puid, c.puid) << c.what;
        EXPECT_EQ(!PopupTitle().empty(), c.popup) << c.what;
        if (c.popup) {
            EXPECT_EQ(PopupTitle(), "PUID Already In Use");
            EXPECT_EQ(PopupText(), "Enter a unique value. " + std::to_string(c.holder->puid) + " is used by '" +
                                       c.holder->GetDescription().c_str() + "'");
        }
        // The chunk is marked whatever the answer.
        EXPECT_TRUE(Marked(marker)) << c.what;
    }
    EXPECT_EQ(stage_.GetStageObjectByPUID(other->puid + 500), marker);
}

// ---- The pickers and tools the buttons open. ----

TEST_F(InspectorClicksTest, FilePickerButtonsAskForTheirFolderOnlyForTheirKind) {
    StageObject* source = Add(SO_TYPE_SOUND_SOURCE, "s");
    StageObject* marker = Add(SO_TYPE_MARKER, "m");
    StageObject* emitter = Add(SO_TYPE_PARTICLE_EMITTER, "e");
    StageObject* light = Add(SO_TYPE_LIGHT, "l");
    struct Case {
        const char* button;
        StageObject* object;
        const char* folder;
        const char* wildcard;
        const char* reply_key;
        bool select_none;
    };
    const Case cases[] = {
        {"SetSoundSourceSound", source, "music;sfx", "*.*", "FilePickerSoundSource", false},
        {"SetSoundSourceSoundScape", source, "sound-scapes", "*.xml", "SetSoundSourceSoundScape", false},
        {"Marker_script", marker, "scripts/markers", "*.nut", "Marker_script", true},
        {"SetParticleEmitterEffect", emitter, "effects", "*.xml", "SetParticleEmitterEffect", true},
        {"Light_bm_glow", light, "", "*.png;*.jpg", "Light_bm_glow", true},
        {"Light_bm_projection", light, "", "*.png;*.jpg", "Light_bm_projection", true},
    };
    for (const Case& c : cases) {
        for (StageObject* object : {source, marker, emitter, light}) {
            ClosePickers();
            Inspect(object);
            Click(c.button);
            const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
            ASSERT_EQ(request.shown, object == c.object) << c.button << " on " << object->id.c_str();
            if (!request.shown) continue;
            EXPECT_STREQ(request.search_folder.c_str(), c.folder) << c.button;
            EXPECT_STREQ(request.search_wildcard.c_str(), c.wildcard) << c.button;
            EXPECT_TRUE(request.recurse_subdirectories) << c.button;
            EXPECT_STREQ(request.reply_key.c_str(), c.reply_key) << c.button;
            EXPECT_EQ(request.enable_select_none, c.select_none) << c.button;
        }
    }
}

TEST_F(InspectorClicksTest, SelectorsAndEditorsOpenOnTheInspectedObject) {
    SOMarker* marker = static_cast<SOMarker*>(Add(SO_TYPE_MARKER, "m"));
    SOSoundSource* source = static_cast<SOSoundSource*>(Add(SO_TYPE_SOUND_SOURCE, "s"));
    ASSERT_TRUE(marker && source);

    Inspect(marker);
    Click("Marker_collider_type");
    const ScreenEditorValueSelectorRequest& values = ScreenEditorValueSelector::GetRequest();
    ASSERT_TRUE(values.shown);
    EXPECT_STREQ(values.title.c_str(), "Select Collider Type");
    EXPECT_STREQ(values.reply_key.c_str(), "Marker_collider_type");
    ASSERT_EQ(values.values.Count(), 2);
    EXPECT_STREQ(values.values[0].c_str(), "CYLINDER");
    EXPECT_STREQ(values.values[1].c_str(), "BOX");
    EXPECT_FALSE(values.select_none_shown);

    Click("StageObject_tags");
    EXPECT_TRUE(ScreenEditorTagSelector::GetRequest().shown);
    EXPECT_EQ(ScreenEditorTagSelector::GetRequest().tags, &marker->tags);
    EXPECT_STREQ(ScreenEditorTagSelector::GetRequest().title.c_str(), "Stage Object Tags");

    Click("Marker_command_word_to_send_on_actor_enter");
    EXPECT_EQ(ScreenEditorCommandWordSelector::GetRequest().command, &marker->enter_command);

    // The script editors start from the marker's script, or the function to fill in.
    struct Script {
        const char* button;
        const char* title;
        const char* empty_text;
    };
    const Script scripts[] = {
        {"Marker_script_to_run_on_actor_enter", "EditCode: Script run on actor enter",
         "function OnActorEnter(so_self, so_actor)\n{\n\n}\n"},
        {"Marker_script_to_run_on_actor_leave", "EditCode: Script run on actor leave",
         "function OnActorLeave(so_self, so_actor)\n{\n\n}\n"},
    };
    for (const Script& s : scripts) {
        Click(s.button);
        const ScreenCodeEditorRequest& code = ScreenCodeEditor::GetRequest();
        ASSERT_TRUE(code.shown);
        EXPECT_STREQ(code.title.c_str(), s.title);
        EXPECT_STREQ(code.text.c_str(), s.empty_text);
        EXPECT_STREQ(code.reply_key.c_str(), s.button);
    }
    marker->enter_script = "Foo();";
    Click("Marker_script_to_run_on_actor_enter");
    EXPECT_STREQ(ScreenCodeEditor::GetRequest().text.c_str(), "Foo();");

    // Without a script file the edit button opens nothing.
    ScreenCodeEditor::Close();
    Click("Marker_script_edit");
    EXPECT_FALSE(ScreenCodeEditor::GetRequest().shown);

    // The sound scape editor opens on the source's own scape.
    ScreenSoundScapeEditor scape_editor;
    ASSERT_TRUE(Screen::Preload(&scape_editor));
    source->sound_scape = SoundScape::Get("sound-scapes/inspected.xml");
    Inspect(source);
    Click("SoundSourceSoundScapeEditor");
    EXPECT_EQ(manager().GetScreenFromTop(0), &scape_editor);
    EXPECT_EQ(scape_editor.GetScape(), source->sound_scape);
    manager().PopScreen(&scape_editor, false);
    manager().screen_stack.Remove(&scape_editor);
}

TEST_F(InspectorClicksTest, PropertyClicksApplyAndOtherNamesAreNotTheInspectors) {
    StageObject* marker = Add(SO_TYPE_MARKER, "m");
    struct Case {
        const char* button;
        bool handled;
        bool applied;
    };
    const Case cases[] = {
        {"StageObjectPropertiesApply", true, true},
        {"Light_anything", true, true},
        {"StageObject_id", true, true},
        {"ActorPropertiesRevert", true, false},
        {"ActorProperties", false, false},
        {"StageObject_Info", true, false},
    };
    for (const Case& c : cases) {
        manager().PopScreen(popup_.get(), false);
        Inspect(marker);
        marker->SetId("m");
        manager().SetCompText(Comp("StageObject_id"), "%s", "typed");
        EXPECT_EQ(editor_->inspector.HandleClick(Comp(c.button)), c.handled) << c.button;
        EXPECT_STREQ(marker->id.c_str(), c.applied ? "typed" : "m") << c.button;
    }
    // Without an inspected object a row is still the inspector's but does nothing.
    editor_->InspectStageObject(nullptr);
    EXPECT_TRUE(editor_->inspector.HandleClick(Comp("StageObjectPropertiesApply")));
    EXPECT_TRUE(editor_->inspector.HandleClick(Comp("Light_bm_glow")));
    EXPECT_FALSE(ScreenFilePicker::GetRequest().shown);
}

// ---- Picker replies. ----

TEST_F(InspectorClicksTest, RepliesApplyToTheInspectedObjectOfTheirKind) {
    SOSoundSource* source = static_cast<SOSoundSource*>(Add(SO_TYPE_SOUND_SOURCE, "s"));
    SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(Add(SO_TYPE_PARTICLE_EMITTER, "e"));
    SOLight* light = static_cast<SOLight*>(Add(SO_TYPE_LIGHT, "l"));
    ASSERT_TRUE(source && emitter && light);

    Inspect(source);
    Reply("SetSoundSourceSoundScape", "sound-scapes/wind.xml");
    ASSERT_NE(source->sound_scape, nullptr);
    EXPECT_STREQ(source->sound_scape->name.c_str(), "sound-scapes/wind.xml");
    // Another kind's reply is the inspector's but changes nothing.
    Reply("SetParticleEmitterEffect", "effects/fire.xml");
    EXPECT_EQ(emitter->effect, nullptr);

    Inspect(emitter);
    Reply("SetParticleEmitterEffect", "effects/fire.xml");
    ASSERT_NE(emitter->effect, nullptr);
    EXPECT_STREQ(emitter->effect->file_name.c_str(), "effects/fire.xml");
    Reply("SetParticleEmitterEffect", "");
    EXPECT_EQ(emitter->effect, nullptr);

    Inspect(light);
    Reply("Light_bm_projection", "textures/window.png");
    EXPECT_STREQ(light->projection_bitmap_name.c_str(), "textures/window.png");
    // Select none removes it.
    Reply("Light_bm_projection", "");
    EXPECT_STREQ(light->projection_bitmap_name.c_str(), "");
    EXPECT_EQ(light->projection_bitmap, nullptr);
}

TEST_F(InspectorClicksTest, ColliderTypeRepliesSwitchTheShapeKeepingItsSize) {
    SOMarker* marker = static_cast<SOMarker*>(Add(SO_TYPE_MARKER, "m"));
    ASSERT_NE(marker, nullptr);
    Inspect(marker);
    struct Case {
        const char* what;
        MarkerCollider start;
        const char* reply;
        int32_t kind;
        float radius, height;
        float box[3];
    };
    MarkerCollider cylinder;
    cylinder.kind = MarkerCollider::kCylinder;
    cylinder.radius = 15.0f;
    cylinder.height = 40.0f;
    MarkerCollider box;
    box.kind = MarkerCollider::kBox;
    box.box_size[0] = 30.0f;
    box.box_size[1] = 40.0f;
    box.box_size[2] = 20.0f;
    const Case cases[] = {
        {"cylinder to box", cylinder, "BOX", MarkerCollider::kBox, 15, 40, {30, 30, 40}},
        {"box to cylinder", box, "CYLINDER", MarkerCollider::kCylinder, 25, 20, {30, 40, 20}},
        {"box to box", box, "BOX", MarkerCollider::kBox, 60, 10, {30, 40, 20}},
        {"another value", cylinder, "SPHERE", MarkerCollider::kCylinder, 15, 40, {10, 10, 10}},
    };
    for (const Case& c : cases) {
        marker->collider = c.start;
        Reply("Marker_collider_type", c.reply);
        const MarkerCollider& collider = marker->collider;
        EXPECT_EQ(collider.kind, c.kind) << c.what;
        EXPECT_FLOAT_EQ(collider.radius, c.radius) << c.what;
        EXPECT_FLOAT_EQ(collider.height, c.height) << c.what;
        for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(collider.box_size[i], c.box[i]) << c.what << " axis " << i;
        // The bounds follow the shape.
        EXPECT_FLOAT_EQ(marker->bounds[3], collider.GetBoundingRadius() * marker->transform.GetStageScale()) << c.what;
    }
}

// The panel shows the switched shape, so the next apply keeps its size rather than writing
// back the fields of the shape before.
TEST_F(InspectorClicksTest, AnApplyAfterAColliderSwitchKeepsTheNewShapesSize) {
    SOMarker* marker = static_cast<SOMarker*>(Add(SO_TYPE_MARKER, "m"));
    ASSERT_NE(marker, nullptr);
    marker->collider.kind = MarkerCollider::kBox;
    marker->collider.box_size[0] = 30.0f;
    marker->collider.box_size[1] = 40.0f;
    marker->collider.box_size[2] = 20.0f;
    Inspect(marker);
    Reply("Marker_collider_type", "CYLINDER");
    Click("StageObjectPropertiesApply");
    EXPECT_EQ(marker->collider.kind, MarkerCollider::kCylinder);
    EXPECT_FLOAT_EQ(marker->collider.radius, 25.0f);
    EXPECT_FLOAT_EQ(marker->collider.height, 20.0f);
}

TEST_F(InspectorClicksTest, OnlyTheEnterScriptIsTrimmedAndBothMarkTheChunk) {
    ASSERT_NO_FATAL_FAILURE(UseLoadedChunk());
    SOMarker* marker = static_cast<SOMarker*>(Add(SO_TYPE_MARKER, "m"));
    ASSERT_NE(marker, nullptr);
    Inspect(marker);
    struct Case {
        const char* key;
        const char* value;
        const char* enter;
        const char* leave;
    };
    const Case cases[] = {
        {"Marker_script_to_run_on_actor_enter", "  \tx = 1;\r\n  ", "x = 1;", ""},
        {"Marker_script_to_run_on_actor_leave", "  y = 2;  ", "x = 1;", "  y = 2;  "},
        {"Marker_script_to_run_on_actor_enter", " \n ", "", "  y = 2;  "},
        {"Marker_script_to_run_on_actor_leave", "", "", ""},
    };
    for (const Case& c : cases) {
        ClearMarks();
        Reply(c.key, c.value);
        EXPECT_STREQ(marker->enter_script.c_str(), c.enter) << c.key << " '" << c.value << "'";
        EXPECT_STREQ(marker->leave_script.c_str(), c.leave) << c.key << " '" << c.value << "'";
        EXPECT_TRUE(Marked(marker)) << c.key;
    }
}

TEST_F(InspectorClicksTest, OtherKeysAreLeftToTheEditor) {
    Inspect(Add(SO_TYPE_MARKER, "m"));
    EXPECT_FALSE(editor_->inspector.HandleMessage(nullptr, "x"));
    EXPECT_FALSE(editor_->inspector.HandleMessage("FilePickerSoundSource", "sfx/a.wav"));
    EXPECT_FALSE(editor_->inspector.HandleMessage("PushUndo", ""));
    EXPECT_TRUE(editor_->inspector.HandleMessage("Camera_PlaybackAnimation", "path"));
}

// ---- Camera flights. ----

// A path of one node; with look, the node's store holds a rotation.
KeyValuePath* NewPath(const char* name, bool look) {
    PathData data;
    PathNode node;
    if (look) {
        node.values = new KeyValueStore();
        node.values->AddKeyValue(KeyValueStore::NewKeyValue("rotation", KEY_VALUE_TYPE_FLOAT3));
    }
    data.nodes.Add(node);
    return new KeyValuePath(name, &data);
}

TEST_F(InspectorClicksTest, CameraFlightsArePickedPlayedAndStopped) {
    SOCamera* camera = static_cast<SOCamera*>(Add(SO_TYPE_CAMERA, "cam"));
    ASSERT_NE(camera, nullptr);
    camera->key_values.AddKeyValue(NewPath("flight", true));
    camera->key_values.AddKeyValue(KeyValueStore::NewKeyValue("note", KEY_VALUE_TYPE_STRING));
    camera->key_values.AddKeyValue(NewPath("plain", false));
    camera->key_values.AddKeyValue(NewPath("second", true));
    Inspect(camera);

    // Every path is offered, in store order, with select none.
    Click("Camera_PlaybackAnimation");
    const ScreenEditorValueSelectorRequest& values = ScreenEditorValueSelector::GetRequest();
    ASSERT_TRUE(values.shown);
    std::vector<std::string> offered;
    for (const String& value : values.values) offered.push_back(value.c_str());
    EXPECT_EQ(offered, (std::vector<std::string>{"flight", "plain", "second"}));
    EXPECT_TRUE(values.select_none_shown);

    Reply("Camera_PlaybackAnimation", "flight");
    EXPECT_TRUE(camera->animation.IsHoldingPath());
    EXPECT_TRUE(camera->animation.running);
    EXPECT_DOUBLE_EQ(camera->animation.position, 0.0);
    Reply("Camera_PlaybackAnimation", "");
    EXPECT_FALSE(camera->animation.IsHoldingPath());
    EXPECT_FALSE(camera->animation.running);

    // All flights: only the paths a camera can fly are queued.
    Click("Camera_PlaybackAllAnimations");
    EXPECT_EQ(camera->animation_queue.Count(), 2);
    Click("Camera_StopAnimations");
    EXPECT_EQ(camera->animation_queue.Count(), 0);
    EXPECT_FALSE(camera->animation.running);
}

// ---- Undo around a picker. ----

TEST_F(InspectorClicksTest, OneUndoReturnsToTheStateBeforeThePicker) {
    SOMarker* marker = static_cast<SOMarker*>(Add(SO_TYPE_MARKER, "m"));
    ASSERT_NE(marker, nullptr);
    marker->collider.kind = MarkerCollider::kCylinder;
    marker->collider.radius = 15.0f;
    editor_->PushUndo();
    Inspect(marker);
    Click("Marker_collider_type");
    ASSERT_TRUE(ScreenEditorValueSelector::GetRequest().shown);
    Reply("Marker_collider_type", "BOX");
    ASSERT_EQ(marker->collider.kind, MarkerCollider::kBox);

    editor_->Undo();
    SOMarker* restored = static_cast<SOMarker*>(stage_.GetStageObjectById("m"));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->collider.kind, MarkerCollider::kCylinder);
    EXPECT_FLOAT_EQ(restored->collider.radius, 15.0f);
}

}  // namespace stage_editor_inspector_clicks_test
