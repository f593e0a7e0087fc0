// Controller buttons: the named game actions ("DASH", "MOVE" ...), the players and their input
// devices, the key bindings per device with their stored settings, and button pictures in text.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/root_services.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

struct dr_bitmap_t;
struct dr_event_t;

// What the registry asks of the layers above it, filled by them at start-up. Every slot may
// stay null; the registry then answers as described at each slot.
struct controller_buttons_hooks_t {
    // The program's primary control interface (the first of its list: 0 none, 1 MOUSE,
    // 2 TOUCH, 3 GAMEPAD, 4 KEYBOARD); null: none.
    int (*GetPrimaryControlInterface)();
    // Whether the program has a control interface (a kind above or a group); null: no.
    bool (*HasControlInterface)(int kind);
    // The screen manager's active pointer record: false without one, else true with the
    // source of its last confirmation (2 keyboard, 3 + n the A button of gamepad n). Null: none.
    bool (*GetActivePointerLastConfirm)(int* source);
    // The virtual touch controls, set when the product feature VIRTUAL_CONTROLS exists.
    // Null: no touch control is down, sticks rest, controls have no tooltip picture.
    void (*InitializeVirtualControls)();
    bool (*IsVirtualButtonDown)(const char* name);
    dr_vector2_t (*GetVirtualStickVector)(const char* name);
    dr_bitmap_t* (*GetControlTooltipBitmap)(const char* name);
    // The global profile settings. Null: the registry's own store on the current profile
    // (controller_settings.h).
    const char* (*GetSetting)(const char* key);
    void (*SetSetting)(const char* key, const char* text);
    void (*RemoveSetting)(const char* key);
    // The localisation's export of new strings: entries are lines (blank, a section comment
    // or a text passed through Localize), counted so a section that stays empty can be taken
    // out again. Null: the labels are not collected.
    int (*GetNewStringsEntryCount)();
    void (*AppendNewStringsBlankLine)();
    void (*AppendNewStringsComment)(const char* comment);
    void (*Localize)(const char* text);
    void (*RemoveTrailingNewStringsEntries)(int count);
    // The main stage: whether its game has started (null: not started, so no command is
    // sent), and the queue of commands for an actor (null: commands are dropped). value_set
    // says whether the command carries its integer value.
    bool (*IsGameStarted)();
    void (*QueueActorCommand)(dr_stage_object_t* actor, uint16_t command_word, bool value_set, int32_t value);
    // The active framework delegate's command hook (null: nobody hears it).
    void (*OnDelegateCommand)(uint16_t command_word);
};

class ControllerButtons {
public:
    // Control types; a device is a (control type, slot) pair. The names are those of the
    // stored bindings.
    enum ControlType {
        WASDMOUSE = 0,  // keyboard and mouse, slot 0
        GAMEPAD = 1,    // slots 0 to 3, one per pad
        TOUCH = 2,      // the virtual touch controls, slot 0
        CONTROL_TYPE_NONE = 4,
    };
    // Control interfaces as the program lists them.
    enum ControlInterface {
        INTERFACE_MOUSE = 1,
        INTERFACE_TOUCH = 2,
        INTERFACE_GAMEPAD = 3,
        INTERFACE_KEYBOARD = 4,
    };
    enum {
        MAX_BUTTONS = 32,      // rows of the binding table
        GAMEPAD_SLOTS = 4,
        GAMEPAD_STRIDE = 64,   // pad n's codes are pad 0's plus 64 n
        KEY_ART_COUNT = 256,
    };

    struct Button {
        String name;
        int32_t index = 0;
        Array<int32_t> default_keys;           // keyboard or mouse codes
        Array<int32_t> default_gamepad_codes;  // pad-0 codes; -1 means none
    };
    struct Device {
        int32_t type;
        int32_t slot;
    };
    // A player's last device is chosen again when a level's start binds the player's actor,
    // which runs on the loading thread while the main thread goes on reading it: each of the
    // two fields is kept whole in an atomic. Writers store the slot first and the type last
    // (release), readers load the type first (acquire), so a reader that sees a type just
    // chosen also sees the slot chosen with it (or one chosen later).
    class SharedInt32 {
    public:
        SharedInt32(int32_t value) : value_(value) {}
        SharedInt32(const SharedInt32& other) : value_(static_cast<int32_t>(other)) {}
        SharedInt32& operator=(const SharedInt32& other) { return *this = static_cast<int32_t>(other); }
        SharedInt32& operator=(int32_t value) {
            value_.store(value, std::memory_order_release);
            return *this;
        }
        operator int32_t() const { return value_.load(std::memory_order_acquire); }

