// The sound scape editor in-process on the project's UI file: the ids of duplicates and the
// save path rules in tables; the entry without a scape; adding, removing, duplicating and
// sorting events; the length clamps and the fields read back only once changed; the marker
// time; looping playback with the slider following and seeking, toggled by SPACE; the exact
// saved file, the console line after the save (and the failure line instead), save-as for a
// new scape, reloading; the prompts for changed named scapes and for unnamed ones with events;
// and the timeline's marks as drawn.
#include "framework/editor/screen_sound_scape_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/core/dr_event.h"
#include "framework/editor/screen_sound_event_editor.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_slider.h"
#include "framework/ui/ui_comp_textbox.h"
#include "tests/framework/editor/sound_editor_test_fixture.h"
#include "tests/support/recording_graphics.h"

namespace screen_sound_scape_editor_test {

using sound_editor_test::DialogAnswers;
using sound_editor_test::DialogQuestions;
using sound_editor_test::SearchPaths;

const char kTones[] = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<root>
  <array id="INFO"><node id="length_in_seconds" value="2" /></array>
  <array id="low">
    <node id="id" type="STRING" value="low" />
    <node id="time_key" type="FLOAT" value="0.25" />
    <node id="play_as_positional" type="BOOLEAN" value="false" />
    <node id="sounds" type="STRING" value="sfx/test/test-tone-low" />
  </array>
  <array id="step1">
    <node id="id" type="STRING" value="step1" />
    <node id="time_key" type="FLOAT" value="1" />
    <node id="delay_random" type="FLOAT" value="0.5" />
    <node id="sounds" type="STRING" value="sfx/test/test-tone-high;sfx/test/test-tone-low" />
  </array>
</root>
)";
const char kTonesName[] = "sound-scapes/test/tones.xml";

TEST(SoundScapeEventIdTest, DuplicatesCountOnFromTheCopiedIdsTrailingDigits) {
    const struct {
        std::vector<const char*> ids;
        const char* copied;
        const char* id;
    } cases[] = {
        {{"step"}, "step", "step2"},
        {{"step", "step2"}, "step", "step3"},
        {{"id3", "id4"}, "id3", "id5"},
        {{"id12"}, "id12", "id13"},
        // One character is never split: its digit is the base.
        {{"7"}, "7", "72"},
        {{"12"}, "12", "13"},
        {{"a007"}, "a007", "a8"},
        {{""}, "", "2"},
    };
    for (const auto& c : cases) {
        SoundScape scape;
        for (const char* id : c.ids) {
            scape.events.Add(new SoundEvent());
            scape.events[scape.events.Count() - 1]->id = id;
        }
        EXPECT_STREQ(MakeUniqueSoundEventId(scape, c.copied).c_str(), c.id) << c.copied;
    }
    // All 1000 candidates taken.
    SoundScape full;
    for (int i = 2; i <= 1001; i++) {
        full.events.Add(new SoundEvent());
        full.events[full.events.Count() - 1]->id = String::Format("hit%d", i);
    }
    EXPECT_STREQ(MakeUniqueSoundEventId(full, "hit1").c_str(), "hit_dup");
}

