// The file picker's kept request and the pick that answers it.
#include "framework/screens/screen_file_picker.h"

#include "framework/screens/screen_manager.h"

namespace {

ScreenFilePickerRequest g_picker;

}  // namespace

void ScreenFilePicker::ShowWithCallback(const char* search_folder, const char* search_wildcard,
                                        bool recurse_subdirectories, bool allow_select_none,
                                        ScreenFilePickerCallback callback, void* callback_data) {
    g_picker.shown = true;
    g_picker.search_folder.Assign(search_folder);
    g_picker.search_wildcard.Assign(search_wildcard);
    g_picker.recurse_subdirectories = recurse_subdirectories;
    g_picker.enable_select_none = allow_select_none;
    g_picker.callback = callback;
    g_picker.callback_data = callback_data;
    g_picker.reply_key = String();
    g_picker.receiver = nullptr;
}

void ScreenFilePicker::Show(const char* search_folder, const char* search_wildcard, bool recurse_subdirectories,
                            const char* reply_key, bool allow_select_none) {
    ShowWithCallback(search_folder, search_wildcard, recurse_subdirectories, allow_select_none, nullptr, nullptr);
    g_picker.reply_key.Assign(reply_key);
    g_picker.receiver = ScreenManager::Instance().GetScreenFromTop(0);
}

const ScreenFilePickerRequest& ScreenFilePicker::GetRequest() { return g_picker; }

void ScreenFilePicker::PickFile(const char* picked_file) {
    if (!g_picker.shown) return;
    ScreenFilePickerCallback callback = g_picker.callback;
    void* data = g_picker.callback_data;
    const String reply_key = g_picker.reply_key;
    Screen* receiver = g_picker.receiver;
    Close();
    if (callback) callback(picked_file, data);
    ScreenManager& screens = ScreenManager::Instance();
    if (!reply_key.IsEmpty() && receiver && screens.IsScreenInStack(receiver)) {
        screens.SendScreenMessage(receiver, reply_key.c_str(), picked_file);
    }
}

void ScreenFilePicker::Close() {
    g_picker.shown = false;
    g_picker.callback = nullptr;
    g_picker.callback_data = nullptr;
    g_picker.reply_key = String();
    g_picker.receiver = nullptr;
}
