// The animation events screen in process over the project's UI file and preview stage and a test
// actor type on the skinned figure: duplicate ids and replicated times, the field formats and
// their read-back (also on an animation of length 0), adding at the slider time, removing,
// replicating with its popup, sorting on enter and leave, the keys, and the scrub that holds the
// preview's track without firing events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/animation_controllers.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/screen_actor_type_animation_events.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_slider.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace {

using stage_editor_test::ReadProjectFile;

const char kType[] = "actors/test/animated-figure-events.xml";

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
           "<node id=\"Walk\" forced_animation_length_in_seconds=\"2\""
           " event_0_id=\"late\" event_0_trigger_time=\"1.5\" event_0_bone_id=\"spine\""
           " event_1_id=\"early\" event_1_trigger_time=\"0.25\"/>\n"
           "<node id=\"Run\" forced_animation_length_in_seconds=\"4\" event_0_id=\"old\" event_0_trigger_time=\"1\"/>\n"
           "<node id=\"Still\" event_0_id=\"at\" event_0_trigger_time=\"0.25\"/>\n"
           "</array>\n</root>\n";
}

TEST(AnimationEventIds, DuplicateIdTakesTheNextFreeNumber) {
    struct Case {
        const char* source;
        std::vector<const char*> taken;
        const char* expected;
    } cases[] = {{"hit", {"hit"}, "hit2"},
                 {"hit", {"hit", "hit2"}, "hit3"},
                 {"hit9", {"hit9"}, "hit10"},
                 {"9", {"9"}, "92"},
                 {"7up", {"7up"}, "7up2"},
                 {"", {""}, "2"},
                 {"a1", {"a1", "a2"}, "a3"}};
    for (const Case& c : cases) {
        Array<ActorAnimationEvent*> events;
        std::vector<std::unique_ptr<ActorAnimationEvent>> owned;
        for (const char* id : c.taken) {
            owned.emplace_back(new ActorAnimationEvent());
            owned.back()->id = String(id);
            events.Add(owned.back().get());
        }
        EXPECT_STREQ(AnimationEventDuplicateId(c.source, events).c_str(), c.expected) << c.source;
    }
    // All 199 numbers taken: the id with "_copy".
    Array<ActorAnimationEvent*> events;
    std::vector<std::unique_ptr<ActorAnimationEvent>> owned;
    for (int i = 1; i <= 200; i++) {
        owned.emplace_back(new ActorAnimationEvent());
        owned.back()->id = String::Format("e%d", i);
        events.Add(owned.back().get());
    }
    EXPECT_STREQ(AnimationEventDuplicateId("e1", events).c_str(), "e1_copy");
}

