// The actor type animations screen in process over the project's UI file and a test actor type
// on the skinned figure: the line texts, the filter, add, duplicate, sort and remove (also with
// repeated ids), renaming, the fields read back only when typed, the script and its caption, the
// skeleton animation picker's wildcard and the pickers' replies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/animation_controllers.h"
#include "framework/editor/screen_actor_type_animations.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace {

using stage_editor_test::ReadProjectFile;

const char kType[] = "actors/test/animated-figure.xml";
const char kSway[] = "models/animations/figure-sway.anim";
const char kCurl[] = "models/animations/strip-curl.anim";

std::string TypeFile() {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
           "<array id=\"INFO\"><node id=\"version\" value=\"1\"/></array>\n"
           "<array id=\"ATTRIBUTES\"><node id=\"actor_flags\" value=\"STATIC\"/></array>\n"
           "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"ModelSkinned\"/>"
           "<node id=\"model\" value=\"models/test/viewer-figure.xml\"/></array>\n"
           "<array id=\"RENDERABLES\"></array>\n<array id=\"AI_PARAMETERS\" ai=\"Null\"></array>\n"
           "<array id=\"SCRIPTS\"></array>\n"
           "<array id=\"COLLIDER\"><node id=\"type\" value=\"NONE\"/></array>\n"
           "<array id=\"ANIMATIONS\">\n"
           "<node id=\"Walk\" category=\"locomotion\" animation_controller=\"Playback\""
           " skeleton_animation=\"models/animations/figure-sway.anim\" wrap_mode=\"LOOP\""
           " event_0_id=\"step\" event_0_trigger_time=\"0.25\" event_1_id=\"step2\" event_1_trigger_time=\"0.5\"/>\n"
           "<node id=\"idle\" fade_in_duration=\"0.333\" forced_animation_length_in_seconds=\"0.123\""
           " play_on_create_delay=\"0.25\" event_0_id=\"blink\" event_0_trigger_time=\"0.1\"/>\n"
           "<node id=\"broken\" animation_controller=\"Playback\"/>\n"
           "<node id=\"flip\" animation_controller=\"BitmapSequence\"/>\n"
           "</array>\n</root>\n";
}

class ActorTypeAnimationsTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        ActorAnimationController::ClearRegistry();
        ActorAnimationController::RegisterFrameworkControllers();
        screen_ = std::make_unique<ScreenActorTypeAnimations>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        screen_->OnScreenMessage("SetActorType", kType);
        type_ = screen_->actor_type;
        ASSERT_NE(type_, nullptr);
        ASSERT_EQ(type_->animations.Count(), 4);
        screen_->OnScreenPointer("SetAnimationSet", &type_->animations);
    }
    void TearDown() override {
        ScreenFilePicker::Close();
        ScreenEditorValueSelector::Close();
        ScreenEditorTagSelector::Close();
        ScreenCodeEditor::Close();
        PopScreens();
        screen_.reset();
        ActorType::ReleaseAllActorTypes();
        ModelManager::FreeAll();
        ActorAnimationController::ClearRegistry();
        CloseEditor();
    }
    void AddFiles() override {
        auto& files = ui_test::UIServices::Files();
        files["editor/ui/ActorTypeAnimations.xml"] = ReadProjectFile("res/editor/ui/ActorTypeAnimations.xml");
        files["models/test/viewer-figure.xml"] = ReadProjectFile("res/models/test/viewer-figure.xml");
        files[kSway] = ReadProjectFile("res/models/test/figure-viewer-sway.anim");
        files[kCurl] = ReadProjectFile("res/models/test/strip-viewer-curl.anim");
        files[kType] = TypeFile();
    }
    void Open() {
        manager().PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
    }
    UICompListbox* List() const { return screen_->GetComp<UICompListbox>("Animations"); }
    std::string Lines() const {
        std::string out;
        for (int i = 0; i < List()->GetLineCount(); i++) {
            const UICompListbox::Line* line = List()->GetLine(i);
            out += std::string(i ? "," : "") + line->text.c_str();
        }
        return out;
    }
    std::string Right(int line) const {
        const UICompListbox::Line* l = List()->GetLine(line);
        return l && l->right_text.c_str() ? l->right_text.c_str() : "";
    }
    std::string Text(const char* name) const { return manager().GetCompText(screen_->GetComp(name), "<none>").c_str(); }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    void Type(const char* name, const char* text) {
        UICompEditbox* box = screen_->GetComp<UICompEditbox>(name);
        ASSERT_NE(box, nullptr) << name;
        box->SetText("%s", text);
    }
    void SelectLine(int index) {
        List()->SetSelectedIndex(index);
        Click("Animations");
    }
    ActorAnimation* Anim(int index) const { return type_->animations[index]; }
    std::string Selected() const {
        return screen_->selected_animation ? screen_->selected_animation->id.c_str() : "<none>";
    }

    ActorType* type_ = nullptr;
    std::unique_ptr<ScreenActorTypeAnimations> screen_;
};