    private:
        std::atomic<int32_t> value_;
    };
    struct Player {
        StageObjectHandle actor;
        SharedInt32 last_control_type = CONTROL_TYPE_NONE;
        SharedInt32 last_device_slot = -1;
        uint8_t gamepad_connected = 0;
        Array<Device> devices;
    };
    struct ConfigurableEntry {
        int32_t button;
        int32_t type;
        String label;
    };

    // Enabled, no players or buttons, the key art table filled, dead zones 0.33 and 0.1.
    ControllerButtons();

    // The process-wide registry.
    static ControllerButtons& Global();

    // The hooks of the layers above; a copy is kept.
    void SetHooks(const controller_buttons_hooks_t& hooks) { hooks_ = hooks; }
    const controller_buttons_hooks_t& GetHooks() const { return hooks_; }

    // --- Buttons, players and devices ---

    // Replaces the players by count fresh ones, empties every binding and gives player 0
    // its default devices.
    void Initialize(int player_count);
    // Adds a button with its default key and default gamepad code (reduced to pad 0) and
    // gives it its default bindings; returns its index. A name already registered keeps its
    // index and defaults (a warning says so). Past 32 buttons nothing is added: the error is
    // logged and -1 returned.
    int RegisterButton(const char* name, int key, int gamepad_code);
    int GetButtonIndex(const char* name) const;
    bool IsValidButtonIndex(int index) const { return index >= 0 && index < buttons_.Count(); }
    int GetButtonCount() const { return buttons_.Count(); }
    const char* GetButtonName(int index) const;
    int GetPlayerCount() const { return players_.Count(); }
    const Player* GetPlayer(int player) const;

    // Every player loses its devices; the player gets the touch controls (or keyboard and
    // mouse when the program has one) and the four gamepads.
    void AssignDefaultDevices(int player);
    // The player's devices become (t1, s1) and (t2, s2), leaving out type 4.
    void SetPlayerDevices(int player, int t1, int s1, int t2, int s2);
    void SetPlayerActor(int player, dr_stage_object_t* actor);
    dr_stage_object_t* GetPlayerActor(int player) const;

    // Whether a key bound to the button on one of the player's devices is down (or the
    // touch control of its name); the device found becomes the player's last one.
    bool IsButtonDown(int player, int button);
    bool IsKeyBoundToButton(int key, int player, int type, int button) const;
    // The player's wish to move: the sum over the devices of the touch stick, the gamepad's
    // left stick beyond the dead zone and the keys bound to UP, DOWN, LEFT and RIGHT (as a
    // unit vector). x grows to the right, y downwards.
    dr_vector2_t GetMoveAxis(int player);
    int GetLastControlType(int player) const;
    int GetLastDeviceSlot(int player) const;
    bool IsTouchInUse() const;
    // The first key of the button's binding on the first device of that type that has one; -1.
    int GetButtonKey(int player, int type, int button) const;
    int GetTouchPlayer() const { return touch_player_; }

    bool IsEnabled() const { return enabled_ != 0; }
    float GetGamepadDeadZone() const { return gamepad_dead_zone_; }
    void SetGamepadDeadZone(float dead_zone) { gamepad_dead_zone_ = dead_zone; }
    float GetArtTargetHeight() const { return art_target_height_; }
    void SetArtTargetHeight(float height) { art_target_height_ = height; }

    // 0, 1 or 2 for "WASDMOUSE", "GAMEPAD", "TOUCH" (exactly); 4 otherwise and for null.
    static int GetControlTypeByName(const char* name);
    static int GetControlTypeByName(const String& name) { return GetControlTypeByName(name.c_str()); }
    // The name of a control type, or null.
    static const char* GetControlTypeName(int type);
    // A gamepad code of any pad as pad 0's; other codes unchanged.
    static int NormalizeGamepadKey(int code);
    static bool IsGamepadKey(int code) { return code >= 800 && code <= 1056; }
    // How many slots a control type has (0 for none).
    static int GetSlotCount(int type);

    // --- Commands to the player actors (controller_button_commands.cpp) ---

    struct KeyButtons {
        int32_t buttons[8];  // free entries -1; the list ends at the first -1
        int32_t player;      // -1: none
    };
    enum { KEY_STATE_COUNT = 2048, TOUCH_STATE_COUNT = 32 };
    // Held-state values of keys and touch buttons.
    enum { STATE_IDLE = 0, STATE_HELD = 1, STATE_CANCELLED = 2 };

