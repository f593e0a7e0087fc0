// The save slot screen "Profiles": the four profile slots with their play time (or "Empty"), the
// current slot marked; picking a slot makes it current (creating a profile in an empty one) and
// deleting one asks first in a popup.
#pragma once

#include <stdint.h>

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class KeyValueStore;

class Profile;
class UICompButton;

class ScreenProfiles : public Screen {
public:
    static constexpr const char* kScreenName = "Profiles";
    static constexpr const char* kUIFile = "ui/Profiles.xml";
    static constexpr int32_t kSlotCount = 4;
    // The popup's reply key and the id of its button that deletes.
    static constexpr const char* kDeleteReply = "DeleteProfile";
    static constexpr const char* kDeleteButton = "Delete";

    // Named "Profiles".
    ScreenProfiles();

    // ---- Screen operations. ----
    // "ui/Profiles.xml" when it exists; a screen without components otherwise. Always true.
    bool OnLoad() override;
    // A "SelectSlot_<n>" button: its slot's play time or "Empty" drawn into it.
    void OnDrawComp(UIComp* comp) override;
    // No deletion pending, the slots refreshed, the current slot hovered.
    void OnEnter() override;
    void OnUpdateLocalizations() override;
    void OnBackAction() override;
    // "SelectSlot_<n>" picks the slot (creating an empty one), saves and closes; "DeleteSlot_<n>"
    // of a used slot asks in a popup. True for every click.
    bool OnClick(UIComp* comp) override;
    // "DeleteProfile" = "Delete": the slot asked about is deleted and the profiles saved.
    void OnScreenMessage(const char* key, const char* value) override;

    // Each slot's select text and delete button, and the marker under the current slot; a
    // missing pair of buttons is logged as an error.
    void RefreshSlots();
    // The number of a slot component's name: the text between the first '_' and the next one
    // (or the end) as a decimal number; an empty text reads as 0, no number as -1.
    static int32_t SlotNumberOf(const char* name);
    // The text a slot shows: "Time played: <time>", or "Empty" without a profile.
    String SlotText(const Profile* profile) const;
    // The values the application delegate draws a slot from: "time_active", the play time in
    // milliseconds as decimal text (a profile's time can pass what an INTEGER value holds).
    static constexpr const char* kTimeActiveKey = "time_active";
    static void FillSlotEntry(const Profile* profile, KeyValueStore* entry);
    // The text of a slot drawn from its entry (null for an empty slot), localised.
    static String SlotTextOf(const KeyValueStore* entry);

    // The localised texts.
    String text_delete_title;
    String text_cancel;
    String text_confirm_delete;
    String text_time_played;
    String text_empty;
    // The slot whose delete button was pressed last; -1 after each entry.
    int32_t pending_deletion = -1;

private:
    void ReadTexts();
    void PickSlot(int32_t slot);
    void AskToDelete(int32_t slot);
};