TEST(ActorTypeAnimationsTexts, FilterMatchLowersBothSides) {
    struct Case {
        const char* id;
        const char* filter;
        bool match;
    } cases[] = {{"Walk", "", true}, {"Walk", "WA", true}, {"WALK_fast", "k_F", true}, {"idle", "walk", false},
                 {"", "a", false}, {"Ärger", "ä", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ActorAnimationIdMatchesFilter(c.id, c.filter), c.match) << c.id << " / " << c.filter;
    }
}

TEST(ActorTypeAnimationsTexts, ScriptCaptionNamesTheHooksInOrder) {
    struct Case {
        const char* script;
        const char* caption;
    } cases[] = {{"", "Script..."},
                 {"function OnEnd(){} function OnStart(){}", "Script... (OnStart,OnEnd)"},
                 {"function OnUpdate(a,b,c){}", "Script... (OnUpdate)"},
                 {"OnStart OnUpdate OnEnd", "Script... (OnUpdate,OnStart,OnEnd)"},
                 {"function Other(){}", "Script..."}};
    for (const Case& c : cases) EXPECT_STREQ(ActorAnimationScriptCaption(c.script).c_str(), c.caption) << c.script;
}

TEST_F(ActorTypeAnimationsTest, LineTextsSoundsEventsAndWarning) {
    // One event with a sound: the line starts with the sound mark.
    auto sound_event = std::make_shared<SoundEvent>();
    dr_sound_t sound{};
    sound_event->sounds.Add(&sound);
    Anim(1)->events[0]->sound_event_data = sound_event;
    Anim(1)->events[0]->sound_event = sound_event.get();
    Open();
    EXPECT_EQ(Lines(), "Walk,idle,broken,flip");
    EXPECT_EQ(Right(0), "2 events");
    EXPECT_EQ(Right(1), "[SND] 1 event");
    EXPECT_EQ(Right(2), "|#ffaa11|WARNING|#ffffff|") << "Playback without a skeleton animation";
    EXPECT_EQ(Right(3), "|#ffaa11|WARNING|#ffffff|") << "a bitmap sequence without bitmaps";
    Anim(1)->events[0]->sound_event = nullptr;
    Anim(1)->events[0]->sound_event_data.reset();
    sound_event->sounds.Clear();
}

TEST_F(ActorTypeAnimationsTest, FilterRebuildsWithoutEnterAndHidingAllKeepsTheFirst) {
    Open();
    SelectLine(1);
    EXPECT_EQ(Selected(), "idle");
    Type("Filter", "BR");
    screen_->OnUpdate(0.0f);
    EXPECT_EQ(Lines(), "broken");
    EXPECT_EQ(Selected(), "broken");
    Type("Filter", "zzz");
    screen_->OnUpdate(0.0f);
    EXPECT_EQ(Lines(), "");
    EXPECT_EQ(Selected(), "Walk") << "the first animation of the list, though hidden";
    EXPECT_EQ(Text("AnimId"), "Walk");
    EXPECT_TRUE(screen_->GetComp("AnimInfo")->visible);
}