class SoundScapeEditorTest : public sound_editor_test::SoundEditorTestFixture {
protected:
    UIComp* Comp(const char* name) const { return scape_editor_->GetComp(name); }
    UICompEditbox* Box(const char* name) const { return scape_editor_->GetComp<UICompEditbox>(name); }
    UICompListbox* Events() const { return scape_editor_->GetComp<UICompListbox>("Events"); }
    UICompSlider* Timeline() const { return scape_editor_->GetComp<UICompSlider>("Timeline"); }
    SoundScape* Scape() const { return scape_editor_->GetScape(); }
    void Click(const char* name) {
        UIComp* comp = Comp(name);
        ASSERT_NE(comp, nullptr) << name;
        scape_editor_->OnClick(comp);
    }
    void Select(int line) {
        Events()->SetSelectedIndex(line);
        Click("Events");
    }
    void Type(const char* name, const char* text) {
        Box(name)->text = String(text);
        dr_event_t event{};
        event.type = DR_EVENT_CHARACTER;
        scape_editor_->OnEvent(&event);
    }
    void KeyDown(int key) {
        dr_event_t event{};
        event.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        scape_editor_->OnEvent(&event);
    }
    void Open(SoundScape* scape) {
        ScreenSoundScapeEditor::Show(scape);
        ASSERT_EQ(Top(), scape_editor_.get());
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int i = 0; i < Events()->GetLineCount(); i++) {
            const UICompListbox::Line* line = Events()->GetLine(i);
            lines.push_back(std::string(line->text.c_str()) + "|" + line->id.c_str() + "|" + line->right_text.c_str());
        }
        return lines;
    }
    std::string Shown(const char* name) const { return Manager().GetCompText(Comp(name), "").c_str(); }
    // The popup's title and text when it is on top, else empty.
    std::string Popup() const {
        if (Top() != popup_.get()) return "";
        return Manager().GetCompText(popup_->GetComp("Title"), "").c_str() + std::string("|") +
               Manager().GetCompText(popup_->GetComp("Text"), "").c_str() + "|" + popup_->buttons.c_str();
    }
    void Answer(const char* label) {
        ASSERT_EQ(Top(), popup_.get());
        for (int i = 0; i < ScreenEditorPopup::kButtonCount; i++) {
            UICompButton* button = popup_->GetComp<UICompButton>(String::Format("Button_%d", i).c_str());
            if (button && button->IsVisible() && strcmp(button->text.c_str(), label) == 0) {
                popup_->OnClick(button);
                FinishLeaving();
                return;
            }
        }
        FAIL() << "no button " << label;
    }
    SoundScape* Tones() {
        AddScapeFile(kTonesName, kTones);
        return SoundScape::Get(kTonesName);
    }
};

TEST_F(SoundScapeEditorTest, EnteringWithoutAScapeShowsANewUnsavedOne) {
    ASSERT_NO_FATAL_FAILURE(Open(nullptr));
    ASSERT_NE(Scape(), nullptr);
    EXPECT_TRUE(Scape()->name.IsEmpty());
    EXPECT_EQ(Shown("SoundScapeFilename"), "new unsaved sound scape");
    EXPECT_STREQ(Box("TimelineLength")->text.c_str(), "3");
    EXPECT_EQ(Events()->GetLineCount(), 0);
    EXPECT_FALSE(Comp("EventInfo")->IsVisible());
    EXPECT_EQ(SoundScape::GetCachedCount(), 0) << "a new scape is not cached";
    scape_editor_->OnUpdate(0.0f);
    EXPECT_FALSE(Comp("RemoveSelectedEvent")->IsActive());
    EXPECT_FALSE(Comp("DuplicateSelectedEvent")->IsActive());
}

