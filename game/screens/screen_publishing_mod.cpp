// The modal upload screen "PublishingMod": waits 2 seconds (Escape cancels), uploads the mod
// through the user-content service, reports the result and closes itself 1.5 seconds later.
#include "game/screens/screen_publishing_mod.h"

#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/screens/screen_manager.h"

namespace {

const char kResultTitle[] = "Publish Result";
const char kUploaded[] = "Item uploaded to the mod library successfully";
const int32_t kEscapeKey = 27;

}  // namespace

ScreenPublishingMod::ScreenPublishingMod() { SetName(kName); }

bool ScreenPublishingMod::OnLoad() {
    LoadUI("editor/ui");
    return true;
}

void ScreenPublishingMod::OnEnter() {
    wait_timer = 0.0f;
    close_timer = 0.0f;
    upload_handle = nullptr;
    started = false;
    finished = false;
    ScreenManager& screens = ScreenManager::Instance();
    screens.SetCompText(GetComp("Text"), "%s", "Publishing to the mod library...");
    // Raised once per entry, however often the screen is entered before it leaves.
    if (!busy_raised) screens.RaiseBusyCount();
    busy_raised = true;
}

void ScreenPublishingMod::OnLeave() {
    if (busy_raised) ScreenManager::Instance().LowerBusyCount();
    busy_raised = false;
}

void ScreenPublishingMod::OnUpdate(float dt) {
    wait_timer += dt;
    // A screen the player is leaving uploads nothing: Back within the wait means no upload.
    const bool fully_shown = !leaving && transition_phase >= 1.0f;
    if (!started && !finished && wait_timer > kWaitSeconds && fully_shown) StartUpload();
    if (finished && !leaving) {
        close_timer += dt;
        if (close_timer > kCloseSeconds) Close();
    }
}

void ScreenPublishingMod::StartUpload() {
    started = true;
    ScreenManager::Instance().SetCompText(GetComp("Text"), "%s", "Uploading...");
    dr_ugc_item_t* description = mod.CreatePublishDescription();
    dr_ugc_api_t* ugc = dr ? dr->ugc : nullptr;
    if (description && ugc && ugc->DR_UGC_PublishItem) {
        description->visibility = mod.visibility;
        description->subscribe_after_upload = mod.subscribe_after_upload ? 1 : 0;
        upload_handle = ugc->DR_UGC_PublishItem(description);
    }
    ModInfo::FreePublishDescription(description);
    // No handle: the service started nothing and no event will come, so the wait ends here.
    if (!upload_handle) Finish("Failed to upload to the mod library...", "Failed to upload to the mod library.");
}

bool ScreenPublishingMod::OnEvent(const dr_event_t* event) {
    if (!event || finished) return true;
    if (started && event->type == DR_EVENT_UGC_UPLOADED) {
        // An event of another upload (one abandoned earlier) is not this one's result.
        if (!upload_handle || event->ugc_upload.handle != upload_handle) return true;
        if (event->ugc_upload.result == 0) {
            Finish(kUploaded, kUploaded);
        } else if (event->ugc_upload.result == 1) {
            Finish("Failed to upload to the mod library...", "Failed to upload to the mod library.");
        }
        return true;
    }
    if (!started && event->type == DR_EVENT_KEY_DOWN && event->key.key == kEscapeKey) {
        Finish("Cancelled before started!", "User cancelled upload.");
    }
    return true;
}

void ScreenPublishingMod::Finish(const char* text, const char* popup_text) {
    finished = true;
    ScreenManager::Instance().SetCompText(GetComp("Text"), "%s", text);
    ShowModPublishPopup(&popups_shown, kResultTitle, popup_text);
}

bool ScreenPublishingMod::OnClick(UIComp* comp) {
    if (!comp || strcmp(comp->name.c_str(), "Back") != 0) return false;
    Close();
    return true;
}

void ScreenPublishingMod::OnScreenPointer(const char* key, void* value) {
    if (!key || strcmp(key, ScreenPublishMod::kModInfoPointer) != 0 || !value) return;
    mod = *static_cast<const ModInfo*>(value);
}

void ScreenPublishingMod::Close() { ScreenManager::Instance().PopScreen(this, true); }