TEST_F(ActorTypeAnimationsTest, AddDuplicateSortAndRemove) {
    Open();
    Click("AddAnimation");
    Click("AddAnimation");
    ASSERT_EQ(type_->animations.Count(), 6);
    EXPECT_EQ(std::string(Anim(4)->id.c_str()), "new");
    const std::string second = Anim(5)->id.c_str();
    ASSERT_GT(second.size(), 4u);
    EXPECT_EQ(second.substr(0, 4), "name");
    EXPECT_EQ(second.find_first_not_of("0123456789", 4), std::string::npos) << second;
    EXPECT_EQ(Selected(), second);

    SelectLine(0);
    Click("DuplicateAnimation");
    SelectLine(0);
    Click("DuplicateAnimation");
    ASSERT_EQ(type_->animations.Count(), 8);
    const ActorAnimation* copy = Anim(6);
    EXPECT_STREQ(copy->id.c_str(), "Walk_copy");
    EXPECT_STREQ(Anim(7)->id.c_str(), "Walk_copy_copy");
    ASSERT_NE(copy->skeleton_animation, nullptr);
    EXPECT_NE(copy->skeleton_animation, Anim(0)->skeleton_animation) << "its own skeleton animation";
    EXPECT_STREQ(copy->skeleton_animation->file_name.c_str(), kSway);
    ASSERT_EQ(copy->events.Count(), 2);
    EXPECT_NE(copy->events[0], Anim(0)->events[0]);
    EXPECT_STREQ(copy->events[1]->id.c_str(), "step2");
    EXPECT_STREQ(copy->category.c_str(), "locomotion");
    EXPECT_EQ(copy->wrap_mode, ACTOR_ANIMATION_LOOP);

    Click("SortAlphabetically");
    EXPECT_EQ(Lines().substr(0, 24), "Walk,Walk_copy,Walk_copy");

    // Removing the last line selects the line before it.
    const int last = List()->GetLineCount() - 1;
    const std::string before_last = List()->GetLine(last - 1)->text.c_str();
    SelectLine(last);
    Click("RemoveSelectedAnimation");
    EXPECT_EQ(type_->animations.Count(), 7);
    EXPECT_EQ(List()->GetSelectedIndex(), last - 1);
    EXPECT_EQ(Selected(), before_last);
}

TEST_F(ActorTypeAnimationsTest, RepeatedIdsActOnTheSelectedAnimationItself) {
    Anim(3)->id = String("idle");
    Anim(3)->category = String("second");
    Open();
    EXPECT_EQ(Lines(), "Walk,idle,broken,idle");
    SelectLine(3);
    EXPECT_EQ(screen_->selected_animation, Anim(3));
    Click("DuplicateAnimation");
    ASSERT_EQ(type_->animations.Count(), 5);
    EXPECT_STREQ(Anim(4)->category.c_str(), "second") << "the copy is of the selected line's animation";

    ActorAnimation* first_idle = Anim(1);
    SelectLine(3);
    ASSERT_EQ(screen_->selected_animation, Anim(3));
    Click("RemoveSelectedAnimation");
    ASSERT_EQ(type_->animations.Count(), 4);
    EXPECT_EQ(Anim(1), first_idle) << "the first animation of that id stays";
    EXPECT_EQ(Lines(), "Walk,idle,broken,idle_copy");
}

TEST_F(ActorTypeAnimationsTest, RemovingTheOnlyAnimationLeavesNothingSelected) {
    while (type_->animations.Count() > 1) {
        delete type_->animations[1];
        type_->animations.RemoveAt(1);
    }
    Open();
    Click("RemoveSelectedAnimation");
    EXPECT_EQ(type_->animations.Count(), 0);
    EXPECT_EQ(Selected(), "<none>");
    EXPECT_FALSE(screen_->GetComp("AnimInfo")->visible);
    screen_->OnUpdate(0.0f);
    EXPECT_FALSE(screen_->GetComp("RemoveSelectedAnimation")->active);
    EXPECT_FALSE(screen_->GetComp("DuplicateAnimation")->active);
    Click("AddAnimation");
    EXPECT_EQ(Selected(), "new");
}