TEST_F(SoundScapeEditorTest, EventsAreListedAddedRemovedDuplicatedAndSorted) {
    SoundScape* tones = Tones();
    ASSERT_NO_FATAL_FAILURE(Open(tones));
    EXPECT_EQ(Shown("SoundScapeFilename"), kTonesName);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"low|low|0.25", "step1|step1|1"}));
    EXPECT_EQ(scape_editor_->GetSelectedEvent(), tones->events[0]);
    EXPECT_TRUE(Comp("EventInfo")->IsVisible());
    EXPECT_EQ(Shown("Event_Edit"), "test-tone-low");
    Select(1);
    EXPECT_EQ(Shown("Event_Edit"), "test-tone-high (+1)");
    scape_editor_->OnUpdate(0.0f);
    EXPECT_TRUE(Comp("DuplicateSelectedEvent")->IsActive());

    // Two more: id2 and id3, at the marker time.
    Timeline()->SetValue(0.5f);
    Click("AddEvent");
    Timeline()->SetValue(0.0f);
    Click("AddEvent");
    ASSERT_EQ(tones->events.Count(), 4);
    EXPECT_STREQ(tones->events[2]->id.c_str(), "id2");
    EXPECT_FLOAT_EQ(tones->events[2]->time_key, 1.0f);
    EXPECT_EQ(scape_editor_->GetSelectedEvent(), tones->events[3]);
    EXPECT_EQ(Events()->GetSelectedIndex(), 3);
    EXPECT_EQ(Shown("Event_Edit"), "Edit...");
    EXPECT_TRUE(tones->events[3]->play_as_positional);
    EXPECT_FLOAT_EQ(tones->events[3]->radius_inner_outer.y, 1000.0f);

    // Removing the first, then adding: "id3" again, and the first line with that id is selected.
    Select(0);
    SoundEvent* removed = tones->events[0];
    Click("RemoveSelectedEvent");
    EXPECT_EQ(tones->events.Count(), 3);
    EXPECT_FALSE(tones->events.Contains(removed));
    Click("AddEvent");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"step1|step1|1", "id2|id2|1", "id3|id3|0", "id3|id3|0"}));
    EXPECT_EQ(Events()->GetSelectedIndex(), 2);

    // The duplicate of step1 has its values and sounds and the marker time.
    Select(0);
    Timeline()->SetValue(0.3333f);
    dr_sound_t* shared = tones->events[0]->sounds[0];
    const int references = shared->references;
    Click("DuplicateSelectedEvent");
    EXPECT_EQ(shared->references, references + 1) << "the copy holds a reference of its own";
    ASSERT_EQ(tones->events.Count(), 5);
    SoundEvent* copy = tones->events[4];
    EXPECT_STREQ(copy->id.c_str(), "step2");
    EXPECT_FLOAT_EQ(copy->time_key, 0.67f);
    EXPECT_FLOAT_EQ(copy->delay_random, 0.5f);
    ASSERT_EQ(copy->sounds.Count(), 2);
    EXPECT_EQ(copy->sounds[0], tones->events[0]->sounds[0]);
    EXPECT_EQ(Events()->GetSelectedIndex(), 4);

    Click("SortEvents");
    std::vector<float> keys;
    for (int i = 0; i < tones->events.Count(); i++) keys.push_back(tones->events[i]->time_key);
    EXPECT_EQ(keys, (std::vector<float>{0.0f, 0.0f, 0.67f, 1.0f, 1.0f}));

    // Without a valid line the list commands are off and do nothing.
    Events()->SetSelectedIndex(-1);
    scape_editor_->OnUpdate(0.0f);
    EXPECT_FALSE(Comp("RemoveSelectedEvent")->IsActive());
    Click("RemoveSelectedEvent");
    Click("DuplicateSelectedEvent");
    EXPECT_EQ(tones->events.Count(), 5);
}

TEST_F(SoundScapeEditorTest, TheLengthIsClampedAndOnlyChangedTextsAreReadBack) {
    SoundScape* tones = Tones();
    tones->length_in_seconds = 2.345f;
    tones->events[0]->time_key = 0.123456f;
    ASSERT_NO_FATAL_FAILURE(Open(tones));
    EXPECT_STREQ(Box("TimelineLength")->text.c_str(), "2.3");
    EXPECT_STREQ(Box("Event_time_key")->text.c_str(), "0.123456");
    Click("Stop");
    KeyDown('A');
    EXPECT_FLOAT_EQ(tones->length_in_seconds, 2.345f) << "viewing rounds nothing";

    const struct {
        const char* text;
        float length;
    } cases[] = {{"0", 0.1f}, {"500", 180.0f}, {"12.5", 12.5f}, {"-3", 0.1f}, {"", 4.0f}, {"abc", 0.1f}, {"2.3", 2.3f}};
    for (const auto& c : cases) {
        Type("TimelineLength", c.text);
        EXPECT_FLOAT_EQ(tones->length_in_seconds, c.length) << "'" << c.text << "'";
    }
    Type("Event_id", "renamed");
    Type("Event_time_key", "7.5");
    EXPECT_STREQ(tones->events[0]->id.c_str(), "renamed");
    EXPECT_FLOAT_EQ(tones->events[0]->time_key, 7.5f) << "the time key is not clamped to the length";
    EXPECT_EQ(Lines()[0], "renamed|renamed|7.5");

    // Without a selected event the length is not applied.
    Events()->SetSelectedIndex(-1);
    Click("Events");
    const float before = tones->length_in_seconds;
    Type("TimelineLength", "9");
    EXPECT_FLOAT_EQ(tones->length_in_seconds, before);
}