TEST(AnimationEventIds, ReplicatedTimesScaleOnlyFromAPositiveLength) {
    struct Case {
        float time, source, target, expected;
    } cases[] = {{0.5f, 1.0f, 2.0f, 1.0f}, {1.5f, 2.0f, 4.0f, 3.0f}, {0.5f, 0.0f, 2.0f, 0.5f},
                 {0.5f, -1.0f, 2.0f, 0.5f}, {0.25f, 1.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        const float got = ReplicatedTriggerTime(c.time, c.source, c.target);
        EXPECT_TRUE(std::isfinite(got));
        EXPECT_FLOAT_EQ(got, c.expected) << c.time << " " << c.source << " " << c.target;
    }
}

class AnimationEventsTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        ActorAnimationController::ClearRegistry();
        ActorAnimationController::RegisterFrameworkControllers();
        screen_ = std::make_unique<ScreenActorTypeAnimationEvents>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        type_ = ActorType::LoadActorTypeOnce(kType);
        ASSERT_NE(type_, nullptr);
        ASSERT_EQ(type_->animations.Count(), 3);
    }
    void TearDown() override {
        ScreenFilePicker::Close();
        ScreenEditorValueSelector::Close();
        ScreenEditorTokenSelector::Close();
        PopScreens();
        screen_.reset();
        GroundTileType::DeleteAll();
        fw().main_stage = nullptr;
        ActorType::ReleaseAllActorTypes();
        ModelManager::FreeAll();
        ActorAnimationController::ClearRegistry();
        CloseEditor();
    }
    void AddFiles() override {
        auto& files = ui_test::UIServices::Files();
        files["editor/ui/ActorTypeAnimationEvents.xml"] = ReadProjectFile("res/editor/ui/ActorTypeAnimationEvents.xml");
        files[StagePreview::kActorTypeStage] = ReadProjectFile("res/editor/stages/actor-type-preview.xml");
        files["models/test/viewer-figure.xml"] = ReadProjectFile("res/models/test/viewer-figure.xml");
        files[kType] = TypeFile();
    }
    void Open(int animation) {
        anim_ = type_->animations[animation];
        screen_->OnScreenPointer("ActorType", type_);
        screen_->OnScreenPointer("Anim", anim_);
        screen_->OnScreenPointer("AnimSet", &type_->animations);
        manager().PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
        screen_->OnBecameTop();
    }
    UICompListbox* List() const { return screen_->GetComp<UICompListbox>("Events"); }
    std::string Lines() const {
        std::string out;
        for (int i = 0; i < List()->GetLineCount(); i++) {
            const UICompListbox::Line* line = List()->GetLine(i);
            out += std::string(i ? "," : "") + line->text.c_str() + "@" + line->right_text.c_str();
        }
        return out;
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
        Click("Events");
    }
    void Key(int key) {
        dr_event_t event{};
        event.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        screen_->OnEvent(&event);
    }
    UICompSlider* Slider() const { return screen_->GetComp<UICompSlider>("PreviewSlider"); }

    ActorType* type_ = nullptr;
    ActorAnimation* anim_ = nullptr;
    std::unique_ptr<ScreenActorTypeAnimationEvents> screen_;
};

TEST_F(AnimationEventsTest, SortedOnEnterAndLeaveAndTheFieldFormats) {
    Open(0);
    EXPECT_EQ(Text("Title"), "Events for animation 'Walk'");
    EXPECT_EQ(Lines(), "early@0.25,late@1.5");
    EXPECT_FALSE(screen_->GetComp("EventInfo")->visible) << "nothing selected on enter";
    SelectLine(1);
    EXPECT_EQ(Text("EventId"), "late");
    EXPECT_EQ(Text("EventTime"), "1.5");
    EXPECT_EQ(Text("EventBoneId"), "spine");
    EXPECT_EQ(Text("EventEffect"), "(none)");
    EXPECT_EQ(Text("EventSoundEvent"), "Edit...");
    EXPECT_EQ(Text("EventCommandWord"), "(none)");
    EXPECT_EQ(Text("EventSpawnScale"), "1");

    struct Case {
        const char* field;
        const char* typed;
        float expected;
        const char* shown;
    } cases[] = {{"EventSpawnAngleZ", "90", 1.5707964f, "90"},
                 {"EventTime", "5", 2.0f, "2"},
                 {"EventTime", "-1", 0.0f, "0"},
                 {"EventTime", "0.123456", 0.123456f, "0.123"}};
    for (const Case& c : cases) {
        Type(c.field, c.typed);
        Click("TriggerIfActorIsDead");
        const ActorAnimationEvent* e = screen_->selected_event;
        ASSERT_NE(e, nullptr);
        const float got = strcmp(c.field, "EventTime") == 0 ? e->trigger_time : e->spawn_effect_angle_z;
        EXPECT_NEAR(got, c.expected, 1e-5) << c.field << " " << c.typed;
        Click("Events");
        EXPECT_EQ(Text(c.field), c.shown) << c.field << " " << c.typed;
    }
    // The time shown as "0.123" is not read back by the next click.
    Click("TriggerIfActorIsDead");
    EXPECT_FLOAT_EQ(screen_->selected_event->trigger_time, 0.123456f);

    // Added at the end while open; sorted again on leaving.
    manager().PopScreen(screen_.get(), false);
    EXPECT_STREQ(anim_->events[0]->id.c_str(), "late");
}

