// The framework's one view of what the running platform offers: the control interfaces the
// program supports, the product features, the threading options and a few product and platform
// values. Filled once at start-up from the engine's string commands, read everywhere.
#pragma once

#include <cstdint>

// Control interface kinds; the number is the index into the interface flags.
enum ProgramControlInterface : int32_t {
    PROGRAM_INTERFACE_NULL = 0,
    PROGRAM_INTERFACE_MOUSE = 1,
    PROGRAM_INTERFACE_TOUCH = 2,
    PROGRAM_INTERFACE_GAMEPAD = 3,
    PROGRAM_INTERFACE_KEYBOARD = 4,
    PROGRAM_INTERFACE_GROUP_POINTER_BASED = 5,         // MOUSE or TOUCH
    PROGRAM_INTERFACE_GROUP_SELECTOR_BASED = 6,        // GAMEPAD or KEYBOARD
    PROGRAM_INTERFACE_GROUP_MOUSE_KEYBOARD = 7,        // MOUSE or KEYBOARD
    PROGRAM_INTERFACE_GROUP_MOUSE_KEYBOARD_TOUCH = 8,  // MOUSE, KEYBOARD or TOUCH
    PROGRAM_INTERFACE_COUNT = 9,
};

class ProgramInfo {
public:
    // Reads the platform's control interface list ("ProgramInfo"/"ControlInterfaces"), sets the
    // interface flags and the primary interface and the threading flags from the options (the
    // scripts' Feature_ProductFeatureExists is the core script API's). Until it runs the program
    // offers the mouse and the keyboard, the mouse first.
    static void Initialize();
    static bool IsInitialized();

    static bool ProductFeatureExists(const char* feature_name);
    static bool HasControlInterface(int32_t kind);
    // The kind named first in the platform's list (0 for none or an unknown name). Also
    // called the program's default control interface.
    static int32_t GetDefaultControlInterface();
    // The name of the primary kind, or null when its number is above 8.
    static const char* GetPrimaryControlInterfaceName();
    // Group 6 holds GAMEPAD and KEYBOARD, group 5 MOUSE and TOUCH; every other group is empty.
    // Also called IsControlInterfaceInGroup.
    static bool IsInterfaceInGroup(int32_t kind, int32_t group);
    // Up to 32 comma-separated items each: every feature item must be a product feature and
    // every interface item an offered control interface; a leading '!' asks for the opposite.
    // Null or empty texts and empty items ask nothing.
    static bool MeetsRequirements(const char* features, const char* interfaces);
    // The engine string command "GetProductValue"; null when the product has no such value.
    static const char* GetProductValue(const char* name);
    // "PlatformId/ScreenSizeId", or the platform id alone without a screen-size id.
    static const char* GetPlatformName();
    // True when the key state of 800, 864, 928 or 992 (the same key of controllers one to
    // four) is non-zero.
    static bool IsAnyControllerKeyDown();
    // False with the option NO_MULTITHREADED_LOADING.
    static bool IsMultithreadedLoadingEnabled();
    // False with NO_MULTITHREADED_SAVING or NO_MULTITHREADED_LOADING.
    static bool IsMultithreadedSavingEnabled();

    // Tests choose the offered interfaces (bit per kind 1..4; the groups follow); 0 restores
    // the state before Initialize.
    static void SetControlInterfacesForTesting(uint32_t kind_bits);
};