TEST_F(SoundScapeEditorTest, TheMarkerTimeSetsTheTimeKeyInHundredths) {
    ASSERT_NO_FATAL_FAILURE(Open(nullptr));
    Click("AddEvent");
    SoundEvent* event = scape_editor_->GetSelectedEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_STREQ(event->id.c_str(), "id0");
    const struct {
        float value;
        float key;
    } cases[] = {{0.5f, 1.5f}, {0.3333f, 1.0f}, {0.1234f, 0.37f}, {1.0f, 3.0f}};
    for (const auto& c : cases) {
        Timeline()->SetValue(c.value);
        Click("Event_SetTimeKeyFromTimelineMarker");
        EXPECT_FLOAT_EQ(event->time_key, c.key) << c.value;
    }
}

TEST_F(SoundScapeEditorTest, PlaybackLoopsWithTheSliderFollowingSeeksAndTogglesOnSpace) {
    SoundScape* tones = Tones();
    ASSERT_NO_FATAL_FAILURE(Open(tones));
    Click("Play");
    ASSERT_TRUE(scape_editor_->IsPlaying());
    ASSERT_NE(scape_editor_->GetPlayer(), nullptr);
    scape_editor_->OnUpdate(0.3f);  // passes the first key (0.25)
    EXPECT_NE(scape_editor_->GetPlayer()->event_players[0].channel, 0u);
    scape_editor_->OnUpdate(0.5f);
    EXPECT_FLOAT_EQ(Timeline()->value, 0.15f) << "the slider shows the time before the step";
    EXPECT_FLOAT_EQ(scape_editor_->GetPlayer()->timeline, 0.8f);
    for (int i = 0; i < 3; i++) scape_editor_->OnUpdate(0.4f);  // 2.0: wraps
    EXPECT_FLOAT_EQ(scape_editor_->GetPlayer()->timeline, 0.0f);

    // A click on the timeline seeks.
    Timeline()->SetValue(0.75f);
    Click("Timeline");
    EXPECT_FLOAT_EQ(scape_editor_->GetPlayer()->timeline, 1.5f);

    KeyDown(32);
    EXPECT_FALSE(scape_editor_->IsPlaying());
    EXPECT_EQ(scape_editor_->GetPlayer(), nullptr);
    KeyDown(32);
    EXPECT_TRUE(scape_editor_->IsPlaying());
    KeyDown(17);
    EXPECT_FALSE(scape_editor_->IsPlaying());

    // Editing an event's values stops playback and opens the sound event editor on it.
    Click("Play");
    Click("Event_Edit");
    EXPECT_FALSE(scape_editor_->IsPlaying());
    EXPECT_EQ(Top(), event_editor_.get());
    EXPECT_EQ(event_editor_->GetEvent(), tones->events[0]);
    EXPECT_FALSE(event_editor_->ShowsIdAndTimeKey());
}

TEST_F(SoundScapeEditorTest, RemovedEventsOutliveThePlayerThatHoldsThem) {
    SoundScape* tones = Tones();
    ASSERT_NO_FATAL_FAILURE(Open(tones));
    Click("Play");
    scape_editor_->OnUpdate(0.3f);
    Select(0);
    Click("RemoveSelectedEvent");
    // The player still holds the removed event until its next update rebuilds it.
    scape_editor_->OnUpdate(0.1f);
    ASSERT_EQ(scape_editor_->GetPlayer()->event_players.Count(), 1);
    EXPECT_EQ(scape_editor_->GetPlayer()->event_players[0].event, tones->events[0]);
    Click("NewSoundScape");  // nothing unsaved in a named scape: no prompt
    EXPECT_TRUE(Scape()->name.IsEmpty());
    EXPECT_EQ(scape_editor_->GetPlayer(), nullptr);
}

