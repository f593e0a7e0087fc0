// The actor-type file: the full-section sample read, written and read again the same; reader
// defaults and writer omissions; animations against their templates; events; the messages
// for unknown names and missing arrays, and a file missing a required array kept whole through
// a save; data-only reads without references; scripts that
// keep their escapes; behaviours of one name kept apart.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_event.h"
#include "engine/data/command_words.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/render/renderables.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/animation_controllers.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/core/buffer.h"
#include "framework/actors/ai_behavior.h"
#include "framework/services/cobaltfern_delegate.h"
#include "tests/framework/actors/actor_test_services.h"
#include "tests/project_resources.h"

namespace actor_test {

class TestBehavior : public AIBehavior {
public:
    explicit TestBehavior(const char* name) : AIBehavior(name) {}
    AIBehavior* Clone() const override { return new TestBehavior(*this); }
};

class ActorTypeFileTest : public ActorTest {
protected:
    void SetUp() override {
        ActorTest::SetUp();
        ActorAI::RegisterActorAI(new ActorAINull());
        GetActorRendererRegistry().Register(new ActorRenderer("Null", ACTOR_RENDERER_NONE));
        GetActorRendererRegistry().Register(new ActorRendererModel());
        GetStageObjectRenderableRegistry().Register(new StageObjectRenderablePlaceholder("Glow"));
        AIBehavior::RegisterAIBehavior(new TestBehavior("Wander"));
    }
    void TearDown() override {
        AIBehavior::ClearAIBehaviors();
        ActorTest::TearDown();
    }

    void Resources() {
        for (const char* name : {"friend-groups.xml", "actors/units/lantern-keeper.xml", "actors/props/lantern.xml",
                                 "actors/animation-sets/humanoid.xml", "models/strip.model"}) {
            ui_test::UIServices::Files()[name] = ProjectResource(name);
            files_.insert(name);
        }
        FriendGroup::LoadFriendGroups();
    }

