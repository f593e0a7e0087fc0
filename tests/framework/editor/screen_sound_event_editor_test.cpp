// The sound event editor in-process on the project's UI file: the range and probability texts,
// the id and time key shown only as the opener asks, the scratch event, the fields read back
// only once changed (so viewing rounds nothing), the empty pan and radius rules, the sounds
// added from picked files and removed, the summary text, and the preview heard on the loopback
// device, restarted by SPACE and CONTROL and fading out over half a second on leaving.
#include "framework/editor/screen_sound_event_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/audio_input_services/audio/sound_event.h"
#include "engine/core/dr_event.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "tests/framework/editor/sound_editor_test_fixture.h"

namespace screen_sound_event_editor_test {

using sound_editor_test::LoopbackOpenAL;

TEST(SoundEventRangeTextTest, TypedRangesSplitAtASemicolonOrTwoDots) {
    const struct {
        const char* text;
        float empty_value;
        float min, max;
    } cases[] = {
        {"0.8..1.2", 1.0f, 0.8f, 1.2f},
        {"0.7;0.9", 1.0f, 0.7f, 0.9f},
        {"0.9", 1.0f, 0.9f, 0.9f},
        {"0.5;1", 1.0f, 0.5f, 1.0f},
        // A semicolon wins over the dots; the dots of a decimal number stay with it.
        {"0.5..0.6;0.8", 1.0f, 0.5f, 0.8f},
        {" 300 .. 900", 1.0f, 300.0f, 900.0f},
        {"2..3..4", 1.0f, 2.0f, 3.0f},
        {";0.25", 1.0f, 0.25f, 0.25f},
        {"", 1.0f, 1.0f, 1.0f},
        {";", 0.0f, 0.0f, 0.0f},
        {"abc", 1.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        const dr_vector2_t range = ParseSoundEventRange(c.text, c.empty_value);
        EXPECT_FLOAT_EQ(range.x, c.min) << c.text;
        EXPECT_FLOAT_EQ(range.y, c.max) << c.text;
    }
    const struct {
        dr_vector2_t range;
        const char* text;
    } shown[] = {
        {{0.8f, 0.8f}, "0.8"}, {{0.7f, 0.9f}, "0.7..0.9"}, {{500.0f, 1000.0f}, "500..1000"}, {{-1, 1}, "-1..1"}};
    for (const auto& c : shown) EXPECT_STREQ(FormatSoundEventRange(c.range).c_str(), c.text);
    const struct {
        float probability;
        const char* text;
    } percent[] = {{0.25f, "25"}, {1.0f, "100"}, {0.125f, "13"}, {0.0f, "0"}, {0.994f, "99"}, {0.996f, "100"}};
    for (const auto& c : percent) EXPECT_STREQ(FormatSoundEventProbability(c.probability).c_str(), c.text);
}

TEST(SoundEventSummaryTest, TheFirstSoundsFileNameAndTheNumberOfOthers) {
    dr_sound_t a{}, b{}, c{};
    char name_a[] = "sfx/steps/step1", name_b[] = "sfx/steps/step2", name_c[] = "hum";
    a.name = name_a;
    b.name = name_b;
    c.name = name_c;
    const struct {
        std::vector<dr_sound_t*> sounds;
        const char* summary;
    } cases[] = {{{}, ""}, {{&a}, "step1"}, {{&a, &b, &c}, "step1 (+2)"}, {{&c, &a}, "hum (+1)"}};
    for (const auto& entry : cases) {
        SoundEvent event;
        for (dr_sound_t* sound : entry.sounds) event.sounds.Add(sound);
        EXPECT_STREQ(event.GetSummaryText().c_str(), entry.summary);
        event.sounds.Clear();  // not counted: nothing to release
    }
}

class SoundEventEditorTest : public sound_editor_test::SoundEditorTestFixture {
protected:
    UICompEditbox* Box(const char* name) const { return event_editor_->GetComp<UICompEditbox>(name); }
    UICompDropDownList* Sounds() const { return event_editor_->GetComp<UICompDropDownList>("Event_sounds"); }
    void Click(const char* name) {
        UIComp* comp = event_editor_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        event_editor_->OnClick(comp);
    }
    // Typing into a box: its text, then the character event the editor sees after the box.
    void Type(const char* name, const char* text) {
        UICompEditbox* box = Box(name);
        ASSERT_NE(box, nullptr) << name;
        box->text = String(text);
        dr_event_t event{};
        event.type = DR_EVENT_CHARACTER;
        event_editor_->OnEvent(&event);
    }
    void KeyDown(int key) {
        dr_event_t event{};
        event.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        event_editor_->OnEvent(&event);
    }
    void Open(SoundEvent* event) {
        ScreenSoundEventEditor::Show(event, false);
        ASSERT_EQ(Top(), event_editor_.get());
    }
    void AddSound(const char* file) { Manager().SendScreenMessage(event_editor_.get(), "AddSound", file); }
};

TEST_F(SoundEventEditorTest, IdAndTimeKeyShowOnlyForAPushByNameBeforeAnyShow) {
    Manager().PushScreenByName(ScreenSoundEventEditor::kName);
    ASSERT_EQ(Top(), event_editor_.get());
    EXPECT_TRUE(Box("Event_id")->IsVisible());
    EXPECT_TRUE(Box("Event_time_key")->IsVisible());
    PopAll();

    SoundEvent event;
    ASSERT_NO_FATAL_FAILURE(Open(&event));
    EXPECT_TRUE(event_editor_->GetComp("EventInfo")->IsVisible());
    EXPECT_FALSE(Box("Event_id")->IsVisible());
    EXPECT_FALSE(Box("Event_time_key")->IsVisible());
    PopAll();
    // The flag stays with the last Show.
    Manager().PushScreenByName(ScreenSoundEventEditor::kName);
    EXPECT_FALSE(Box("Event_id")->IsVisible());
}

TEST_F(SoundEventEditorTest, EnteringWithoutAnEventEditsAScratchEventOfTheDefaults) {
    Manager().PushScreenByName(ScreenSoundEventEditor::kName);
    SoundEvent* scratch = event_editor_->GetEvent();
    ASSERT_NE(scratch, nullptr);
    EXPECT_TRUE(scratch->play_as_positional);
    EXPECT_FLOAT_EQ(scratch->radius_inner_outer.x, 500.0f);
    EXPECT_FLOAT_EQ(scratch->radius_inner_outer.y, 1000.0f);
    EXPECT_STREQ(Box("Event_radius_inner_outer")->text.c_str(), "500..1000");
    EXPECT_STREQ(Box("Event_pan_range")->text.c_str(), "0");
    EXPECT_STREQ(Box("Event_play_probability")->text.c_str(), "100");
    EXPECT_EQ(event_editor_->GetPreview().event, scratch);
    // Leaving forgets (and frees) it; the next entry makes a new one.
    PopAll();
    EXPECT_EQ(event_editor_->GetEvent(), nullptr);
}

TEST_F(SoundEventEditorTest, ViewingRoundsNothingAndTypedTextsAreReadBack) {
    SoundEvent event;
    event.id = "drops";
    event.time_key = 1.23456789f;
    event.play_probability = 0.254f;
    event.delay_random = 0.3333333f;
    event.volume_range = {0.7123456f, 0.9f};
    event.pan_range = {-0.25f, 0.25f};
    ASSERT_NO_FATAL_FAILURE(Open(&event));
    EXPECT_STREQ(Box("Event_play_probability")->text.c_str(), "25");
    EXPECT_STREQ(Box("Event_time_key")->text.c_str(), "1.23457");
    EXPECT_STREQ(Box("Event_volume_range")->text.c_str(), "0.712346..0.9");

    // Clicks and keys apply; the texts the screen wrote are not read back.
    Click("Stop");
    KeyDown('A');
    EXPECT_FLOAT_EQ(event.play_probability, 0.254f);
    EXPECT_FLOAT_EQ(event.time_key, 1.23456789f);
    EXPECT_FLOAT_EQ(event.delay_random, 0.3333333f);
    EXPECT_FLOAT_EQ(event.volume_range.x, 0.7123456f);
    EXPECT_STREQ(event.id.c_str(), "drops");

    const struct {
        const char* box;
        const char* text;
        float SoundEvent::*number;
        float expected;
    } numbers[] = {
        {"Event_play_probability", "50", &SoundEvent::play_probability, 0.5f},
        {"Event_play_probability", "", &SoundEvent::play_probability, 1.0f},
        {"Event_play_probability", "12.9", &SoundEvent::play_probability, 0.12f},
        // Typed back to the text the screen wrote: still read, as it was changed in between.
        {"Event_play_probability", "25", &SoundEvent::play_probability, 0.25f},
        {"Event_time_key", " 2.5s", &SoundEvent::time_key, 2.5f},
        {"Event_time_key", "", &SoundEvent::time_key, 0.0f},
        {"Event_fade_in_duration", "0.75", &SoundEvent::fade_in_duration, 0.75f},
        {"Event_fade_out_duration", "x", &SoundEvent::fade_out_duration, 0.0f},
        {"Event_play_duration", "4", &SoundEvent::play_duration, 4.0f},
        {"Event_delay_random", "0.1", &SoundEvent::delay_random, 0.1f},
    };
    for (const auto& c : numbers) {
        Type(c.box, c.text);
        EXPECT_FLOAT_EQ(event.*(c.number), c.expected) << c.box << " '" << c.text << "'";
    }
    Type("Event_id", "rain");
    EXPECT_STREQ(event.id.c_str(), "rain");

    const struct {
        const char* box;
        const char* text;
        dr_vector2_t SoundEvent::*range;
        float min, max;
    } ranges[] = {
        {"Event_volume_range", "0.7..0.9", &SoundEvent::volume_range, 0.7f, 0.9f},
        {"Event_volume_range", "0.7;0.9", &SoundEvent::volume_range, 0.7f, 0.9f},
        {"Event_volume_range", "0.8", &SoundEvent::volume_range, 0.8f, 0.8f},
        {"Event_volume_range", "", &SoundEvent::volume_range, 1.0f, 1.0f},
        {"Event_frequency_range", "0.9..1.1", &SoundEvent::frequency_range, 0.9f, 1.1f},
        {"Event_frequency_range", "", &SoundEvent::frequency_range, 1.0f, 1.0f},
        // An empty pan box centres the sound rather than putting it hard right.
        {"Event_pan_range", "", &SoundEvent::pan_range, 0.0f, 0.0f},
        {"Event_pan_range", "-1..1", &SoundEvent::pan_range, -1.0f, 1.0f},
    };
    for (const auto& c : ranges) {
        Type(c.box, c.text);
        EXPECT_FLOAT_EQ((event.*(c.range)).x, c.min) << c.box << " '" << c.text << "'";
        EXPECT_FLOAT_EQ((event.*(c.range)).y, c.max) << c.box << " '" << c.text << "'";
    }
    // A single value is shown again as one number.
    Type("Event_volume_range", "0.8");
    event_editor_->OnBecameTop();
    EXPECT_STREQ(Box("Event_volume_range")->text.c_str(), "0.8");

    // The check boxes are read on every click.
    Manager().SetCheckboxValue(event_editor_->GetComp("Event_looping"), true);
    Manager().SetCheckboxValue(event_editor_->GetComp("Event_play_as_positional"), false);
    Click("Stop");
    EXPECT_TRUE(event.looping);
    EXPECT_FALSE(event.play_as_positional);
}

TEST_F(SoundEventEditorTest, AnEmptyRadiusIsTheDefaultAndShowsItOnceNotTypedInto) {
    SoundEvent event;
    event.radius_inner_outer = {100.0f, 200.0f};
    ASSERT_NO_FATAL_FAILURE(Open(&event));
    UICompEditbox* radius = Box("Event_radius_inner_outer");
    EXPECT_STREQ(radius->text.c_str(), "100..200");
    radius->editing = true;
    Type("Event_radius_inner_outer", "");
    EXPECT_FLOAT_EQ(event.radius_inner_outer.x, 500.0f);
    EXPECT_FLOAT_EQ(event.radius_inner_outer.y, 1000.0f);
    EXPECT_STREQ(radius->text.c_str(), "") << "the box is still being typed into";
    radius->editing = false;
    Click("Stop");
    EXPECT_STREQ(radius->text.c_str(), "500..1000");
    Type("Event_radius_inner_outer", "300;900");
    EXPECT_FLOAT_EQ(event.radius_inner_outer.x, 300.0f);
    EXPECT_FLOAT_EQ(event.radius_inner_outer.y, 900.0f);
}

TEST_F(SoundEventEditorTest, PickedFilesBecomeSoundsWithoutExtensionAndAreRemovedBySelection) {
    SoundEvent event;
    ASSERT_NO_FATAL_FAILURE(Open(&event));
    Click("Event_AddSound");
    const ScreenFilePickerRequest& picker = ScreenFilePicker::GetRequest();
    EXPECT_TRUE(picker.shown);
    EXPECT_STREQ(picker.search_folder.c_str(), "sfx/");
    EXPECT_STREQ(picker.search_wildcard.c_str(), "*.*");
    EXPECT_TRUE(picker.recurse_subdirectories);
    EXPECT_TRUE(picker.enable_select_none);
    EXPECT_STREQ(picker.reply_key.c_str(), "AddSound");
    ScreenFilePicker::Close();

    // The picker's "no file" adds nothing.
    AddSound(nullptr);
    AddSound("");
    EXPECT_EQ(event.sounds.Count(), 0);
    for (const char* file : {"sfx/test/test-tone-low.wav", "sfx/test/test-tone-high.wav", "sfx/test/test-hum.wav"}) {
        AddSound(file);
        EXPECT_EQ(Sounds()->GetSelectedIndex(), event.sounds.Count() - 1) << file;
    }
    ASSERT_EQ(event.sounds.Count(), 3);
    EXPECT_STREQ(event.sounds[0]->name, "sfx/test/test-tone-low");
    EXPECT_STREQ(event.sounds[2]->name, "sfx/test/test-hum");
    ASSERT_EQ(Sounds()->GetLineCount(), 3);
    EXPECT_STREQ(Sounds()->GetLine(1)->text.c_str(), "sfx/test/test-tone-high");
    EXPECT_STREQ(event.GetSummaryText().c_str(), "test-tone-low (+2)");

    dr_sound_t* removed = event.sounds[0];
    EXPECT_EQ(removed->references, 1);
    Sounds()->SetSelectedIndex(0);
    Click("Event_RemoveSound");
    EXPECT_EQ(removed->references, 0) << "the list gives its reference back";
    ASSERT_EQ(event.sounds.Count(), 2);
    EXPECT_STREQ(event.sounds[0]->name, "sfx/test/test-tone-high");
    EXPECT_EQ(Sounds()->GetLineCount(), 2);
    EXPECT_EQ(Sounds()->GetSelectedIndex(), 0);
    Sounds()->SetSelectedIndex(1);
    Click("Event_RemoveSound");
    EXPECT_EQ(event.sounds.Count(), 1);
    EXPECT_EQ(Sounds()->GetSelectedIndex(), 0);
}

TEST_F(SoundEventEditorTest, ThePreviewIsHeardRestartsOnSpaceAndControlAndFadesOutOnLeaving) {
    LoopbackOpenAL* sound = LoopbackOpenAL::Instance();
    ASSERT_NE(sound, nullptr);
    SoundEvent event;
    event.play_as_positional = true;  // the preview plays plainly all the same
    ASSERT_NO_FATAL_FAILURE(Open(&event));
    AddSound("sfx/test/test-hum.wav");
    ASSERT_EQ(event.sounds.Count(), 1);
    EXPECT_LT(sound->Peak(20), 16);

    Click("Play");
    const uint64_t first = event_editor_->GetPreview().channel;
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(DR_Audio_IsChannelPlaying(first));
    EXPECT_GT(sound->Peak(50), 2000);

    sound_editor_test::Clock() += 100;
    KeyDown(32);
    const uint64_t second = event_editor_->GetPreview().channel;
    EXPECT_NE(second, first);
    EXPECT_TRUE(DR_Audio_IsChannelPlaying(second));
    sound_editor_test::Clock() += 100;
    KeyDown(17);
    const uint64_t third = event_editor_->GetPreview().channel;
    EXPECT_NE(third, second);
    EXPECT_TRUE(DR_Audio_IsChannelPlaying(third));
    DRI_SOUNDS_UpdateChannels(0.6f);  // the restarts' fades are over
    EXPECT_FALSE(DR_Audio_IsChannelPlaying(first));
    EXPECT_FALSE(DR_Audio_IsChannelPlaying(second));

    // Back: the preview fades out over 0.5 s.
    Click("Back");
    FinishLeaving();
    EXPECT_EQ(event_editor_->GetEvent(), nullptr);
    DRI_SOUNDS_UpdateChannels(0.25f);
    EXPECT_TRUE(DR_Audio_IsChannelPlaying(third));
    const int half_way = sound->Peak(20);
    EXPECT_GT(half_way, 500);
    DRI_SOUNDS_UpdateChannels(0.3f);
    EXPECT_FALSE(DR_Audio_IsChannelPlaying(third));
    sound->Peak(50);  // what the mixer had queued before the stop
    EXPECT_LT(sound->Peak(20), 16);
}

TEST_F(SoundEventEditorTest, ThePreviewEndsAfterItsPlayDuration) {
    SoundEvent event;
    event.looping = true;
    event.play_duration = 0.4f;
    ASSERT_NO_FATAL_FAILURE(Open(&event));
    AddSound("sfx/test/test-tone-low.wav");
    Click("Play");
    const uint64_t channel = event_editor_->GetPreview().channel;
    ASSERT_NE(channel, 0u);
    event_editor_->OnUpdate(0.3f);
    EXPECT_TRUE(DR_Audio_IsChannelPlaying(channel));
    event_editor_->OnUpdate(0.2f);
    EXPECT_FALSE(DR_Audio_IsChannelPlaying(channel));
}

}  // namespace screen_sound_event_editor_test