// The in-memory files take no database writes, so every save here fails: the console says so
// and no "saved" line comes (the whole-program run shows the written file).
TEST_F(SoundScapeEditorTest, AFailedSaveSaysSoAndReloadingReadsTheFileAgain) {
    SoundScape* tones = Tones();
    ASSERT_NO_FATAL_FAILURE(Open(tones));
    Type("TimelineLength", "5");
    Click("SaveSoundScape");
    EXPECT_TRUE(DialogQuestions().empty()) << "the scape's file was found";
    EXPECT_EQ(ConsoleTexts(),
              std::vector<std::string>{"Sound Scape 'sound-scapes/test/tones.xml' could not be saved."});
    EXPECT_EQ(ui_test::UIServices::Files()[kTonesName], kTones);
    EXPECT_TRUE(tones->IsModified());

    // Reloading reads the file again: the unsaved length is gone.
    Click("ReloadSoundScape");
    EXPECT_FLOAT_EQ(tones->length_in_seconds, 2.0f);
    EXPECT_STREQ(Box("TimelineLength")->text.c_str(), "2");
    EXPECT_EQ(tones->events.Count(), 2);
    EXPECT_EQ(scape_editor_->GetSelectedEvent(), tones->events[0]);
    EXPECT_FALSE(tones->IsModified());
}

TEST_F(SoundScapeEditorTest, ANewScapeGoesToSaveAsAndTakesANameRelativeToTheSearchPath) {
    SearchPaths() = {"res://data-src/", "res://"};
    ASSERT_NO_FATAL_FAILURE(Open(nullptr));
    Click("AddEvent");
    // No answer: nothing is written and the scape keeps no name.
    Click("SaveSoundScape");
    ASSERT_EQ(DialogQuestions().size(), 1u);
    EXPECT_EQ(DialogQuestions()[0], "res://data/sound-scapes/|*.xml|1");
    EXPECT_TRUE(Scape()->name.IsEmpty());
    EXPECT_TRUE(ConsoleTexts().empty());
    DialogAnswers() = {"res://sound-scapes/test/new"};
    Click("SaveSoundScape");
    EXPECT_STREQ(Scape()->name.c_str(), "sound-scapes/test/new.xml");
    EXPECT_EQ(Shown("SoundScapeFilename"), "sound-scapes/test/new.xml");
    EXPECT_EQ(ConsoleTexts().back(), "Sound Scape 'res://sound-scapes/test/new.xml' could not be saved.");
}

TEST(SoundScapeSavePathTest, TheNameIsThePathWithoutTheFirstSearchPathThatStartsIt) {
    // Only the search paths are asked for; the rest of the services table stays empty.
    const struct {
        std::vector<std::string> search_paths;
        const char* chosen;
        const char* path;
        const char* name;
    } cases[] = {
        {{"res://data-src/", "res://"}, "res://sound-scapes/a", "res://sound-scapes/a.xml", "sound-scapes/a.xml"},
        {{"res://data-src/", "res://"}, "res://data-src/b.xml", "res://data-src/b.xml", "b.xml"},
        {{"res://"}, "/home/me/c.xml", "/home/me/c.xml", ""},
        {{"", "res://"}, "res://d.xml", "res://d.xml", "res://d.xml"},
        {{"res://"}, "ab", "ab.xml", ""},
        {{"res://"}, "res://e.XML", "res://e.XML.xml", "e.XML.xml"},
    };
    dr_file_system_api_t fs{};
    fs.DR_FileSystem_GetSearchPaths = sound_editor_test::ListSearchPaths;
    dr_api_t api{};
    api.fs = &fs;
    dr_api_t* saved = dr;
    dr = &api;
    for (const auto& c : cases) {
        SearchPaths() = c.search_paths;
        String name;
        EXPECT_STREQ(SoundScapeSavePath(c.chosen, &name).c_str(), c.path) << c.chosen;
        EXPECT_STREQ(name.c_str(), c.name) << c.chosen;
    }
    dr = saved;
    SearchPaths() = {""};
}

