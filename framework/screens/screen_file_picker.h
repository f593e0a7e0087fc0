// The file picker screen's entry point: shows the files of a folder that match a wildcard and
// hands the picked file to a callback, or sends it as a screen message under a reply key to the
// screen that was on top when the picker was asked. For now only the request is kept; tests
// pick for the user.
#pragma once

#include "engine/core/string.h"

class Screen;

typedef void (*ScreenFilePickerCallback)(const char* picked_file, void* data);

// What the picker was asked to show.
struct ScreenFilePickerRequest {
    bool shown = false;
    String search_folder;
    String search_wildcard;
    bool recurse_subdirectories = false;
    bool enable_select_none = false;
    ScreenFilePickerCallback callback = nullptr;
    void* callback_data = nullptr;
    // The reply form: the key and the screen that receives the pick (empty key: none).
    String reply_key;
    Screen* receiver = nullptr;
};

// stand-in(editor_tools): the file picker screen of the editor tools, which lists the files and lets
// the user choose, does not exist yet; the picker keeps one request until a file is picked (by
// the caller or a test) or it is closed.
class ScreenFilePicker {
public:
    static void ShowWithCallback(const char* search_folder, const char* search_wildcard, bool recurse_subdirectories,
                                 bool allow_select_none, ScreenFilePickerCallback callback, void* callback_data);
    // The reply form: the pick goes to the screen on top now, as the message reply_key with the
    // chosen path as its value.
    static void Show(const char* search_folder, const char* search_wildcard, bool recurse_subdirectories,
                     const char* reply_key, bool allow_select_none);
    // The request shown last (shown is false when none is open).
    static const ScreenFilePickerRequest& GetRequest();
    // The user picks a file: closes the picker, then runs the callback or sends the reply (to a
    // receiver that is still on the screen stack).
    static void PickFile(const char* picked_file);
    // Closes the picker without a pick.
    static void Close();
};
