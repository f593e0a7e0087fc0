// The multiplayer mapping screen "MultiplayerMapping": lists the input devices present, lets each be
// moved between the unassigned column and the player columns, and binds players to devices on "assign".
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

struct dr_bitmap_t;

// Components: the columns "c_none" (unassigned) and "c_0" .. "c_3" (players 1-4), the button
// "close" and the textbox "info"; buttons named "players_..." ("add" in the name adds a player,
// any other removes one) and the developer button "dev_fill".
// Messages taken: "caller" (the screen told of count changes), "refresh" (tell the named screen
// the count), "assign" (bind the players' devices) and "on_profile_login" (back to one player, no
// devices). Message sent: "set_num_players" with the player count in decimal.
class ScreenMultiplayerMapping : public Screen {
public:
    static const char* const kScreenName;  // "MultiplayerMapping"
    static const int kMaxPlayers = 4;
    static const int kGamepadCount = 4;
    // The same numbers as the control types WASDMOUSE and GAMEPAD.
    enum DeviceKind : int32_t { KIND_WASDMOUSE = 0, KIND_GAMEPAD = 1 };

    struct DeviceEntry {
        int32_t kind = KIND_WASDMOUSE;
        int32_t device_index = 0;     // gamepad number 0-3; 0 for keyboard and mouse
        int32_t player = -1;          // column: 0-3 for players 1-4, -1 unassigned
        dr_bitmap_t* icon = nullptr;  // one reference, given back when the entry is removed
        bool kept = false;            // stays while its gamepad is not connected (developer fill)
    };

    // Named "MultiplayerMapping", one player, no devices. One instance, made at start-up, lives
    // for the whole run of the program.
    ScreenMultiplayerMapping();
    // Calls no engine service (it may run after the engine has stopped): the icons of entries
    // still listed stay with the bitmap registry.
    ~ScreenMultiplayerMapping() override = default;

    // The UI set from "ui/MultiplayerMapping.xml"; true even when it is missing.
    bool OnLoad() override;
    // The components, then each column's title and the icons of the devices in it.
    void OnDraw() override;
    // Every frame: entries of unplugged gamepads go (unless kept), new gamepads come in.
    void OnUpdate(float dt) override;
    void OnEnter() override;
    // Leaves (with the leave transition) only while "close" exists and is active: every shown
    // player column has a device.
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    // Key-down events of the arrow keys (keyboard and mouse) and of the shoulder buttons (that
    // gamepad) move the device's entry; handled when the device has an entry.
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    // Whether gamepad 0-3 is connected: the key state of its base code 800 + 64 g is non-zero.
    static bool IsGamepadConnected(int gamepad);

    const Array<DeviceEntry>& GetDevices() const { return devices; }
    // The number of local players, 1..4 (never more than the devices listed, or 4 in developer mode).
    int32_t GetMappedPlayerCount() const { return player_count; }
    const char* GetCaller() const { return caller.c_str(); }

private:
    // Adds the keyboard-and-mouse entry to an empty list and an entry for every connected
    // gamepad that has none; never removes one.
    void ScanDevices();
    // Scan, default columns for one player, column colours, "close" and "info".
    void Refresh();
    void RefreshColumns(bool* complete);
    void RefreshInfo(bool complete);
    // Moves the entry at the index by -1 or +1 column, skipping held player columns; a move past
    // the last player column adds a player when a device is left for it.
    void MoveEntry(int index, int direction);
    void OnPlayersClick(const char* name);
    void OnColumnClick(const char* name);
    void OnDeveloperFill();
    void AssignDevices();
    // The device a key-down event names and its direction; false for keys of no device.
    static bool DeviceForKey(int key, int32_t* kind, int32_t* device_index, int* direction);
    int FindEntry(int32_t kind, int32_t device_index) const;
    bool IsColumnHeld(int column) const;
    void UnassignFrom(int first_column);
    void AddEntry(int32_t kind, int32_t device_index, bool kept);
    void RemoveEntry(int index);
    void ClearEntries();
    // Stores the count here and in the quest structure, whose first-level extras follow it.
    void SetPlayerCount(int32_t count);
    void SendPlayerCount(const char* screen_name) const;
    void DrawColumn(UIComp* comp, int column);

    Array<DeviceEntry> devices;  // in the order they were found
    int32_t player_count = 1;
    String caller;
};