TEST_F(SoundScapeEditorTest, LeavingAChangedNamedScapeAsksAndSaveLeavesOnlyAfterAWrittenFile) {
    SoundScape* tones = Tones();
    ASSERT_NO_FATAL_FAILURE(Open(tones));
    Type("TimelineLength", "9");
    Click("Back");
    EXPECT_EQ(Popup(),
              "Save Changes?|File 'sound-scapes/test/tones.xml' has unsaved changes.\n\nLeaving this screen will keep "
              "the changes in memory, but does not save them to disk.|Save,Leave,Cancel");
    ASSERT_NO_FATAL_FAILURE(Answer("Cancel"));
    EXPECT_EQ(Top(), scape_editor_.get());

    // A save that fails keeps the screen.
    scape_editor_->OnBackAction();
    ASSERT_NO_FATAL_FAILURE(Answer("Save"));
    EXPECT_EQ(Top(), scape_editor_.get());
    EXPECT_FALSE(scape_editor_->leaving);
    EXPECT_EQ(ConsoleTexts().back(), "Sound Scape 'sound-scapes/test/tones.xml' could not be saved.");

    Click("fader");
    ASSERT_NO_FATAL_FAILURE(Answer("Leave"));
    FinishLeaving();
    EXPECT_FALSE(Manager().IsScreenInStack(scape_editor_.get()));
    EXPECT_FLOAT_EQ(tones->length_in_seconds, 9.0f) << "the change stays in memory";

    // Unchanged: no question.
    tones->length_in_seconds = 2.0f;
    ASSERT_NO_FATAL_FAILURE(Open(tones));
    Click("Back");
    FinishLeaving();
    EXPECT_FALSE(Manager().IsScreenInStack(scape_editor_.get()));
}

TEST_F(SoundScapeEditorTest, AnUnnamedScapeWithEventsIsNotDroppedWithoutAQuestion) {
    ASSERT_NO_FATAL_FAILURE(Open(nullptr));
    // Without events nothing is lost: New asks nothing.
    Click("NewSoundScape");
    EXPECT_EQ(Top(), scape_editor_.get());
    Click("AddEvent");
    SoundScape* unnamed = Scape();
    const std::string question =
        "Save Changes?|The new unsaved sound scape has events that are in no file.\n\nThey are lost unless you save "
        "them.|Save,Discard,Cancel";
    for (const char* button : {"NewSoundScape", "OpenSoundScape", "Back"}) {
        Click(button);
        EXPECT_EQ(Popup(), question) << button;
        ASSERT_NO_FATAL_FAILURE(Answer("Cancel"));
        EXPECT_EQ(Scape(), unnamed) << button;
        EXPECT_FALSE(ScreenFilePicker::GetRequest().shown);
    }
    // "Save" without an answer to the dialog writes nothing and stays.
    Click("Back");
    ASSERT_NO_FATAL_FAILURE(Answer("Save"));
    EXPECT_EQ(Top(), scape_editor_.get());
    EXPECT_FALSE(scape_editor_->leaving);
    EXPECT_EQ(Scape(), unnamed);

    // Discarded, the open goes on to the picker.
    Click("OpenSoundScape");
    ASSERT_NO_FATAL_FAILURE(Answer("Discard"));
    const ScreenFilePickerRequest& picker = ScreenFilePicker::GetRequest();
    ASSERT_TRUE(picker.shown);
    EXPECT_STREQ(picker.search_folder.c_str(), "sound-scapes");
    EXPECT_STREQ(picker.search_wildcard.c_str(), "*.xml");
    EXPECT_STREQ(picker.reply_key.c_str(), "OpenSoundScape");
    EXPECT_FALSE(picker.enable_select_none);
    ScreenFilePicker::Close();
    SoundScape* tones = Tones();
    Manager().SendScreenMessage(scape_editor_.get(), "OpenSoundScape", kTonesName);
    EXPECT_EQ(Scape(), tones);

    // "Discard" drops an unnamed one.
    Click("NewSoundScape");
    Click("AddEvent");
    Click("NewSoundScape");
    ASSERT_NO_FATAL_FAILURE(Answer("Discard"));
    EXPECT_EQ(Scape()->events.Count(), 0);
}