TEST_F(ActorTypeAnimationsTest, ViewedFieldsAreNotReadBackButTypedOnesAre) {
    Open();
    SelectLine(1);
    EXPECT_EQ(Text("Anim_forced_animation_length_in_seconds"), "0.12");
    EXPECT_EQ(Text("Anim_fade_in_duration"), "0.33");
    EXPECT_EQ(Text("Anim_play_on_create_delay"), "0.2");
    Click("Anim_pause_at_end");  // any click applies the fields
    const ActorAnimation* idle = Anim(1);
    EXPECT_FLOAT_EQ(idle->forced_length, 0.123f);
    EXPECT_FLOAT_EQ(idle->fade_in_duration, 0.333f);
    EXPECT_FLOAT_EQ(idle->play_on_create_delay, 0.25f);

    struct Case {
        const char* field;
        const char* typed;
        float ActorAnimation::*member;
        float expected;
    } cases[] = {{"Anim_fade_in_duration", "0.5", &ActorAnimation::fade_in_duration, 0.5f},
                 {"Anim_fade_out_duration", "1.25", &ActorAnimation::fade_out_duration, 1.25f},
                 {"Anim_playback_speed", "2", &ActorAnimation::playback_speed, 2.0f},
                 {"Anim_play_on_create_delay", "0.75", &ActorAnimation::play_on_create_delay, 0.75f},
                 {"Anim_forced_animation_length_in_seconds", "3.5", &ActorAnimation::forced_length, 3.5f}};
    for (const Case& c : cases) {
        Type(c.field, c.typed);
        Click("Anim_pause_at_end");
        EXPECT_FLOAT_EQ(idle->*c.member, c.expected) << c.field;
    }
    EXPECT_FLOAT_EQ(idle->length, 3.5f) << "prepared again with the forced length";
}

TEST_F(ActorTypeAnimationsTest, RenameClearsTheFilterAndKeepsTheSelection) {
    Open();
    Type("Filter", "i");
    screen_->OnUpdate(0.0f);
    EXPECT_EQ(Lines(), "idle,flip");
    SelectLine(1);
    EXPECT_EQ(Selected(), "flip");
    Type("AnimId", "Turn");
    dr_event_t enter{};
    enter.type = DR_EVENT_KEY_DOWN;
    enter.key.key = 13;
    screen_->OnEvent(&enter);
    EXPECT_EQ(Text("Filter"), "");
    EXPECT_EQ(Lines(), "Walk,idle,broken,Turn");
    EXPECT_EQ(Selected(), "Turn");
    EXPECT_EQ(List()->GetSelectedIndex(), 3);
}

TEST_F(ActorTypeAnimationsTest, ScriptReplyTrimsAndTheCaptionFollows) {
    Open();
    Click("AnimationScript");
    const ScreenCodeEditorRequest& request = ScreenCodeEditor::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.text.c_str(), "function OnUpdate(so_actor, time_key, length)\n{\n\n}\n");
    EXPECT_STREQ(request.reply_key.c_str(), "AnimationScript");

    screen_->OnScreenMessage("AnimationScript", "\n\tfunction OnStart(a) {}\nfunction OnEnd(a) {}  \r\n");
    screen_->OnUpdate(0.0f);
    EXPECT_STREQ(Anim(0)->script.c_str(), "function OnStart(a) {}\nfunction OnEnd(a) {}");
    EXPECT_EQ(Text("AnimationScript"), "Script... (OnStart,OnEnd)");
    screen_->OnScreenMessage("AnimationScript", "  \n\n ");
    screen_->OnUpdate(0.0f);
    EXPECT_TRUE(Anim(0)->script.IsEmpty());
    EXPECT_EQ(Text("AnimationScript"), "Script...");
    EXPECT_EQ(Text("Events"), "Events... (2)");
}

TEST_F(ActorTypeAnimationsTest, SkeletonPickerWildcardBySkeletonNameAndWithControl) {
    Open();
    Click("AnimSkeletonAnimation");
    const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.search_folder.c_str(), "models/animations");
    EXPECT_STREQ(request.search_wildcard.c_str(), "figure*.xml;figure*.anim");
    EXPECT_FALSE(request.recurse_subdirectories);
    EXPECT_STREQ(request.reply_key.c_str(), "SelectedAnimation");
    EXPECT_TRUE(request.enable_select_none);
    ScreenFilePicker::Close();

    DRI_Engine.key_states[17] = 1;
    Click("AnimSkeletonAnimation");
    DRI_Engine.key_states[17] = 0;
    EXPECT_STREQ(ScreenFilePicker::GetRequest().search_wildcard.c_str(), "*.xml;*.anim");
    EXPECT_STREQ(ActorAnimationSkeletonWildcard(nullptr, false).c_str(), "*.*");
}

