// The opening story "StoryBegin": a few pages of text, each with its picture, shown once to a
// new profile before the first quest. Any key, click, tap or controller button turns the page;
// Escape or the controller's B skips the rest; after the last page the first quest starts.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

// The pages as a reader walks through them: one page shown at a time, turned forward only.
class StoryPages {
public:
    struct Page {
        String text;     // the English text, looked up in the language file
        String picture;  // a bitmap name; empty: no picture
    };

    void Clear();
    void Add(const char* text, const char* picture);
    int32_t Count() const { return pages.Count(); }
    // The page shown, or null when there are none or the reader went past the last.
    const Page* Current() const;
    int32_t CurrentIndex() const { return current; }
    // Back to the first page.
    void Restart() { current = 0; }
    // To the next page; false when the last page was shown (the story is over).
    bool Turn();
    bool Finished() const { return current >= pages.Count(); }

private:
    Array<Page> pages;
    int32_t current = 0;
};

class ScreenStoryBegin : public Screen {
public:
    static constexpr const char* kName = "StoryBegin";
    // The pages live beside the components in "ui/StoryBegin.xml": array "PAGES", one node per
    // page in reading order, "text" its English text (localised when shown) and "picture" a
    // bitmap name.
    static constexpr const char* kUIFile = "ui/StoryBegin.xml";
    static constexpr const char* kPagesArray = "PAGES";

    // Named "StoryBegin"; the UI is loaded from "ui/StoryBegin.xml" when the screen is preloaded.
    ScreenStoryBegin();

    // The UI and the pages.
    bool OnLoad() override;
    // Opaque (the screens below are not drawn) once fully shown.
    void OnDraw() override;
    // The first page, nothing held down yet.
    void OnEnter() override;
    // A release seen in the last event turns the page now, unless it clicked "skip".
    void OnUpdate(float dt) override;
    // A key or controller button that goes down, or a click or tap released where it was
    // pressed, turns the page; the back keys are left to the back action.
    bool OnEvent(const dr_event_t* event) override;
    // Escape or the controller's B: the rest of the story is skipped.
    void OnBackAction() override;
    // "skip" skips the story; a click anywhere else turns the page.
    bool OnClick(UIComp* comp) override;

    // Whether a key that goes down turns the page: every key and controller button except the
    // back keys (which skip), the modifier keys and the sticks and triggers (which drift).
    static bool IsPageKey(int32_t key);

    StoryPages pages;

private:
    void ShowPage();
    void TurnPage();
    // Once per entry: the first quest, or the hub when the tutorial was played before.
    void Finish();

    int32_t held_key = 0;       // the key down now, so that its repeats do not turn pages
    bool pointer_down = false;  // a press began on this screen
    bool turn_pending = false;  // a release to turn the page on the next update
    bool finished = false;
};
