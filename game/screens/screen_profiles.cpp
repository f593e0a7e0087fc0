#include "game/screens/screen_profiles.h"

#include <stdlib.h>
#include <string.h>

#include "engine/core/string.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/key_value_store.h"
#include "engine/data/profile.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/popup_message.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/app_delegate.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/profile_manager.h"
#include "game/screens/game_screens.h"

namespace {

const char kSelectPrefix[] = "SelectSlot_";
const char kDeletePrefix[] = "DeleteSlot_";
const char kMarker[] = "active_profile_marker";

ProfileManager& Profiles() { return ProfileManager::Instance(); }

bool IsSlot(int32_t slot) { return slot >= 0 && slot < ScreenProfiles::kSlotCount; }

// The slot's profile; null for an empty slot or a number outside the four.
Profile* SlotProfile(int32_t slot) { return IsSlot(slot) ? Profiles().GetProfile(slot) : nullptr; }

bool FileExists(const char* path) {
    return dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path);
}

}  // namespace

ScreenProfiles::ScreenProfiles() { SetName(kScreenName); }

bool ScreenProfiles::OnLoad() {
    if (FileExists(kUIFile)) LoadUIFromFile(kUIFile);
    ReadTexts();
    return true;
}

void ScreenProfiles::ReadTexts() {
    text_delete_title = LocalizationManager::Localize("Delete Save?");
    text_cancel = LocalizationManager::Localize("Cancel");
    text_confirm_delete = LocalizationManager::Localize("Yes, Delete");
    text_time_played = LocalizationManager::Localize("Time played:");
    text_empty = LocalizationManager::Localize("Empty");
}

void ScreenProfiles::OnUpdateLocalizations() {
    ReadTexts();
    RefreshSlots();
}

void ScreenProfiles::OnEnter() {
    pending_deletion = -1;
    RefreshSlots();
    // Without a current slot no component has that name and the hover is cleared.
    const int32_t active = Profiles().GetProfileIndex(Profiles().GetCurrentProfile());
    const String hovered = String::Format("%s%d", kSelectPrefix, active);
    ScreenManager::Instance().SetHoverCompForAllPointers(GetComp(hovered.c_str()));
}

void ScreenProfiles::OnBackAction() {
    ScreenManager& manager = ScreenManager::Instance();
    if (manager.IsScreenInStack(this)) manager.PopScreen(this, true);
}

int32_t ScreenProfiles::SlotNumberOf(const char* name) {
    String digits;
    if (!GetComponentNamePart(name, &digits)) return -1;
    if (digits.IsEmpty()) return 0;
    if (digits.Length() > 9) return -1;
    char* stop = nullptr;
    const long value = strtol(digits.c_str(), &stop, 10);
    if (stop == digits.c_str() || *stop != '\0') return -1;
    return static_cast<int32_t>(value);
}

String ScreenProfiles::SlotText(const Profile* profile) const {
    KeyValueStore entry;
    FillSlotEntry(profile, &entry);
    return SlotTextOf(profile ? &entry : nullptr);
}

void ScreenProfiles::FillSlotEntry(const Profile* profile, KeyValueStore* entry) {
    if (!profile || !entry) return;
    entry->SetKeyValueString(kTimeActiveKey, String::Format("%llu", static_cast<unsigned long long>(profile->time_active)).c_str());
}

String ScreenProfiles::SlotTextOf(const KeyValueStore* entry) {
    if (!entry) return LocalizationManager::Localize("Empty");
    const unsigned long long time_active = strtoull(entry->GetKeyValueString(kTimeActiveKey, "0"), nullptr, 10);
    const char* time = LocalizationManager::Instance().FormatTime(static_cast<int64_t>(time_active));
    return String::Format("%s %s", LocalizationManager::Localize("Time played:").c_str(), time);
}

void ScreenProfiles::RefreshSlots() {
    const int32_t active = Profiles().GetProfileIndex(Profiles().GetCurrentProfile());
    UIComp* marker = GetComp(kMarker);
    for (int32_t i = 0; i < kSlotCount; i++) {
        UICompButton* remove = GetComp<UICompButton>(String::Format("%s%d", kDeletePrefix, i).c_str());
        UICompButton* select = GetComp<UICompButton>(String::Format("%s%d", kSelectPrefix, i).c_str());
        if (!remove || !select) {
            SERVICE_LOG(1, "Profiles UI is missing or doesn't have enough slots, %d profiles is required.", kSlotCount);
            continue;
        }
        const Profile* profile = SlotProfile(i);
        // A custom-drawn button keeps its text; the slot is drawn into it instead.
        if (!select->custom_draw) select->SetText("%s", SlotText(profile).c_str());
        remove->SetVisible(profile != nullptr);
        if (marker && i == active) marker->SetParent(select);
    }
}

void ScreenProfiles::OnDrawComp(UIComp* comp) {
    if (!comp || !TextStartsWith(comp->name.c_str(), kSelectPrefix) || comp->type != UICOMP_BUTTON) return;
    AppDelegate* app = GetAppDelegate();
    if (!app) return;
    const Profile* profile = SlotProfile(SlotNumberOf(comp->name.c_str()));
    KeyValueStore entry;
    FillSlotEntry(profile, &entry);
    app->DrawProfileSlot(comp, profile ? &entry : nullptr);
}

bool ScreenProfiles::OnClick(UIComp* comp) {
    if (!comp) return true;
    const char* name = comp->name.c_str();
    const int32_t slot = SlotNumberOf(name);
    if (!IsSlot(slot)) return true;
    if (TextStartsWith(name, kSelectPrefix)) {
        PickSlot(slot);
    } else if (TextStartsWith(name, kDeletePrefix) && SlotProfile(slot)) {
        AskToDelete(slot);
    }
    return true;
}

void ScreenProfiles::PickSlot(int32_t slot) {
    ProfileManager& profiles = Profiles();
    if (!profiles.GetProfile(slot)) profiles.CreateProfile(slot);
    // Current only when the slot now holds a profile.
    profiles.SelectProfile(slot);
    profiles.SaveProfiles();
    RefreshSlots();
    ScreenManager& manager = ScreenManager::Instance();
    if (manager.IsScreenInStack(this)) manager.PopScreen(this, true);
}

void ScreenProfiles::AskToDelete(int32_t slot) {
    pending_deletion = slot;
    PopupMessageRequest request;
    request.message_key = kDeleteReply;
    request.target_screen = this;
    request.title = text_delete_title;
    request.text = String::Format("%s %s", text_time_played.c_str(),
                                  LocalizationManager::Instance().FormatTime(SlotProfile(slot)->time_active));
    PopupMessageButton confirm;
    confirm.id = kDeleteButton;
    confirm.label = text_confirm_delete;
    request.buttons.Add(confirm);
    PopupMessageButton cancel;
    cancel.id = "Cancel";
    cancel.label = text_cancel;
    request.buttons.Add(cancel);
    ScreenManager::Instance().ShowPopupMessage(request);
}

void ScreenProfiles::OnScreenMessage(const char* key, const char* value) {
    if (!key || !value || strcmp(key, kDeleteReply) != 0 || strcmp(value, kDeleteButton) != 0) return;
    // Only a slot asked about is deleted: an answer with none pending changes nothing.
    if (!IsSlot(pending_deletion)) return;
    const int32_t slot = pending_deletion;
    pending_deletion = -1;
    Profiles().DeleteProfile(slot);
    Profiles().SaveProfiles();
    RefreshSlots();
}
