// The developer screen "FilePicker": lists the files of one or more resource folders that match
// one or more wildcards, filters the list by a typed text, previews the selection (models spin,
// images and bitmap sequences are drawn, sounds and music play, scripts open in the code editor)
// and answers with the chosen path: as a screen message under the caller's reply key to the
// screen below the picker, or through a callback. Cancelling answers nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/editor/editor_list_filter.h"
#include "framework/screens/screen.h"
#include "framework/services/asset_manager.h"

struct dr_bitmap_t;
struct dr_event_t;
class Model;
class UIComp;

typedef void (*ScreenFilePickerCallback)(const char* picked_file, void* data);

// What the picker was last asked to show; shown is true while the picker is up (or, where the
// program has no picker screen, until a file is picked or the request is closed).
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
    // The save form: a name box for a file that need not exist yet.
    bool save_form = false;
};

// ---- The list rules, also used by the other list tools. ----
// Whether the wildcard names an image or sound kind (".png", ".jpg", ".tga", ".bms", ".wav",
// ".mp3", ".ogg" anywhere in it): such lists start with "!NONE", the engine's name for none.
bool FilePickerOffersNone(const char* wildcard);
// Whether "*.stage" is one whole ';'-separated item of the wildcard.
bool FilePickerWildcardHasStageItem(const char* wildcard);
// A chunk file of a multichunk stage: contains "/chunk-" and ends in ".stage".
bool FilePickerIsChunkFile(const char* path);
// The folder text cut at each ';' (an empty text is one empty folder; a trailing ';' adds a
// final empty one; a piece longer than 2047 characters counts as empty).
std::vector<String> FilePickerSplitFolders(const char* folders);
// The answer for a selected path: every ".wav", ".mp3" and ".ogg" removed (sounds are named
// without their extension).
String FilePickerResultFromPath(const char* path);
// Longer than 3 characters and ending in "png", "jpg", "tga" or "bms".
bool FilePickerIsImageFile(const char* path);
// The picture previewed for a selected path that is not a model: ".xml" becomes ".jpg" (a stage
// or data file's picture beside it); a missing ".../index.jpg" is looked for as
// ".../textures/index.jpg"; a picture that still does not exist gives empty.
String FilePickerPreviewPicture(const char* path, bool (*file_exists)(const char* path));
// "EditPath"'s answer cut into folder (before the last '/', one trailing '/' removed; empty
// without a '/') and wildcard (after it; empty keeps the current one).
void FilePickerSplitPathAndWildcard(const char* text, String* folder, String* wildcard);

// The save form's answer for a typed name: the name as it is when it has a scheme ("res://"),
// else the folder and the name joined by one '/'; a name without an extension gets the first
// wildcard item's (";" or "," separated, "*.xml" gives ".xml"). Empty for an empty name.
String FilePickerSaveTarget(const char* folder, const char* name, const char* wildcard);
// The file name of a path: what follows its last '/'.
String FilePickerBaseName(const char* path);

// Draws a bitmap (or bitmap sequence, animated, with its progress bar along the bottom edge)
// centred on the component, shrunk to fit and never enlarged. Nothing for a bitmap of width 0.
void DrawEditorImagePreview(UIComp* comp, dr_bitmap_t* bitmap);
// The animation phase (0 up to 1) of a bitmap sequence of n frames at f frames per second at
// time t in milliseconds.
float EditorSequencePhase(int frame_count, float frames_per_second, uint32_t time_ms);

// UI file "editor/ui/FilePicker.xml": the edit boxes "Filter" and "Name" (the save form's, with
// its label "NameLabel"), the list box "FileList", the buttons "Select", "SelectNone", "Cancel", "Refresh", "EditPath", "EditInCodeEditor" and
// "Preview" (also the preview's area), the panel "PreviewPanel", the texts "NumberOfFiles" and
// "SearchFolder", and the backdrop "fader".
class ScreenFilePicker : public Screen {
public:
    static constexpr const char* kName = "FilePicker";

    ScreenFilePicker();
    // The previews are released when the screen leaves; a static screen outlives the engine.
    ~ScreenFilePicker() override = default;

    // The callback form: the pick goes to the callback with its data.
    static void ShowWithCallback(const char* search_folder, const char* search_wildcard, bool recurse_subdirectories,
                                 bool allow_select_none, ScreenFilePickerCallback callback, void* callback_data);
    // The reply form: the pick goes to the screen below the picker (the one on top now), as
    // the message reply_key with the chosen path as its value.
    static void Show(const char* search_folder, const char* search_wildcard, bool recurse_subdirectories,
                     const char* reply_key, bool allow_select_none);
    // The save form of the callback form: the list shows the folder's files, the name box holds
    // the name (a click on a listed file puts its name there), and "Save" or Enter answers the
    // typed name joined to the folder (FilePickerSaveTarget).
    static void ShowForSave(const char* search_folder, const char* search_wildcard, const char* name,
                            ScreenFilePickerCallback callback, void* callback_data);
    // The request shown last (shown is false when none is open).
    static const ScreenFilePickerRequest& GetRequest();
    // The user accepts a file (null: none): the picker leaves now and answers with exactly that
    // text (to the callback, or under the reply key to the screen below it).
    static void PickFile(const char* picked_file);
    // The picker leaves now without answering.
    static void Close();
    // The program's picker screen, or null when there is none.
    static ScreenFilePicker* Find();

    bool OnLoad() override;
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    bool OnDoubleClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    // "ReturnMessageKey", "SearchFolder", "SearchWildcard", "RecurseSubdirectories",
    // "EnableSelectNone".
    void OnScreenMessage(const char* key, const char* value) override;

    // Every folder scanned again into the entries.
    void ScanFolders();
    // The list rebuilt from the entries and the filter.
    void RebuildList();
    // The preview follows a newly selected path.
    void SetPreviewTarget(const char* id);
    // Space, "Preview", "EditInCodeEditor": a sound plays, a script opens in the code editor.
    void PreviewSelection();
    // The selected path becomes the result; false without a usable line or without anyone to
    // answer.
    bool AcceptSelection();
    // Folder and wildcard from an edited "folder/wildcard" text (kept when the folder is not a
    // valid path).
    void SetPathAndWildcard(const char* text);
    // On entry and after "EditPath": the folder's remembered filter, a new scan, focus to the
    // filter.
    void ResetView();
    bool CanPreview() const;
    String GetSelectedId() const;
    // The save form's typed name.
    String TypedName() const;

    bool select_none_enabled = false;
    bool save_form = false;
    String offered_name;  // the save form's name box on entry
    bool selection_settled = false;  // the list's first selection after entry has been seen
    String search_folder;
    String wildcard;
    bool recurse = false;
    Array<String> entries;
    String reply_key;
    String result;
    bool cancelled = false;
    ScreenFilePickerCallback callback = nullptr;
    void* callback_data = nullptr;
    String last_selection;
    Model* preview_model = nullptr;  // the model manager's entry; no reference held
    String preview_path;
    dr_bitmap_t* preview_bitmap = nullptr;  // held by the asset manager
    EditorListFilter filter;
    uint64_t sound_channel = 0;
    std::vector<std::pair<String, String>> folder_filters;  // folder text, its last filter
    AssetManager assets;
    // Set by PickFile: the answer is sent even when it is empty.
    bool answer_even_empty = false;

    // A picker on the stack leaves now (its answer, if any, goes out) and is taken off it.
    void TakeOffNow();

private:
    void DrawModelPreview(UIComp* comp);
};
