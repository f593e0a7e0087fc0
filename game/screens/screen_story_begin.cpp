// The opening story "StoryBegin": a few pages of text, each with its picture, shown once to a
// new profile before the first quest. Any key, click, tap or controller button turns the page;
// Escape or the controller's B skips the rest; after the last page the first quest starts.
#include "game/screens/screen_story_begin.h"

#include <string.h>

#include "engine/core/dr_event.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/level_flow.h"

namespace {

const int32_t kKeyShift = 16, kKeyControl = 17, kKeyAlt = 18, kKeyCapsLock = 20;
const int32_t kKeyLeftShift = 160, kKeyRightAlt = 165;
const int32_t kKeyboardEnd = 256;
// Controller inputs: pad n adds 64 x n to pad 0's codes; below the first button (the d-pad's
// up) come the sticks and triggers.
const int32_t kGamepadFirst = 801, kGamepadStride = 64, kGamepadCount = 4, kGamepadFirstButton = 810;

bool IsModifier(int32_t key) {
    return key == kKeyShift || key == kKeyControl || key == kKeyAlt || key == kKeyCapsLock ||
           (key >= kKeyLeftShift && key <= kKeyRightAlt);
}

}  // namespace

// ---- The pages. ----

void StoryPages::Clear() {
    pages.Clear();
    current = 0;
}

void StoryPages::Add(const char* text, const char* picture) {
    Page page;
    page.text = text ? text : "";
    page.picture = picture ? picture : "";
    pages.Add(page);
}

const StoryPages::Page* StoryPages::Current() const { return Finished() ? nullptr : &pages[current]; }

bool StoryPages::Turn() {
    if (Finished()) return false;
    current++;
    return !Finished();
}

// ---- The screen. ----

ScreenStoryBegin::ScreenStoryBegin() { SetName(kName); }

bool ScreenStoryBegin::OnLoad() {
    LoadUI("ui");
    pages.Clear();
    const DMArray* array = DataManager::GetProgramInstance().GetArray(kUIFile, kPagesArray);
    for (int i = 0; array && i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        const char* text = node ? node->GetValue("text") : nullptr;
        if (!text || !text[0]) continue;
        pages.Add(text, node->GetValue("picture"));
    }
    if (pages.Count() == 0) SERVICE_LOG(1, "StoryBegin: '%s' has no pages in '%s'.", kUIFile, kPagesArray);
    return true;
}

void ScreenStoryBegin::OnDraw() {
    opaque = !leaving && transition_phase >= 1.0f;
    DrawComponents();
}

void ScreenStoryBegin::OnEnter() {
    pages.Restart();
    held_key = 0;
    pointer_down = false;
    turn_pending = false;
    finished = false;
    ShowPage();
}

void ScreenStoryBegin::OnUpdate(float dt) {
    (void)dt;
    // A release turns the page only when it was no click on "skip", which the UI set reports
    // after the screen saw the release.
    if (!turn_pending) return;
    turn_pending = false;
    TurnPage();
}

void ScreenStoryBegin::ShowPage() {
    const StoryPages::Page* page = pages.Current();
    if (!page) return;
    if (UICompTextbox* text = GetComp<UICompTextbox>("text")) {
        const String shown = LocalizationManager::Localize(page->text.c_str());
        // A story text is shown as it reads: a '%' in it is never a pattern.
        text->SetText("%s", shown.c_str() ? shown.c_str() : page->text.c_str());
    }
    if (UICompImage* picture = GetComp<UICompImage>("picture")) {
        const bool shown = !page->picture.IsEmpty();
        picture->SetBitmap(&picture->bitmap, shown ? page->picture.c_str() : "!NONE");
        ScreenManager::Instance().SetCompVisible(picture, shown);
        ScreenManager::Instance().SetCompVisible(GetComp("frame"), shown);
    }
    if (UICompTextbox* counter = GetComp<UICompTextbox>("page")) {
        counter->SetText("%d / %d", static_cast<int>(pages.CurrentIndex() + 1), static_cast<int>(pages.Count()));
    }
}

void ScreenStoryBegin::TurnPage() {
    if (finished) return;
    if (pages.Turn()) {
        ShowPage();
    } else {
        Finish();
    }
}

void ScreenStoryBegin::Finish() {
    if (finished) return;
    finished = true;
    SERVICE_DEBUG("StoryBegin: the story is over.");
    // The story counts as seen from its start; it is written now so that it stays seen
    // whatever happens in the first level.
    ProfileServicesSaveProfiles();
    GloomkinGame& game = GloomkinGame::Instance();
    if (!LevelFlow::IsTutorialDone()) {
        game.StartFirstQuest();
    } else {
        game.ReturnToHub(false);
    }
}

bool ScreenStoryBegin::IsPageKey(int32_t key) {
    if (key <= 0 || ScreenManager::GetBackActionSource(key) != 0) return false;
    if (key < kKeyboardEnd) return !IsModifier(key);
    if (key >= kGamepadFirst && key < kGamepadFirst + kGamepadStride * kGamepadCount) {
        return (key - kGamepadFirst) % kGamepadStride + kGamepadFirst >= kGamepadFirstButton;
    }
    return false;
}

bool ScreenStoryBegin::OnEvent(const dr_event_t* event) {
    if (!event || finished) return false;
    // Nothing turns while the screen is still coming in: the press that opened it is not a
    // wish to skip its first page.
    const bool ready = !leaving && transition_phase >= 1.0f;
    switch (event->type) {
        case DR_EVENT_KEY_DOWN:
            if (!ready || event->key.key == held_key || !IsPageKey(event->key.key)) return false;
            held_key = event->key.key;
            TurnPage();
            return true;
        case DR_EVENT_KEY_UP:
            if (event->key.key == held_key) held_key = 0;
            return false;
        case DR_EVENT_POINTER_DOWN:
            pointer_down = ready && ScreenManager::GetBackActionSource(event->pointer.button_key) == 0;
            return false;
        case DR_EVENT_POINTER_UP:
            if (!pointer_down || !ready) return false;
            pointer_down = false;
            turn_pending = true;
            return false;
        default:
            return false;
    }
}

void ScreenStoryBegin::OnBackAction() {
    if (finished) return;
    SERVICE_DEBUG("StoryBegin: skipped at page %d of %d.", static_cast<int>(pages.CurrentIndex() + 1),
                  static_cast<int>(pages.Count()));
    Finish();
}

bool ScreenStoryBegin::OnClick(UIComp* comp) {
    if (comp && strcmp(comp->name.c_str(), "skip") == 0) {
        turn_pending = false;
        OnBackAction();
    }
    return true;
}