TEST_F(ActorTypeAnimationsTest, PickerRepliesSetTheirFields) {
    Open();
    SelectLine(1);
    ActorAnimation* idle = Anim(1);
    screen_->OnScreenMessage("SelectedAnimation", kSway);
    ASSERT_NE(idle->skeleton_animation, nullptr);
    EXPECT_FLOAT_EQ(idle->forced_length, 0.0f) << "a loaded skeleton animation drops the forced length";
    EXPECT_EQ(Text("AnimSkeletonAnimation"), ".../figure-sway.anim");

    struct Case {
        const char* key;
        const char* value;
        const char* field;
        const char* shown;
    } cases[] = {{"SelectedAnimationWrapMode", "LOOP", "AnimWrapMode", "LOOP"},
                 {"SelectedAnimationWrapMode", "SIDEWAYS", "AnimWrapMode", "PLAY_ONCE"},
                 {"SelectedAnimationController", "Playback", "AnimController", "Playback"},
                 {"SelectedAnimationController", "NoSuchController", "AnimController", "(none)"},
                 {"SelectedAnimationController", "", "AnimController", "(none)"},
                 {"SelectedAnimation", "", "AnimSkeletonAnimation", "(none)"},
                 {"SelectedAnimationTemplate", "actors/animation-sets/humanoid.xml", "ActorTypeAnimSetTemplate",
                  "actors/animation-sets/humanoid.xml"}};
    for (const Case& c : cases) {
        screen_->OnScreenMessage(c.key, c.value);
        EXPECT_EQ(Text(c.field), c.shown) << c.key << " " << c.value;
    }
    EXPECT_EQ(Selected(), "idle");

    Click("AnimController");
    const ScreenEditorValueSelectorRequest& request = ScreenEditorValueSelector::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.reply_key.c_str(), "SelectedAnimationController");
    ASSERT_GT(request.values.Count(), 1);
    EXPECT_STREQ(request.values[0].c_str(), "Playback");
    EXPECT_TRUE(request.select_none_shown);
}

}  // namespace

namespace {

TEST_F(ActorTypeAnimationsTest, TypingTintsPendingAndEnterAppliesWhite) {
    Open();
    UICompEditbox* speed = screen_->GetComp<UICompEditbox>("Anim_playback_speed");
    ASSERT_NE(speed, nullptr);
    screen_->OnEditboxKey(speed, '3');
    EXPECT_EQ(std::vector<float>(speed->color, speed->color + 4), (std::vector<float>{0.2f, 1.0f, 0.3f, 1.0f}));
    UICompEditbox* filter = screen_->GetComp<UICompEditbox>("Filter");
    const std::vector<float> before(filter->color, filter->color + 4);
    screen_->OnEditboxKey(filter, 'w');
    EXPECT_EQ(std::vector<float>(filter->color, filter->color + 4), before) << "the filter keeps its colour";

    Type("Anim_playback_speed", "3");
    manager().pointers[0].focus = speed;
    dr_event_t enter{};
    enter.type = DR_EVENT_KEY_DOWN;
    enter.key.key = 13;
    screen_->OnEvent(&enter);
    manager().pointers[0].focus = nullptr;
    EXPECT_FLOAT_EQ(Anim(0)->playback_speed, 3.0f);
    EXPECT_EQ(std::vector<float>(speed->color, speed->color + 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST_F(ActorTypeAnimationsTest, ADuplicateOwnsItsEventsSoundEvents) {
    static dr_sound_t sound{};
    auto sound_event = std::make_shared<SoundEvent>();
    sound_event->sounds.Add(&sound);
    Anim(1)->events[0]->sound_event_data = sound_event;
    Anim(1)->events[0]->sound_event = sound_event.get();
    Open();
    SelectLine(1);
    Click("DuplicateAnimation");
    ASSERT_EQ(type_->animations.Count(), 5);
    const ActorAnimationEvent* copied = Anim(4)->events[0];
    ASSERT_NE(copied->sound_event, nullptr);
    EXPECT_NE(copied->sound_event, sound_event.get()) << "a sound event of its own";
    ASSERT_EQ(copied->sound_event->sounds.Count(), 1);
    EXPECT_EQ(copied->sound_event->sounds[0], &sound);
    EXPECT_EQ(Right(4), "[SND] 1 event");
}

}  // namespace