TEST_F(AnimationEventsTest, ViewingOnAZeroLengthAnimationMovesNoEvent) {
    Open(2);
    ASSERT_FLOAT_EQ(anim_->length, 0.0f);
    SelectLine(0);
    Click("TriggerIfActorIsDead");
    Click("AddEvent");
    EXPECT_FLOAT_EQ(anim_->events[0]->trigger_time, 0.25f) << "a viewed time is not clamped to the length 0";
    SelectLine(0);
    Type("EventTime", "0.75");
    Click("TriggerIfActorIsDead");
    EXPECT_FLOAT_EQ(anim_->events[0]->trigger_time, 0.75f) << "no upper bound without a length";
}

TEST_F(AnimationEventsTest, AddAtTheSliderTimeRemoveAndDuplicate) {
    Open(0);
    Slider()->SetValue(0.25f);
    Click("AddEvent");
    ASSERT_EQ(anim_->events.Count(), 3);
    EXPECT_STREQ(anim_->events[2]->id.c_str(), "id2");
    EXPECT_FLOAT_EQ(anim_->events[2]->trigger_time, 0.5f) << "a quarter of 2 seconds";
    EXPECT_EQ(List()->GetSelectedIndex(), 2);
    EXPECT_TRUE(anim_->events[2]->trigger_if_dead);

    SelectLine(0);
    Click("RemoveSelectedEvent");
    Click("AddEvent");
    EXPECT_STREQ(anim_->events[2]->id.c_str(), "id2") << "the count names it: two events share the id";
    EXPECT_STREQ(anim_->events[1]->id.c_str(), "id2");

    SelectLine(0);
    EXPECT_STREQ(screen_->selected_event->id.c_str(), "late");
    Slider()->SetValue(0.5f);
    Click("DuplicateEvent");
    ASSERT_EQ(anim_->events.Count(), 4);
    const ActorAnimationEvent* copy = anim_->events[3];
    EXPECT_STREQ(copy->id.c_str(), "late2");
    EXPECT_STREQ(copy->bone_id.c_str(), "spine");
    EXPECT_FLOAT_EQ(copy->trigger_time, 1.0f);
    EXPECT_EQ(screen_->selected_event, copy);
}

TEST_F(AnimationEventsTest, ReplicateScalesTimesSkipsTheSourceAndShowsThePopup) {
    // A second animation with the source's id: replication must not empty the source.
    ActorAnimation* twin = new ActorAnimation();
    twin->id = String("Walk");
    twin->forced_length = 1.0f;
    twin->Initialise(nullptr);
    type_->animations.Add(twin);
    Open(0);
    Click("ReplicateEvents");
    const ScreenEditorTokenSelectorRequest& request = ScreenEditorTokenSelector::GetRequest();
    ASSERT_TRUE(request.shown);
    EXPECT_STREQ(request.title.c_str(), "Replicate 'Walk' events (2) to other animations");
    ASSERT_EQ(request.tokens.Count(), 3);
    EXPECT_STREQ(request.tokens[0].c_str(), "Run");

    screen_->OnScreenMessage("ReplicateEvents", "Run,Walk,Nope,Still");
    ASSERT_EQ(anim_->events.Count(), 2) << "the source keeps its events";
    ActorAnimation* run = type_->animations[1];
    ASSERT_EQ(run->events.Count(), 2);
    EXPECT_STREQ(run->events[0]->id.c_str(), "early");
    EXPECT_FLOAT_EQ(run->events[0]->trigger_time, 0.5f);
    EXPECT_FLOAT_EQ(run->events[1]->trigger_time, 3.0f);
    ActorAnimation* still = type_->animations[2];
    ASSERT_EQ(still->events.Count(), 2);
    EXPECT_FLOAT_EQ(still->events[1]->trigger_time, 0.0f) << "scaled to the target's length 0";
    Screen* top = manager().GetScreenFromTop(0);
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->GetName(), "EditorPopup");
    EXPECT_EQ(manager().GetCompText(top->GetComp("Title"), "").c_str() + std::string(),
              std::string("Replication Done"));
}