TEST_F(SoundScapeEditorTest, AddedSoundsAreNamedWithoutExtensionOnlyForASelectedEvent) {
    ASSERT_NO_FATAL_FAILURE(Open(nullptr));
    Manager().SendScreenMessage(scape_editor_.get(), "AddSound", "sfx/test/test-tone-low.wav");
    Click("AddEvent");
    SoundEvent* event = scape_editor_->GetSelectedEvent();
    EXPECT_EQ(event->sounds.Count(), 0);
    Click("Event_AddSound");
    EXPECT_STREQ(ScreenFilePicker::GetRequest().reply_key.c_str(), "AddSound");
    EXPECT_TRUE(ScreenFilePicker::GetRequest().enable_select_none);
    ScreenFilePicker::Close();
    Manager().SendScreenMessage(scape_editor_.get(), "AddSound", nullptr);
    Manager().SendScreenMessage(scape_editor_.get(), "AddSound", "sfx/test/test-tone-low.wav");
    Manager().SendScreenMessage(scape_editor_.get(), "AddSound", "sfx/test/test-hum.wav");
    ASSERT_EQ(event->sounds.Count(), 2);
    EXPECT_STREQ(event->sounds[1]->name, "sfx/test/test-hum");
    UICompDropDownList* sounds = scape_editor_->GetComp<UICompDropDownList>("Event_sounds");
    EXPECT_EQ(sounds->GetSelectedIndex(), 1);
    EXPECT_EQ(Shown("Event_Edit"), "test-tone-low (+1)");
    sounds->SetSelectedIndex(0);
    Click("Event_RemoveSound");
    ASSERT_EQ(event->sounds.Count(), 1);
    EXPECT_STREQ(event->sounds[0]->name, "sfx/test/test-hum");
    EXPECT_EQ(Shown("Event_Edit"), "test-hum");
}

TEST_F(SoundScapeEditorTest, TheTimelineShowsEachEventTheSelectedBrighterAndThePlayhead) {
    SoundScape* tones = Tones();
    ASSERT_NO_FATAL_FAILURE(Open(tones));
    UICompSlider* timeline = Timeline();
    timeline->SetValue(0.5f);
    const float start = timeline->padding_start;
    const float w = timeline->width_before_scaling - timeline->padding_start - timeline->padding_end;
    const float h = timeline->height_before_scaling;
    ASSERT_GT(w, 0.0f);
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    DRI_ResetRecordingGraphics();
    // The recording graphics only measure the font's texts.
    int font_stand_in = 0;
    dr_font_t*& font = Framework().engine_resources.small_font;
    dr_font_t* const saved_font = font;
    font = reinterpret_cast<dr_font_t*>(&font_stand_in);
    scape_editor_->OnDrawComp(timeline);
    font = saved_font;
    std::vector<std::string> drawn;
    float alpha = 1.0f;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        char line[128];
        if (strcmp(call->name, "SetAlpha") == 0) alpha = call->values[0];
        if (strcmp(call->name, "DrawRect") == 0) {
            snprintf(line, sizeof line, "rect %.1f,%.1f %.1fx%.1f a=%.2f", call->values[0], call->values[1],
                     call->values[2], call->values[3], alpha);
            drawn.push_back(line);
        }
        if (strcmp(call->name, "DrawText") == 0) {
            snprintf(line, sizeof line, "text %.1f,%.1f %s", call->values[0], call->values[1], call->text);
            drawn.push_back(line);
        }
    }
    char expected[4][128];
    // "low" at 0.25 of 2 s, selected; "step1" at 1 s with its 0.5 s delay span.
    snprintf(expected[0], 128, "rect %.1f,1.0 2.0x%.1f a=1.00", start + w * 0.125f, h - 2.0f);
    snprintf(expected[1], 128, "rect %.1f,1.0 2.0x%.1f a=0.35", start + w * 0.5f, h - 2.0f);
    snprintf(expected[2], 128, "rect %.1f,7.0 %.1fx%.1f a=0.10", start + w * 0.5f, w * 0.25f, h - 14.0f);
    snprintf(expected[3], 128, "text %.1f,-10.0 1.00", start + w * 0.5f);
    EXPECT_EQ(drawn, (std::vector<std::string>{expected[0], expected[1], expected[2], expected[3]}));
}

}  // namespace screen_sound_scape_editor_test