    // The buttons bound to the key on the devices of every player, with the last player found.
    KeyButtons FindButtonsForKey(int key) const;
    // Key and pointer-button events become down and up commands for the owning player's actor;
    // 1 for such an event while the stage's game runs, else 0.
    int HandleEvent(const dr_event_t* event);
    // Once a frame: touch buttons become commands, and a disconnected gamepad cancels what is
    // held and tells the player.
    void Update(float dt);
    // Every held key and touch button is cancelled: one cancel command each, no up to follow.
    void SendButtonEvents();
    // Disabling first cancels what is held.
    void SetEnabled(bool enabled);
    // Every key and touch button state back to idle, sending nothing.
    void ClearKeyStates();
    int GetKeyState(int key) const { return key >= 0 && key < KEY_STATE_COUNT ? key_states_[key] : 0; }
    int GetTouchButtonState(int button) const {
        return button >= 0 && button < TOUCH_STATE_COUNT ? touch_states_[button] : 0;
    }

    // --- Bindings (key_bindings.cpp) ---

    void ResetButtonBindings(int button);
    void ResetAllBindings();
    // Every slot of the type gets exactly the key (a gamepad key for each slot's pad).
    void SetBinding(int type, int button, int key);
    void SetSlotBinding(int type, int button, int slot, int key);
    void ReplaceKey(int type, int old_key, int new_key, bool configurable_only);
    void ReplaceKeyInSlot(int type, int slot, int old_key, int new_key, bool configurable_only);
    int GetBindingKey(int type, int button, int slot) const;
    // The keys of one binding slot, or null when the button, type or slot does not exist.
    const Array<int32_t>* GetBinding(int button, int type, int slot) const;

    void AddConfigurableEntry(int type, int button, const char* label);
    void AddConfigurableButton(int button, const char* label);
    bool IsButtonConfigurable(int type, int button) const;
    const char* GetButtonLabel(int type, int button) const;

    // The dead zone and the configurable bindings into the profile settings, and back.
    void SaveBindings();
    void LoadBindings();
    void SaveButtonBindings(int button, int type);
    void LoadButtonBindings(int button, int type);
    // Passes every configurable label to the localisation under the section "Controller
    // buttons"; a section that gains nothing is taken out again.
    void CollectButtonLabels();

    // --- Button pictures in text (button_markup.cpp) ---

    // The picture markup of a key, or its name when it has no picture.
    String GetKeyMarkup(int key, float scale);
    // "?" for no bitmap.
    String GetBitmapMarkup(dr_bitmap_t* bitmap, float scale) const;
    // The picture of the button on the device the player used last.
    String GetButtonMarkup(int player, int button);
    String GetActorButtonMarkup(const StageObjectHandle& actor, const char* button_name);
    // The picture file of a keyboard code, empty when it has none.
    const String& GetKeyArt(int code) const;

private:
    // Index of (type, slot) among the six binding slots of a row; -1 when there is none.
    static int SlotColumn(int type, int slot);
    Array<int32_t>* MutableBinding(int button, int type, int slot);
    Player* MutablePlayer(int player);
    void ChooseLastDevice(Player* player);
    int SpecialButtonKeyCount(int button, const Device& device) const;
    void FillKeyArt();
    // The default keys of a slot: the default keys, or the default gamepad codes for the pad.
    void CopyDefaults(int button, int type, int slot, Array<int32_t>* keys) const;
    const char* GetSetting(const char* key) const;
    void SetSetting(const char* key, const char* text) const;
    void RemoveSetting(const char* key) const;
    dr_bitmap_t* GetArtBitmap(const char* name) const;
    String StickButtonMarkup(int button, int type) const;
    void SendCommand(const char* word, int button, int player);

    static constexpr int kSlotColumns = 6;  // WASDMOUSE, GAMEPAD 0-3, TOUCH

    controller_buttons_hooks_t hooks_{};
    float art_target_height_ = -1.0f;
    String key_art_[KEY_ART_COUNT];
    Array<Button> buttons_;
    Array<ConfigurableEntry> configurable_;
    Array<Player> players_;
    Array<int32_t> bindings_[MAX_BUTTONS][kSlotColumns];
    int32_t move_button_ = -1;
    int32_t aim_button_ = -1;
    int32_t up_button_ = -1;
    int32_t down_button_ = -1;
    int32_t left_button_ = -1;
    int32_t right_button_ = -1;
    float gamepad_dead_zone_ = 0.33f;
    float touch_stick_dead_zone_ = 0.1f;
    int32_t touch_player_ = -1;
    uint8_t enabled_ = 1;
    int32_t key_states_[KEY_STATE_COUNT] = {};
    int32_t touch_states_[TOUCH_STATE_COUNT] = {};
};