TEST_F(AnimationEventsTest, KeysPauseAndStopOutsideEditboxesAndTheScrubHoldsTheTrack) {
    Open(0);
    SOActor* actor = screen_->preview.GetFocusActor();
    ASSERT_NE(actor, nullptr) << "the preview stage places the type";
    ASSERT_GT(actor->animation_tracks.Count(), 0);
    EXPECT_TRUE(screen_->preview.paused) << "entering holds the animation at its start";

    Click("PreviewPlay");
    EXPECT_FALSE(screen_->preview.paused);
    Key(32);
    EXPECT_TRUE(screen_->preview.paused);
    Key(32);
    EXPECT_FALSE(screen_->preview.paused);
    Key(8);
    EXPECT_TRUE(screen_->preview.paused) << "BACK stops";

    Slider()->SetValue(1.0f);
    Click("PreviewSlider");
    EXPECT_NEAR(Slider()->value, 0.999999f, 1e-6);
    const ActorAnimationTrack& track = actor->animation_tracks[actor->animation_tracks.Count() - 1];
    EXPECT_NEAR(track.position, 0.999999f * 2.0f, 1e-5);
    EXPECT_GT(track.last_event_time, track.position) << "no event fires for the jump";
    EXPECT_EQ(screen_->preview.GetStage()->stage_time, 52000u);
    EXPECT_TRUE(screen_->scrubbed);

    screen_->OnUpdate(0.0f);
    EXPECT_EQ(Text("PreviewTime"), "00:2.00");
    const UICompSlider* slider = Slider();
    const float width = slider->width_before_scaling;
    EXPECT_NEAR(screen_->GetComp("PreviewTime")->position_x,
                slider->padding_start / width +
                    slider->value * (1.0f - (slider->padding_start + slider->padding_end) / width) - 0.5f,
                1e-5);
    EXPECT_GT(screen_->GetComp("PreviewTime")->position_x, 0.4f) << "the label sits at the slider's end";
}

TEST_F(AnimationEventsTest, SpawnMarkerFollowsTheActorOrTheBone) {
    Open(0);
    SOActor* actor = screen_->preview.GetFocusActor();
    ASSERT_NE(actor, nullptr);
    SelectLine(0);  // "early": no bone
    Type("EventSpawnOffsetX", "10");
    Type("EventSpawnOffsetZ", "-5");
    Click("TriggerIfActorIsDead");
    const float* w = actor->transform.world_matrix;
    const vec3_t at = screen_->SpawnPosition();
    EXPECT_NEAR(at.x, w[0] * 10 + w[2] * -5 + w[3], 1e-3);
    EXPECT_NEAR(at.y, w[4] * 10 + w[6] * -5 + w[7], 1e-3);
    EXPECT_NEAR(at.z, w[8] * 10 + w[10] * -5 + w[11], 1e-3);
    const vec3_t way = screen_->SpawnDirection();
    EXPECT_NEAR(way.x, w[0], 1e-5);
    EXPECT_NEAR(way.y, w[4], 1e-5);

    SelectLine(1);  // "late" on the bone "spine", orientation ignored: the bone's position plus the offset
    Type("EventSpawnOffsetY", "4");
    manager().SetCheckboxValue(screen_->GetComp("EventIgnoreBoneOrientation"), true);
    Click("TriggerIfActorIsDead");
    const vec3_t bone = actor->GetBonePosition("spine");
    const vec3_t on_bone = screen_->SpawnPosition();
    EXPECT_NEAR(on_bone.x, bone.x, 1e-3);
    EXPECT_NEAR(on_bone.y, bone.y + 4.0f, 1e-3);
    EXPECT_NEAR(on_bone.z, bone.z, 1e-3);
    // Ignoring the bone's orientation outside the local particle system: the actor's angle plus
    // the spawn angle about z.
    Type("EventSpawnAngleZ", "90");
    Click("TriggerIfActorIsDead");
    const float a = actor->transform.GetStageAngle() + 1.5707964f;
    const vec3_t turned = screen_->SpawnDirection();
    EXPECT_NEAR(turned.x, std::cos(a), 1e-4);
    EXPECT_NEAR(turned.y, std::sin(a), 1e-4);

    // Drawn only on request while the check box is on and the screen is on top.
    screen_->OnScreenMessage("DrawMarkers", "");
    EXPECT_EQ(screen_->spawn_markers_drawn, 0);
    manager().SetCheckboxValue(screen_->GetComp("DrawEffectSpawnMarker"), true);
    screen_->OnScreenMessage("DrawMarkers", "");
    EXPECT_EQ(screen_->spawn_markers_drawn, 1);
}

}  // namespace
