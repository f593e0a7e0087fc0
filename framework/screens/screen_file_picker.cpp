// The file picker's kept request and the pick that answers it.
#include "framework/screens/screen_file_picker.h"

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
}

const ScreenFilePickerRequest& ScreenFilePicker::GetRequest() { return g_picker; }

void ScreenFilePicker::PickFile(const char* picked_file) {
    if (!g_picker.shown) return;
    ScreenFilePickerCallback callback = g_picker.callback;
    void* data = g_picker.callback_data;
    Close();
    if (callback) callback(picked_file, data);
}

void ScreenFilePicker::Close() {
    g_picker.shown = false;
    g_picker.callback = nullptr;
    g_picker.callback_data = nullptr;
}