    // The text saving would write now.
    static std::string Text(ActorType* type) {
        DMDatabase* database = type->BuildDatabase();
        dr_buffer_t* buffer = database->SerializeToXml();
        std::string text(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
        dr->DR_ReleaseBuffer(buffer);
        DataManager::GetProgramInstance().UnloadDatabase(database);
        return text;
    }

    // A type read from the text (data only), under a fresh name.
    ActorType* Read(const std::string& name, const std::string& text, bool with_assets = false) {
        const bool prolog = text.compare(0, 5, "<?xml") == 0;
        ui_test::UIServices::Files()[name] = prolog ? text : "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n" + text;
        DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
        files_.insert(name);
        ActorType* type = ActorType::GetActorType(name.c_str());
        type->LoadAssets(with_assets);
        return type;
    }

    static ActorAnimation* Animation(ActorType* type, const char* id) {
        for (int i = 0; i < type->animations.Count(); i++) {
            if (strcmp(type->animations[i]->id.c_str(), id) == 0) return type->animations[i];
        }
        return nullptr;
    }

    // The built database's node, or null.
    static std::string Written(ActorType* type, const char* array, const char* node, const char* key = "value") {
        DMDatabase* database = type->BuildDatabase();
        const char* value = database->GetNodeValue(array, node, key);
        std::string result = value ? value : "<absent>";
        DataManager::GetProgramInstance().UnloadDatabase(database);
        return result;
    }
};

TEST_F(ActorTypeFileTest, FullSectionSampleReadsEverythingAndSavesUnchanged) {
    Resources();
    ActorType* type = ActorType::GetActorType("actors/units/lantern-keeper.xml");
    type->LoadAssets(false);
    EXPECT_STREQ(type->display_name.c_str(), "LANTERN_KEEPER_NAME");
    EXPECT_TRUE(type->name_is_localized);
    EXPECT_TRUE(type->tags.ContainsTag("night"));
    EXPECT_FLOAT_EQ(type->attributes.mass, 80.0f);
    EXPECT_EQ(type->attributes.time_awake_after_leaving_view_ms, 2500);
    EXPECT_TRUE(type->copy_key_values_to_actor_on_allocate);
    EXPECT_FLOAT_EQ(type->custom_key_values.GetKeyValueFloat("patrol_radius", 0.0f), 250.0f);
    EXPECT_EQ(type->ai->parameters.GetKeyValueInteger("think_interval", 0), 3);
    ASSERT_EQ(type->attributes.behaviors.Count(), 2);
    EXPECT_FLOAT_EQ(type->attributes.behaviors[1]->parameters.GetKeyValueFloat("radius", 0.0f), 40.0f);
    EXPECT_NE(strstr(type->embedded_ai_script.c_str(), "OnThink"), nullptr);
    ASSERT_EQ(type->animations.Count(), 4);  // idle, walk, die from the set, then swing
    ActorAnimation* walk = Animation(type, "walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->playback_speed, 1.5f);
    EXPECT_FLOAT_EQ(walk->fade_in_duration, 0.2f);
    EXPECT_EQ(walk->events.Count(), 2);
    ActorAnimation* swing = Animation(type, "swing");
    ASSERT_NE(swing, nullptr);
    EXPECT_STREQ(swing->script.c_str(), "function OnStart(track) { print(\"swing\n\"); }");
    ASSERT_EQ(swing->events.Count(), 1);
    EXPECT_STREQ(GetCommandWordName(swing->events[0]->command.command_word), "lantern_swing");
    EXPECT_FLOAT_EQ(swing->key_values.GetKeyValueFloat("reach", 0.0f), 90.0f);
    EXPECT_FLOAT_EQ(type->shadow_alpha, 0.6f);
    EXPECT_EQ(type->shadow_method, ACTOR_SHADOW_WRAP_ON_SURFACE);
    EXPECT_FALSE(type->cast_shadows);
    EXPECT_FLOAT_EQ(type->render_offset[2], -4.0f);
    ASSERT_EQ(type->renderables.Count(), 1);
    ASSERT_EQ(type->props.Count(), 1);
    EXPECT_STREQ(type->props[0]->handle_bone_id.c_str(), "tip");
    ASSERT_NE(type->props[0]->actor_type, nullptr);
    ASSERT_EQ(type->interactions.Count(), 1);
    EXPECT_EQ(type->collider.type, ColliderModel::TYPE_CYLINDER);

    // Saved, read back and saved again: the same text; the file then is not modified.
    const std::string first = Text(type);
    ActorType* again = Read("actors/units/lantern-keeper-copy.xml", first);
    std::string second = Text(again);
    // Only the derived display name differs by file name; the sample names itself.
    EXPECT_EQ(first, second);
    EXPECT_EQ(again->animations.Count(), 4);
    EXPECT_STREQ(Animation(again, "swing")->script.c_str(), swing->script.c_str());
    EXPECT_FALSE(again->IsModified());
    ui_test::UIServices::Files()["actors/units/lantern-keeper-copy.xml"] += " ";
    EXPECT_TRUE(again->IsModified());
    EXPECT_EQ(Written(type, "ANIMATIONS", "idle", "id"), "<absent>");  // equal to its template
    EXPECT_EQ(Written(type, "ANIMATIONS", "walk", "playback_speed"), "1.5");
    EXPECT_EQ(Written(type, "ANIMATIONS", "walk", "event_1_id"), "step_right");  // events always written
}

TEST_F(ActorTypeFileTest, ReaderDefaultsAndWriterOmissions) {
    ActorType* type = Read("actors/plain.xml",
                           TypeFile("", "", "<array id=\"ANIMATIONS\"><node id=\"a\" event_0_trigger_time=\"0\"/></array>"
                                            "<array id=\"PROPS\"><node id=\"p\" bone_id=\"hand\"/></array>"));
    EXPECT_STREQ(type->display_name.c_str(), "Plain");
    EXPECT_EQ(type->shadow_method, ACTOR_SHADOW_COOKIE);
    EXPECT_TRUE(type->cast_shadows && type->receive_shadows && type->allow_static_caching);
    EXPECT_FALSE(type->has_reflection || type->allow_instancing || type->shadow_drawn_for_each_bone);
    EXPECT_EQ(type->blend_mode, 1);
    ActorAnimation* a = Animation(type, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->wrap_mode, ACTOR_ANIMATION_PLAY_ONCE);
    EXPECT_FLOAT_EQ(a->playback_speed, 1.0f);
    EXPECT_FLOAT_EQ(a->fade_in_duration, 0.3f);
    EXPECT_FLOAT_EQ(a->fade_out_duration, 0.3f);
    ASSERT_EQ(a->events.Count(), 1);
    EXPECT_TRUE(a->events[0]->trigger_if_fading_out && a->events[0]->trigger_if_blend_factor_is_zero &&
                a->events[0]->trigger_if_dead);
    EXPECT_FLOAT_EQ(a->events[0]->spawn_effect_scale, 1.0f);
    ASSERT_EQ(type->props.Count(), 1);
    EXPECT_STREQ(type->props[0]->mount_bone_id.c_str(), "hand");  // "bone_id" when "mount_bone_id" is empty
    EXPECT_TRUE(type->props[0]->enabled);

    // What a freshly read type writes: nothing optional.
    EXPECT_EQ(Written(type, "INFO", "name"), "<absent>");
    EXPECT_EQ(Written(type, "RENDERER_PARAMETERS", "shadow_method"), "<absent>");
    EXPECT_EQ(Written(type, "RENDERER_PARAMETERS", "blend_mode"), "<absent>");
    EXPECT_EQ(Written(type, "RENDERER_PARAMETERS", "render_offset_x"), "<absent>");
    EXPECT_EQ(Written(type, "PROPS", "p", "enabled"), "<absent>");
    EXPECT_EQ(Written(type, "PROPS", "p", "mount_offset_x"), "<absent>");
    EXPECT_EQ(Written(type, "ANIMATIONS", "a", "wrap_mode"), "<absent>");
    EXPECT_EQ(Written(type, "ANIMATIONS", "a", "event_0_trigger_if_actor_is_dead"), "<absent>");

    struct Case {
        void (*change)(ActorType*);
        const char* array;
        const char* node;
        const char* key;
        const char* written;
    };
    const Case cases[] = {
        {[](ActorType* t) { t->shadow_alpha = 0.5f; }, "RENDERER_PARAMETERS", "shadow_alpha", "value", "0.5"},
        {[](ActorType* t) { t->shadow_method = ACTOR_SHADOW_NONE; }, "RENDERER_PARAMETERS", "shadow_method", "value", "NONE"},
        {[](ActorType* t) { t->render_offset[1] = 2.0f; }, "RENDERER_PARAMETERS", "render_offset_x", "value", "0"},
        {[](ActorType* t) { t->blend_mode = 42; }, "RENDERER_PARAMETERS", "blend_mode", "value", "NORMAL"},
        {[](ActorType* t) { t->allow_static_caching = false; }, "RENDERER_PARAMETERS", "allow_static_caching", "value", "false"},
        {[](ActorType* t) { t->display_name = "Other"; }, "INFO", "name", "value", "Other"},
        {[](ActorType* t) { t->props[0]->enabled = false; }, "PROPS", "p", "enabled", "0"},
        {[](ActorType* t) { t->props[0]->mount_rotation[2] = 1.0f; }, "PROPS", "p", "mount_rotation_angles_x", "0"},
        {[](ActorType* t) { t->animations[0]->wrap_mode = ACTOR_ANIMATION_LOOP; }, "ANIMATIONS", "a", "wrap_mode", "LOOP"},
        {[](ActorType* t) { t->animations[0]->events[0]->trigger_if_dead = false; }, "ANIMATIONS", "a",
         "event_0_trigger_if_actor_is_dead", "false"},
        {[](ActorType* t) { t->animations[0]->forced_length = 1.5f; }, "ANIMATIONS", "a",
         "forced_animation_length_in_seconds", "1.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + "." + c.key);
        c.change(type);
        EXPECT_EQ(Written(type, c.array, c.node, c.key), c.written);
    }
    EXPECT_GE(LogCount("DR_BlendModeToString: unknown blend mode 42"), 1);
}

TEST_F(ActorTypeFileTest, TemplateAnimationsAreWrittenOnlyWhereTheyDiffer) {
    File("actors/animation-sets/set.xml",
         "<root><array id=\"ANIMATIONS\"><node id=\"run\" playback_speed=\"1\"/>"
         "<node id=\"hit\" event_0_trigger_time=\"0.5\" event_0_id=\"a\"/></array></root>");
    const char* own = "<array id=\"ANIMATIONS\" templates=\"actors/animation-sets/set.xml\">%s</array>";
    struct Case {
        const char* nodes;
        const char* key;
        const char* written;
    };
    const Case cases[] = {
        {"<node id=\"run\" playback_speed=\"2\"/>", "playback_speed", "2"},
        {"<node id=\"run\"/>", "id", "<absent>"},
        {"", "id", "<absent>"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodes);
        ActorType* type = Read("actors/t" + std::to_string(n++) + ".xml",
                               TypeFile("", "", String::Format(own, c.nodes).c_str()));
        DMDatabase* database = type->BuildDatabase();
        const DMNode* run = database->FindNode("ANIMATIONS", "run");
        const char* value = run ? run->GetValue(c.key) : nullptr;
        EXPECT_EQ(std::string(value ? value : "<absent>"), c.written);
        if (run) {
            EXPECT_EQ(run->GetValueCount(), 2);  // the id and the one change
        }
        const DMNode* hit = database->FindNode("ANIMATIONS", "hit");
        ASSERT_NE(hit, nullptr);  // a template animation with events is always written
        EXPECT_STREQ(hit->GetValue("event_0_id"), "a");
        DataManager::GetProgramInstance().UnloadDatabase(database);
    }
}

TEST_F(ActorTypeFileTest, ClipControllerAndCommandOfADefinitionReadIntoTheDefinitionAndSaveBack) {
    ClearCommandWords();
    RegisterCommandWord("none", "");
    RegisterCommandWord("swing", "");
    ActorAnimationController::Register(new ActorAnimationControllerPlaybackSequence());
    ActorType* type = Read("actors/clip.xml",
                           TypeFile("", "", "<array id=\"ANIMATIONS\"><node id=\"a\" skeleton_animation=\"anims/wave.anim\""
                                            " animation_controller=\"Playback\" forced_animation_length_in_seconds=\"2\""
                                            " event_0_trigger_time=\"0.5\" event_0_command_word=\"swing\""
                                            " event_0_command_word_key_values=\"{{FLOAT:PERSISTENT,|Q|reach|Q|,|Q|3|Q|}}\"/></array>"));
    ActorAnimation* a = Animation(type, "a");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->skeleton_animation, nullptr);  // data only: an unloaded clip of that name
    EXPECT_STREQ(a->skeleton_animation->file_name.c_str(), "anims/wave.anim");
    ASSERT_NE(a->controller, nullptr);
    EXPECT_STREQ(a->controller->name.c_str(), "Playback");
    EXPECT_FLOAT_EQ(a->length, 2.0f);  // finished on reading: the forced length holds
    ASSERT_EQ(a->events.Count(), 1);
    EXPECT_EQ(a->events[0]->command.command_word, GetCommandWordId("swing"));
    EXPECT_EQ(Written(type, "ANIMATIONS", "a", "skeleton_animation"), "anims/wave.anim");
    EXPECT_EQ(Written(type, "ANIMATIONS", "a", "animation_controller"), "Playback");
    EXPECT_EQ(Written(type, "ANIMATIONS", "a", "forced_animation_length_in_seconds"), "2.00");
    EXPECT_EQ(Written(type, "ANIMATIONS", "a", "event_0_command_word"), "swing");
    EXPECT_NE(Written(type, "ANIMATIONS", "a", "event_0_command_word_key_values").find("reach"), std::string::npos);
    ActorAnimationController::ClearRegistry();
    ClearCommandWords();
}

TEST_F(ActorTypeFileTest, AnEventOneWithoutEventZeroReadsNothingAndKeepsTheEvents) {
    File("actors/animation-sets/set.xml",
         "<root><array id=\"ANIMATIONS\"><node id=\"hit\" event_0_trigger_time=\"0.5\"/></array></root>");
    ActorType* type = Read("actors/t.xml", TypeFile("", "",
                                                    "<array id=\"ANIMATIONS\" templates=\"actors/animation-sets/set.xml\">"
                                                    "<node id=\"hit\" event_1_trigger_time=\"0.9\"/>"
                                                    "<node id=\"new\" event_1_trigger_time=\"0.9\"/></array>"));
    ASSERT_EQ(Animation(type, "hit")->events.Count(), 1);
    EXPECT_FLOAT_EQ(Animation(type, "hit")->events[0]->trigger_time, 0.5f);
    EXPECT_EQ(Animation(type, "new")->events.Count(), 0);
}

TEST_F(ActorTypeFileTest, UnknownNamesAndMissingArraysAreReported) {
    ClearCommandWords();
    RegisterCommandWord("none", "");
    Read("actors/broken.xml", "<root><array id=\"INFO\"><node id=\"version\" value=\"1\"/></array></root>");
    EXPECT_EQ(LogCount("ActorType file 'actors/broken.xml' is not valid (arrays missing)."), 1);

    std::string odd_text =
        TypeFile("", "", "<array id=\"AI_BEHAVIORS\"><node id=\"Hover\"/><node id=\"Wander\"/></array>"
                         "<array id=\"ANIMATIONS\"><node id=\"a\" wrap_mode=\"SPIN\" event_0_trigger_time=\"0\""
                         " event_0_command_word=\"odd_word\"/></array>");
    const std::string null_renderer = "<node id=\"renderer\" value=\"Null\"/>";
    odd_text.replace(odd_text.find(null_renderer), null_renderer.size(), "<node id=\"renderer\" value=\"Sparkle\"/>");
    Read("actors/odd.xml", odd_text);
    EXPECT_EQ(LogCount("Skipping Unknown AI Behavior 'Hover' in 'actors/odd.xml'"), 1);
    EXPECT_EQ(LogCount("Unknown ActorRenderer 'Sparkle' for 'actors/odd.xml'. Reverting to 'Null'"), 1);
    EXPECT_EQ(LogCount("Unknown wrap mode 'SPIN'."), 1);
    EXPECT_EQ(LogCount("Actor event is using unknown command word 'odd_word'. You need to register it before use."), 1);
    ActorType* odd = ActorType::FindActorType("actors/odd.xml");
    EXPECT_EQ(odd->attributes.behaviors.Count(), 1);
    ASSERT_NE(odd->renderer, nullptr);
    EXPECT_STREQ(odd->renderer->id.c_str(), "Null");
    uint16_t word = GetCommandWordId("odd_word");
    ASSERT_NE(word, 0);
    EXPECT_EQ(Animation(odd, "a")->events[0]->command.command_word, word);
    EXPECT_EQ(Animation(odd, "a")->wrap_mode, ACTOR_ANIMATION_PLAY_ONCE);
    ClearCommandWords();
}

// A file missing a required array is reported and its type makes no actors, but opening and
// saving it keeps every value the file holds: the custom key values, the name, the attributes
// and the AI's and renderer's own settings where their arrays are there.
TEST_F(ActorTypeFileTest, AFileMissingARequiredArrayKeepsItsValuesThroughASave) {
    const std::string info = "<array id=\"INFO\"><node id=\"version\" value=\"1\"/><node id=\"name\" value=\"Kept\"/></array>";
    const std::string attributes = "<array id=\"ATTRIBUTES\"><node id=\"mass\" value=\"42\"/></array>";
    const std::string ai = "<array id=\"AI_PARAMETERS\" ai=\"Null\"><node id=\"reach\" type=\"FLOAT\" value=\"7\"/></array>";
    const std::string renderer =
        "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"Null\"/>"
        "<node id=\"render_scale\" value=\"3\"/></array>";
    const std::string custom =
        "<array id=\"CUSTOM_KEY_VALUES\"><node id=\"interval\" type=\"FLOAT\" value=\"2.5\"/>"
        "<node id=\"spot\" type=\"POSITION\" value=\"1,2,3\"/>"
        "<node id=\"label\" type=\"STRING\" value=\"gate\"/></array>";
    const struct {
        const char* what;
        std::string text;
        bool reported;
        bool has_ai;
        bool has_renderer;
    } shapes[] = {
        {"every array", "<root>" + info + attributes + custom + ai + renderer + "</root>", false, true, true},
        {"no AI_PARAMETERS", "<root>" + info + attributes + custom + renderer + "</root>", true, false, true},
        {"no RENDERER_PARAMETERS", "<root>" + info + attributes + custom + ai + "</root>", true, true, false},
        {"neither the AI's nor the renderer's array", "<root>" + info + attributes + custom + "</root>", true, false,
         false},
        {"the custom values first, no AI_PARAMETERS", "<root>" + custom + info + attributes + renderer + "</root>", true,
         false, true},
    };
    std::string expected_values;  // the complete file's values, as every other shape must keep them
    int n = 0;
    for (const auto& shape : shapes) {
        const std::string name = "actors/shape-" + std::to_string(n++) + ".xml";
        const std::string message = "ActorType file '" + name + "' is not valid (arrays missing).";
        ActorType* type = Read(name, shape.text);
        EXPECT_EQ(LogCount(message.c_str()), shape.reported ? 1 : 0) << shape.what;
        EXPECT_EQ(type->ai != nullptr, shape.has_ai) << shape.what;
        EXPECT_EQ(type->renderer != nullptr, shape.has_renderer) << shape.what;

        // Saved and read again (as the editor's save and the next start do): every value is there.
        const std::string saved = Text(type);
        ActorType* again = Read("actors/shape-again-" + std::to_string(n) + ".xml", saved);
        for (ActorType* t : {type, again}) {
            const char* which = t == type ? " (loaded)" : " (saved and read again)";
            if (expected_values.empty()) expected_values = t->custom_key_values.ToCompactString().c_str();
            EXPECT_EQ(t->custom_key_values.CountPersistent(), 3) << shape.what << which;
            EXPECT_EQ(std::string(t->custom_key_values.ToCompactString().c_str()), expected_values)
                << shape.what << which;
            EXPECT_EQ(t->custom_key_values.GetKeyValueFloat("interval", 0.0f), 2.5f) << shape.what << which;
            EXPECT_STREQ(t->custom_key_values.GetKeyValueString("label", ""), "gate") << shape.what << which;
            EXPECT_STREQ(t->display_name.c_str(), "Kept") << shape.what << which;
            EXPECT_EQ(t->attributes.mass, 42.0f) << shape.what << which;
            EXPECT_EQ(t->render_scale, shape.has_renderer ? 3.0f : 1.0f) << shape.what << which;
            if (shape.has_ai) {
                ASSERT_NE(t->ai, nullptr) << shape.what << which;
                EXPECT_EQ(t->ai->parameters.GetKeyValueFloat("reach", 0.0f), 7.0f) << shape.what << which;
            }
        }
        EXPECT_NE(saved.find("gate"), std::string::npos) << shape.what << "\n" << saved;
    }
}

TEST_F(ActorTypeFileTest, DataOnlyReadsTakeNoReferences) {
    for (const char* name : {"shadow.png", "a.png", "seq.png"}) {
        Bitmaps().bitmaps[name].width = 8;
    }
    const std::string text =
        TypeFile("", "<node id=\"bm_shadow\" value=\"shadow.png\"/><node id=\"initial_bitmap_a\" value=\"a.png\"/>"
                     "<node id=\"model\" value=\"m.model\"/>",
                 "<array id=\"ANIMATIONS\"><node id=\"x\" model=\"n.model\"/></array>");
    ActorType* data_only = Read("actors/d.xml", text, false);
    EXPECT_EQ(Bitmaps().bitmaps["shadow.png"].references, 0);
    EXPECT_EQ(Bitmaps().bitmaps["a.png"].references, 0);
    EXPECT_EQ(data_only->model->references, 0);
    EXPECT_EQ(Animation(data_only, "x")->model->references, 0);
    EXPECT_EQ(data_only->data_only_reads.load(), 1);

    ActorType* assets = ActorType::LoadActorType("actors/d.xml");
    EXPECT_EQ(assets->asset_reads.load(), 1);
    EXPECT_EQ(Bitmaps().bitmaps["shadow.png"].references, 1);
    EXPECT_EQ(Bitmaps().bitmaps["a.png"].references, 1);
    EXPECT_EQ(assets->model->references, 1);
    EXPECT_EQ(Animation(assets, "x")->model->references, 1);
    ActorType::ReleaseActorType(assets);
    EXPECT_EQ(Bitmaps().bitmaps["shadow.png"].references, 0);
    EXPECT_EQ(Animation(assets, "x")->model->references, 0);
}

TEST_F(ActorTypeFileTest, ScriptsKeepEveryCharacterAcrossSaves) {
    const char* scripts[] = {
        "print(\"a\\nb\");",                 // an escape inside a string literal
        "if (a < b && c > d) x = \"\\\\\";",  // comparison, quotes and an escaped backslash
        "line one\nline\ttwo\r\n",
        "&quot; and &amp; stay",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        ActorType* type = Read("actors/s.xml", TypeFile("", "", "<array id=\"ANIMATIONS\"><node id=\"a\"/></array>"));
        Animation(type, "a")->script = script;
        for (int save = 0; save < 2; save++) {
            const std::string text = Text(type);
            EXPECT_EQ(text.find('\\'), std::string::npos);
            ActorType::RemoveFromList(type, true);
            type = Read("actors/s.xml", text);
            EXPECT_STREQ(Animation(type, "a")->script.c_str(), script);
        }
        ActorType::RemoveFromList(type, true);
    }
}

TEST_F(ActorTypeFileTest, EventSoundsJoinTheEventsSoundEventAndHoldReferencesOnlyWithTheAssets) {
    // A sound event of two sounds with a volume range, in the file's compact form.
    SoundEvent settings;
    settings.volume_range = {0.5f, 0.75f};
    KeyValueStore store;
    settings.SaveToKeyValues(&store);
    store.SetKeyValueString("sounds", "sfx/a.wav;sfx/b.wav");
    const std::string compact = store.ToCompactString().c_str();
    const std::string animations =
        "<array id=\"ANIMATIONS\"><node id=\"both\" event_0_trigger_time=\"0\" event_0_sound=\"sfx/c.wav\" "
        "event_0_sound_event=\"" + compact + "\"/>"
        "<node id=\"plain\" event_0_trigger_time=\"0\" event_0_sound=\"sfx/c.wav\"/>"
        "<node id=\"quiet\" event_0_trigger_time=\"0\" event_0_id=\"x\"/></array>";
    const struct {
        bool with_assets;
    } modes[] = {{false}, {true}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.with_assets);
        ActorType* type = Read("actors/noisy.xml", TypeFile("", "", animations), mode.with_assets);
        const struct {
            const char* animation;
            std::vector<std::string> sounds;
            float volume_low;
        } cases[] = {
            {"both", {"sfx/a.wav", "sfx/b.wav", "sfx/c.wav"}, 0.5f},  // the plain name comes last
            {"plain", {"sfx/c.wav"}, 1.0f},
            {"quiet", {}, 0.0f},
        };
        for (const auto& c : cases) {
            ActorAnimation* animation = Animation(type, c.animation);
            ASSERT_NE(animation, nullptr) << c.animation;
            ASSERT_EQ(animation->events.Count(), 1) << c.animation;
            const ActorAnimationEvent* event = animation->events[0];
            EXPECT_EQ(event->HasSounds(), !c.sounds.empty()) << c.animation;
            EXPECT_EQ(animation->HasSounds(), !c.sounds.empty()) << c.animation;
            if (c.sounds.empty()) {
                EXPECT_EQ(event->sound_event, nullptr);
                continue;
            }
            ASSERT_NE(event->sound_event, nullptr);
            std::vector<std::string> names;
            for (dr_sound_t* sound : event->sound_event->sounds) names.push_back(sound->name);
            EXPECT_EQ(names, c.sounds) << c.animation;
            EXPECT_EQ(event->sound_event->sounds_counted, mode.with_assets) << c.animation;
            EXPECT_FLOAT_EQ(event->sound_event->volume_range.x, c.volume_low) << c.animation;
        }
        // The file keeps what it said: the sound event as read, the plain name not written.
        EXPECT_EQ(Written(type, "ANIMATIONS", "both", "event_0_sound_event"), compact);
        EXPECT_EQ(Written(type, "ANIMATIONS", "plain", "event_0_sound"), "<absent>");
        ActorType::RemoveFromList(type, true);
    }
}

// Records every save it hears with the type's value at that moment, and changes the value.
class SaveHookDelegate : public CobaltfernDelegate {
public:
    SaveHookDelegate(const char* name, std::vector<std::string>* heard) : name(name), heard(heard) {}
    const char* GetName() override { return name; }
    void OnSaveActorType(ActorType* type) override {
        heard->push_back(std::string(name) + " " + type->file_name.c_str() + " " +
                         std::to_string(static_cast<int>(type->attributes.max_hit_points)));
        type->attributes.max_hit_points += 10.0f;
    }
    const char* name;
    std::vector<std::string>* heard;
};

TEST_F(ActorTypeFileTest, EveryDelegateHearsEachSaveInOrder) {
    std::vector<std::string> heard;
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.AddDelegate(new SaveHookDelegate("Game", &heard));
    framework.AddDelegate(new SaveHookDelegate("Editor", &heard));
    ActorType* type = Read("actors/saved.xml", TypeFile("<node id=\"max_hit_points\" value=\"5\"/>"));
    // (The in-memory files cannot take the save's rename; only the hooks are looked at here.)
    type->SaveActorType();
    type->SaveActorType();
    framework.DeleteDelegates();
    EXPECT_EQ(heard, (std::vector<std::string>{"Game actors/saved.xml 5", "Editor actors/saved.xml 15",
                                               "Game actors/saved.xml 25", "Editor actors/saved.xml 35"}));
    ActorType::RemoveFromList(type, true);
}

TEST_F(ActorTypeFileTest, BehavioursOfOneNameStayTwoNodes) {
    ActorType* type = Read("actors/b.xml", TypeFile("", "",
                                                    "<array id=\"AI_BEHAVIORS\"><node id=\"Wander\" key.FLOAT.radius=\"1\"/>"
                                                    "<node id=\"Wander\" key.FLOAT.radius=\"2\"/></array>"));
    const std::string text = Text(type);
    ActorType* again = Read("actors/b2.xml", text);
    ASSERT_EQ(again->attributes.behaviors.Count(), 2);
    EXPECT_FLOAT_EQ(again->attributes.behaviors[0]->parameters.GetKeyValueFloat("radius", 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(again->attributes.behaviors[1]->parameters.GetKeyValueFloat("radius", 0.0f), 2.0f);
}

}  // namespace actor_test
