// The file picker screen: its openers and kept request, the scan of the folders, the filtered
// list, the previews, the answer and the test-facing pick.
#include "framework/editor/screen_file_picker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/geometry.h"
#include "engine/core/root_services.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const float kTransitionSpeed = 4.0f;
const int kLongestFolderPiece = 2047;
const float kSoundFade = 0.5f;
const int32_t kKeyEnter = 13;
const int32_t kKeySpace = 32;
const float kPi = 3.14159265358979f;

ScreenFilePickerRequest g_request;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool EndsWith(const char* text, const char* ending) {
    if (!text || !ending) return false;
    const size_t n = strlen(text), m = strlen(ending);
    return n >= m && strcmp(text + n - m, ending) == 0;
}
bool IsTrue(const char* value) { return Is(value, "1") || Is(value, "true") || Is(value, "TRUE"); }

bool FileExists(const char* path) { return dr && dr->fs && dr->fs->DR_FileSystem_FileExists(path); }

// Sound kinds an id plays as: the last three characters, for ids longer than three.
bool IsSoundId(const char* id) {
    return id && strlen(id) > 3 && (EndsWith(id, "wav") || EndsWith(id, "mp3") || EndsWith(id, "ogg"));
}

}  // namespace

// ---- The list rules ----

bool FilePickerOffersNone(const char* wildcard) {
    if (!wildcard) return false;
    static const char* const kKinds[] = {".png", ".jpg", ".tga", ".bms", ".wav", ".mp3", ".ogg"};
    for (const char* kind : kKinds) {
        if (strstr(wildcard, kind)) return true;
    }
    return false;
}

bool FilePickerWildcardHasStageItem(const char* wildcard) {
    if (!wildcard) return false;
    const char* const item = "*.stage";
    const size_t n = strlen(item);
    for (const char* at = strstr(wildcard, item); at; at = strstr(at + 1, item)) {
        const bool starts = at == wildcard || at[-1] == ';';
        const bool ends = at[n] == 0 || at[n] == ';';
        if (starts && ends) return true;
    }
    return false;
}

bool FilePickerIsChunkFile(const char* path) { return path && strstr(path, "/chunk-") && EndsWith(path, ".stage"); }

std::vector<String> FilePickerSplitFolders(const char* folders) {
    std::vector<String> pieces;
    const std::string text = folders ? folders : "";
    if (text.empty()) {
        pieces.push_back(String(""));
        return pieces;
    }
    size_t start = 0;
    while (true) {
        const size_t end = text.find(';', start);
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (static_cast<int>(piece.size()) > kLongestFolderPiece) piece.clear();
        pieces.push_back(String(piece.c_str()));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return pieces;
}

String FilePickerResultFromPath(const char* path) {
    String result(path ? path : "");
    result.Replace(".wav", "");
    result.Replace(".mp3", "");
    result.Replace(".ogg", "");
    return result;
}

bool FilePickerIsImageFile(const char* path) {
    return path && strlen(path) > 3 &&
           (EndsWith(path, "png") || EndsWith(path, "jpg") || EndsWith(path, "tga") || EndsWith(path, "bms"));
}

String FilePickerPreviewPicture(const char* path, bool (*file_exists)(const char* path)) {
    std::string picture = path ? path : "";
    if (EndsWith(picture.c_str(), ".xml")) picture = picture.substr(0, picture.size() - 4) + ".jpg";
    if (file_exists && file_exists(picture.c_str())) return String(picture.c_str());
    const std::string index = "/index.jpg";
    if (EndsWith(picture.c_str(), index.c_str())) {
        const std::string fallback = picture.substr(0, picture.size() - index.size()) + "/textures/index.jpg";
        if (file_exists && file_exists(fallback.c_str())) return String(fallback.c_str());
    }
    return String();
}

void FilePickerSplitPathAndWildcard(const char* text, String* folder, String* wildcard) {
    const std::string whole = text ? text : "";
    const size_t slash = whole.rfind('/');
    std::string before = slash == std::string::npos ? "" : whole.substr(0, slash);
    const std::string after = slash == std::string::npos ? whole : whole.substr(slash + 1);
    if (!before.empty() && before.back() == '/') before.pop_back();
    if (folder) folder->Assign(before.c_str());
    if (wildcard) wildcard->Assign(after.c_str());
}

String FilePickerSaveTarget(const char* folder, const char* name, const char* wildcard) {
    std::string typed = name ? name : "";
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    while (!typed.empty() && typed.front() == ' ') typed.erase(0, 1);
    if (typed.empty() || typed.back() == '/') return String();
    const size_t slash = typed.rfind('/');
    const std::string base = slash == std::string::npos ? typed : typed.substr(slash + 1);
    if (base.find('.') == std::string::npos) {
        // The first wildcard item's extension, such as ".xml" of "*.xml;*.stage".
        const std::string items = wildcard ? wildcard : "";
        const std::string first = items.substr(0, items.find_first_of(";,"));
        const size_t dot = first.rfind('.');
        if (dot != std::string::npos && first.find('*', dot) == std::string::npos) typed += first.substr(dot);
    }
    if (typed.find("://") != std::string::npos) return String(typed.c_str());
    std::string joined = folder ? folder : "";
    while (!joined.empty() && joined.back() == '/' && joined.size() > 1 &&
           joined.compare(joined.size() - 3, 3, "://") != 0) {
        joined.pop_back();
    }
    if (!joined.empty() && joined.back() != '/') joined += '/';
    while (!typed.empty() && typed.front() == '/') typed.erase(0, 1);
    return String((joined + typed).c_str());
}

String FilePickerBaseName(const char* path) {
    const char* slash = path ? strrchr(path, '/') : nullptr;
    return String(slash ? slash + 1 : (path ? path : ""));
}

float EditorSequencePhase(int frame_count, float frames_per_second, uint32_t time_ms) {
    if (frame_count <= 0 || !(frames_per_second > 0.0f)) return 0.0f;
    const uint32_t period = static_cast<uint32_t>(static_cast<float>(frame_count) / frames_per_second * 1000.0f);
    const uint32_t t = period > 0 ? time_ms % period : time_ms;
    const float phase = frames_per_second * (static_cast<float>(t) / 1000.0f) / static_cast<float>(frame_count);
    return phase < 0.0f ? 0.0f : phase;
}

void DrawEditorImagePreview(UIComp* comp, dr_bitmap_t* bitmap) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !comp || !bitmap || bitmap->width <= 0 || bitmap->height <= 0) return;
    float scale = comp->width / static_cast<float>(bitmap->width);
    const float vertical = comp->height / static_cast<float>(bitmap->height);
    if (vertical < scale) scale = vertical;
    if (scale > 1.0f) scale = 1.0f;
    float x = 0.0f, y = 0.0f;
    comp->GetScreenPosition(&x, &y);
    const float one = 1.0f, zero = 0.0f;
    const int align = 0;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
    const float alpha = comp->GetFinalAlpha();
    g->DR_Graphics_SetAlpha(&alpha);
    if (bitmap->frame_count > 0) {
        const uint32_t now = dr->DR_GetTime ? dr->DR_GetTime() : 0;
        // The sequence's rate is its frames' own (the file gives one per frame).
        const float rate = bitmap->frames && bitmap->frames[0].frames_per_second > 0.0f
                               ? bitmap->frames[0].frames_per_second
                               : bitmap->frames_per_second;
        const float phase = EditorSequencePhase(bitmap->frame_count, rate, now);
        int frame = static_cast<int>(phase * static_cast<float>(bitmap->frame_count));
        if (frame >= bitmap->frame_count) frame = bitmap->frame_count - 1;
        g->DR_Graphics_SetBitmapFrame(bitmap, frame);
        const float grey = 0.5f, bar_height = 4.0f, marker_width = 2.0f;
        const float left = x - comp->width / 2.0f, bottom = y + comp->height / 2.0f;
        g->DR_Graphics_SetColor(&grey, &grey, &grey);
        g->DR_Graphics_DrawRect(&left, &bottom, &comp->width, &bar_height);
        g->DR_Graphics_SetColor(&one, &one, &one);
        const float marker = left + phase * comp->width;
        g->DR_Graphics_DrawRect(&marker, &bottom, &marker_width, &bar_height);
    }
    g->DR_Graphics_DrawBitmapRS(bitmap, &x, &y, &zero, &scale);
}

// ---- Openers and the kept request ----

ScreenFilePicker* ScreenFilePicker::Find() { return dynamic_cast<ScreenFilePicker*>(Screen::FindScreen(kName)); }

namespace {

// The picker already up leaves without answering; then the request is kept and, when the
// program has the picker screen, the settings go to it as messages and it is pushed.
void OpenPicker(const char* search_folder, const char* search_wildcard, bool recurse_subdirectories,
                const char* reply_key, bool allow_select_none, ScreenFilePickerCallback callback,
                void* callback_data, bool save_form = false, const char* name = nullptr) {
    ScreenFilePicker* picker = ScreenFilePicker::Find();
    ScreenManager& screens = Screens();
    if (picker && screens.IsScreenInStack(picker)) {
        picker->cancelled = true;
        picker->TakeOffNow();
    }
    g_request.shown = true;
    g_request.search_folder.Assign(search_folder);
    g_request.search_wildcard.Assign(search_wildcard);
    g_request.recurse_subdirectories = recurse_subdirectories;
    g_request.enable_select_none = allow_select_none;
    g_request.callback = callback;
    g_request.callback_data = callback_data;
    g_request.reply_key.Assign(reply_key ? reply_key : "");
    g_request.receiver = screens.GetScreenFromTop(0);
    g_request.save_form = save_form;
    if (!picker || picker->disabled) return;
    picker->save_form = save_form;
    picker->offered_name.Assign(name ? name : "");
    screens.SendScreenMessage(picker, "ReturnMessageKey", reply_key ? reply_key : "");
    screens.SendScreenMessage(picker, "SearchFolder", search_folder);
    screens.SendScreenMessage(picker, "SearchWildcard", search_wildcard);
    if (allow_select_none) screens.SendScreenMessage(picker, "EnableSelectNone", "1");
    screens.SendScreenMessage(picker, "RecurseSubdirectories", recurse_subdirectories ? "1" : "0");
    picker->callback = callback;
    picker->callback_data = callback_data;
    screens.PushScreen(picker, 0);
}

}  // namespace

void ScreenFilePicker::ShowWithCallback(const char* search_folder, const char* search_wildcard,
                                        bool recurse_subdirectories, bool allow_select_none,
                                        ScreenFilePickerCallback callback, void* callback_data) {
    OpenPicker(search_folder, search_wildcard, recurse_subdirectories, nullptr, allow_select_none, callback,
               callback_data);
}

void ScreenFilePicker::Show(const char* search_folder, const char* search_wildcard, bool recurse_subdirectories,
                            const char* reply_key, bool allow_select_none) {
    OpenPicker(search_folder, search_wildcard, recurse_subdirectories, reply_key, allow_select_none, nullptr, nullptr);
}

void ScreenFilePicker::ShowForSave(const char* search_folder, const char* search_wildcard, const char* name,
                                   ScreenFilePickerCallback callback, void* callback_data) {
    OpenPicker(search_folder, search_wildcard, false, nullptr, false, callback, callback_data, true, name);
}

const ScreenFilePickerRequest& ScreenFilePicker::GetRequest() { return g_request; }

void ScreenFilePicker::PickFile(const char* picked_file) {
    if (!g_request.shown) return;
    ScreenFilePicker* picker = Find();
    if (picker && Screens().IsScreenInStack(picker) && !picker->left) {
        // As the user's accept of exactly this text; the answer goes out as the picker leaves.
        picker->result = picked_file ? String(picked_file) : String();
        picker->cancelled = false;
        picker->answer_even_empty = true;
        picker->TakeOffNow();
        return;
    }
    // No picker screen in this program: the kept request is answered directly.
    ScreenFilePickerCallback callback = g_request.callback;
    void* data = g_request.callback_data;
    const String key = g_request.reply_key;
    Screen* receiver = g_request.receiver;
    Close();
    if (callback) callback(picked_file, data);
    ScreenManager& screens = Screens();
    if (!key.IsEmpty() && receiver && screens.IsScreenInStack(receiver)) {
        screens.SendScreenMessage(receiver, key.c_str(), picked_file);
    }
}

void ScreenFilePicker::Close() {
    ScreenFilePicker* picker = Find();
    if (picker && Screens().IsScreenInStack(picker)) {
        picker->cancelled = true;
        picker->TakeOffNow();
    }
    g_request.shown = false;
    g_request.callback = nullptr;
    g_request.callback_data = nullptr;
    g_request.reply_key = String();
    g_request.receiver = nullptr;
}

void ScreenFilePicker::TakeOffNow() {
    ScreenManager& screens = Screens();
    if (!screens.IsScreenInStack(this)) return;
    if (!left) screens.PopScreen(this, false);
    // The stack drops popped screens on its next update; a new showing needs the place now.
    screens.DropFromStackNow(this);
}

// ---- The screen ----

ScreenFilePicker::ScreenFilePicker() { SetName(kName); }

bool ScreenFilePicker::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    recurse = false;
    wildcard = "*.*";
    selector_navigation_off = true;
    sound_channel = 0;
    select_none_enabled = false;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenFilePicker::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "ReturnMessageKey")) {
        reply_key.Assign(value ? value : "");
    } else if (Is(key, "SearchFolder")) {
        std::string folder = value ? value : "";
        if (!folder.empty() && folder.back() == '/') folder.pop_back();
        search_folder.Assign(folder.c_str());
    } else if (Is(key, "SearchWildcard")) {
        wildcard.Assign(value ? value : "");
    } else if (Is(key, "RecurseSubdirectories")) {
        recurse = IsTrue(value);
    } else if (Is(key, "EnableSelectNone")) {
        select_none_enabled = IsTrue(value);
    }
}

void ScreenFilePicker::ScanFolders() {
    entries.Clear();
    if (FilePickerOffersNone(wildcard.c_str())) entries.Add(String("!NONE"));
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return;
    const bool drop_chunks = FilePickerWildcardHasStageItem(wildcard.c_str());
    for (const String& folder : FilePickerSplitFolders(search_folder.c_str())) {
        dr_string_list_t* found = dr->fs->DR_FileSystem_FindFiles(folder.c_str(), wildcard.c_str(), recurse);
        if (!found) continue;
        std::vector<std::string> paths;
        for (int i = 0; i < found->count; i++) {
            const char* path = found->items[i];
            if (!path || (drop_chunks && FilePickerIsChunkFile(path))) continue;
            paths.push_back(path);
        }
        if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(found);
        // Byte order, as strcmp compares.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths) entries.Add(String(path.c_str()));
    }
}

void ScreenFilePicker::RebuildList() {
    RebuildEditorList(GetComp<UICompListbox>("FileList"), GetComp("NumberOfFiles"), entries, filter);
}

String ScreenFilePicker::GetSelectedId() const { return EditorListSelectedId(GetComp<UICompListbox>("FileList")); }

void ScreenFilePicker::ResetView() {
    ScreenManager& screens = Screens();
    preview_model = nullptr;
    screens.SetCompVisible(GetComp("SelectNone"), select_none_enabled);
    result = String();
    String remembered;
    for (const auto& entry : folder_filters) {
        if (strcmp(entry.first.c_str(), search_folder.c_str()) == 0) remembered = entry.second;
    }
    UICompEditbox* box = GetComp<UICompEditbox>("Filter");
    filter.Set(remembered.c_str(), box);
    if (UICompListbox* list = GetComp<UICompListbox>("FileList")) list->ScrollToLine(0);
    ScanFolders();
    RebuildList();
    UICompEditbox* name_box = GetComp<UICompEditbox>("Name");
    screens.SetCompVisible(name_box, save_form);
    screens.SetCompVisible(GetComp("NameLabel"), save_form);
    if (UICompButton* select = GetComp<UICompButton>("Select")) select->SetText("%s", save_form ? "Save" : "Select");
    if (save_form && name_box) {
        if (offered_name.IsEmpty()) {
            name_box->SetText(nullptr);
        } else {
            name_box->SetText("%s", offered_name.c_str());
        }
        screens.SetKeyboardFocusComp(name_box);
    } else if (box) {
        screens.SetKeyboardFocusComp(box);
    }
    screens.SetCompText(GetComp("SearchFolder"), "%s / %s", search_folder.c_str(), wildcard.c_str());
    cancelled = false;
}

String ScreenFilePicker::TypedName() const {
    const UICompEditbox* box = GetComp<UICompEditbox>("Name");
    return box && box->text.text ? box->text : String();
}

void ScreenFilePicker::OnEnter() {
    last_selection = String();
    selection_settled = false;
    answer_even_empty = false;
    ResetView();
}

void ScreenFilePicker::OnLeave() {
    ScreenManager& screens = Screens();
    // The filter is remembered for this folder text.
    bool stored = false;
    for (auto& entry : folder_filters) {
        if (strcmp(entry.first.c_str(), search_folder.c_str()) == 0) {
            entry.second = filter.Get();
            stored = true;
        }
    }
    if (!stored) folder_filters.push_back({search_folder, filter.Get()});
    if (dr && dr->audio && dr->audio->DR_Audio_StopChannelWithFade && sound_channel)
        dr->audio->DR_Audio_StopChannelWithFade(sound_channel, kSoundFade);
    const bool answer = !cancelled && (!result.IsEmpty() || select_none_enabled || answer_even_empty);
    if (!reply_key.IsEmpty() && answer) {
        // The screen directly below the picker (the caller).
        const int index = screens.GetScreenStackIndex(this);
        Screen* below = index > 0 ? screens.screen_stack[index - 1] : nullptr;
        if (below) screens.SendScreenMessage(below, reply_key.c_str(), result.text);
        reply_key = String();
    }
    ScreenFilePickerCallback answer_callback = cancelled ? nullptr : callback;
    void* answer_data = callback_data;
    callback = nullptr;
    callback_data = nullptr;
    select_none_enabled = false;
    answer_even_empty = false;
    preview_model = nullptr;
    preview_bitmap = nullptr;
    preview_path = String();
    last_selection = String();
    assets.ReleaseAll();
    g_request.shown = false;
    save_form = false;
    offered_name = String();
    if (answer_callback) answer_callback(result.text, answer_data);
}

void ScreenFilePicker::OnBackAction() {
    cancelled = true;
    Screens().PopScreen(this);
}

void ScreenFilePicker::OnUpdate(float dt) {
    (void)dt;
    if (filter.UpdateFromEditbox(GetComp<UICompEditbox>("Filter"))) RebuildList();
    const String id = GetSelectedId();
    if (strcmp(id.c_str(), last_selection.c_str()) != 0) {
        SetPreviewTarget(id.c_str());
        // The save form takes a newly selected file's name, to write over it.
        UICompEditbox* name_box = GetComp<UICompEditbox>("Name");
        if (save_form && name_box && !id.IsEmpty() && selection_settled) {
            name_box->SetText("%s", FilePickerBaseName(id.c_str()).c_str());
        }
        last_selection = id;
    }
    selection_settled = true;
    Screens().SetCompEnabled(GetComp("Select"), save_form ? !TypedName().IsEmpty() : !id.IsEmpty());
}

void ScreenFilePicker::SetPreviewTarget(const char* id) {
    preview_path.Assign(id ? id : "");
    if (!id || !*id) {
        preview_model = nullptr;
        return;
    }
    if (EndsWith(id, ".model")) {
        preview_path = String();
        preview_model = ModelManager::FindOrAddModel(id);
        if (preview_model && !assets.Owns(preview_model)) assets.LoadModelAsync(id);
    } else {
        preview_model = nullptr;
        preview_path = FilePickerPreviewPicture(id, FileExists);
    }
    const bool image = FilePickerIsImageFile(preview_path.c_str());
    preview_bitmap = image ? assets.LoadBitmapAsync(preview_path.c_str()) : nullptr;
}

bool ScreenFilePicker::CanPreview() const {
    if (FilePickerIsImageFile(preview_path.c_str())) return true;
    const String id = GetSelectedId();
    return id.Length() > 5 && EndsWith(id.c_str(), "model");
}

void ScreenFilePicker::OnDraw() {
    DrawComponents();
    ScreenManager& screens = Screens();
    screens.SetCompVisible(GetComp("PreviewPanel"), CanPreview());
    const String id = GetSelectedId();
    const bool editable = id.Length() > 3 && (EndsWith(id.c_str(), "nut") || EndsWith(id.c_str(), "xml"));
    screens.SetCompVisible(GetComp("EditInCodeEditor"), editable);
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g) return;
    const float one = 1.0f;
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
}

void ScreenFilePicker::OnDrawComp(UIComp* comp) {
    if (!Named(comp, "Preview") || !CanPreview()) return;
    if (EndsWith(GetSelectedId().c_str(), ".model")) {
        // Its loading thread fills the model until the asset manager has recorded it.
        if (preview_model && assets.HasLoaded(preview_model)) DrawModelPreview(comp);
    } else if (preview_bitmap && assets.HasLoaded(preview_bitmap)) {
        // Its loading thread writes the bitmap's size and pixels until it is recorded.
        DrawEditorImagePreview(comp, preview_bitmap);
    }
}

void ScreenFilePicker::DrawModelPreview(UIComp* comp) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    Model* model = preview_model;
    // Read once the asset manager's loading thread has filed it with its reference.
    if (!g || !model || !model->loaded || model->references == 0 || model->surfaces.Count() < 1) return;
    comp->PushTransform();
    ModelInstance instance;
    instance.Init(model, nullptr);
    const float ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    memcpy(instance.lighting.ambient, ambient, sizeof ambient);
    while (instance.lighting.directional_count < StageLightSet::kMaxDirectional) {
        StageLightSet::Directional& light = instance.lighting.directional[instance.lighting.directional_count++];
        const float direction[3] = {0.6667f, 0.3333f, -0.6667f};
        const float color[4] = {1.5f, 1.5f, 1.5f, 1.0f};
        const float parameters[4] = {1.0f, 1.0f, 1.0f, 100.0f};
        memcpy(light.direction, direction, sizeof direction);
        memcpy(light.color, color, sizeof color);
        memcpy(light.shadow_parms, parameters, sizeof parameters);
    }
    instance.AssignShaderEffects();
    g->DR_Graphics_SetRenderState(4, 1);
    g->DR_Graphics_SetRenderState(2, 1);
    g->DR_Graphics_ClearDepth(1.0f);
    if (instance.IsValid()) {
        const uint32_t t = dr->DR_GetTime ? dr->DR_GetTime() : 0;
        const float a = 2.0f * kPi * static_cast<float>(t % 4000) / 4000.0f;
        const float b = 2.0f * kPi * static_cast<float>(t % 2330) / 2330.0f;
        const float c = 2.0f * kPi * static_cast<float>(t % 5000) / 5000.0f;
        // The component's own transform scales it to the screen: its unscaled size is used here.
        const float w = comp->width_before_scaling, h = comp->height_before_scaling;
        const float s = model->sphere_radius > 0.0f ? h / (2.0f * model->sphere_radius) : 1.0f;
        const float translate[16] = {1, 0, 0, w / 2, 0, 1, 0, h / 2, 0, 0, 1, 0, 0, 0, 0, 1};
        const float rx[16] = {1, 0, 0, 0, 0, cosf(a), -sinf(a), 0, 0, sinf(a), cosf(a), 0, 0, 0, 0, 1};
        const float ry[16] = {cosf(b), 0, sinf(b), 0, 0, 1, 0, 0, -sinf(b), 0, cosf(b), 0, 0, 0, 0, 1};
        const float rz[16] = {cosf(c), -sinf(c), 0, 0, sinf(c), cosf(c), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const float scale[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
        float m[16], n[16];
        MultiplyMatrices4x4(m, translate, rx);
        MultiplyMatrices4x4(n, m, ry);
        MultiplyMatrices4x4(m, n, rz);
        dr_matrix4_t world;
        MultiplyMatrices4x4(world.m, m, scale);
        g->DR_Graphics_PushWorldTransform(&world);
        instance.Draw();
        g->DR_Graphics_PopWorldTransform();
    }
    comp->PopTransform();
    g->DR_Graphics_SetRenderState(4, 0);
    g->DR_Graphics_SetRenderState(2, 0);
    Screens().ResetLineWidth();
    // The instance's per-surface records go with it.
}

void ScreenFilePicker::PreviewSelection() {
    const String id = GetSelectedId();
    if (id.IsEmpty()) return;
    if (dr && dr->audio && dr->audio->DR_Audio_StopChannelWithFade && sound_channel)
        dr->audio->DR_Audio_StopChannelWithFade(sound_channel, kSoundFade);
    if (IsSoundId(id.c_str())) {
        const String name = FilePickerResultFromPath(id.c_str());
        dr_sound_t* sound = dr && dr->audio && dr->audio->DR_Audio_GetSound ? dr->audio->DR_Audio_GetSound(name.c_str())
                                                                            : nullptr;
        if (strstr(id.c_str(), "music/")) {
            AudioManager::Get().PlayMusic(sound);
        } else {
            sound_channel = AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
        }
        return;
    }
    if (id.Length() >= 4 && EndsWith(id.c_str(), "nut") && !Screens().IsNamedScreenInStack("CodeEditor")) {
        ScreenCodeEditor::ShowFile(id.c_str(), id.c_str(), nullptr, nullptr);
    }
}

bool ScreenFilePicker::AcceptSelection() {
    if (save_form) {
        if (reply_key.IsEmpty() && !callback) return false;
        result = FilePickerSaveTarget(search_folder.c_str(), TypedName().c_str(), wildcard.c_str());
        return !result.IsEmpty();
    }
    const String id = GetSelectedId();
    if (id.IsEmpty()) return false;
    if (reply_key.IsEmpty() && !callback) return false;
    result = FilePickerResultFromPath(id.c_str());
    return true;
}

void ScreenFilePicker::SetPathAndWildcard(const char* text) {
    String folder, new_wildcard;
    FilePickerSplitPathAndWildcard(text, &folder, &new_wildcard);
    if (new_wildcard.IsEmpty()) new_wildcard = wildcard;
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_IsPathValid || !dr->fs->DR_FileSystem_IsPathValid(folder.c_str()))
        return;
    search_folder = folder;
    wildcard = new_wildcard;
}

bool ScreenFilePicker::OnClick(UIComp* comp) {
    ScreenManager& screens = Screens();
    if (Named(comp, "EditPath")) {
        String offered = search_folder + "/" + wildcard;
        offered.Replace("//", "/");
        const char* answer =
            dr && dr->DR_Call ? dr->DR_Call("EditValue: enter new path and wildcard", offered.c_str()) : nullptr;
        if (answer) {
            SetPathAndWildcard(answer);
            ResetView();
        }
        return true;
    }
    if (Named(comp, "Preview") || Named(comp, "EditInCodeEditor")) {
        PreviewSelection();
        return true;
    }
    if (Named(comp, "Cancel") || Named(comp, "fader")) {
        cancelled = true;
        screens.PopScreen(this);
        return true;
    }
    if (Named(comp, "Select")) {
        if (AcceptSelection()) screens.PopScreen(this);
        return true;
    }
    if (Named(comp, "SelectNone")) {
        result = String();
        screens.PopScreen(this);
        return true;
    }
    if (Named(comp, "Refresh")) {
        ScanFolders();
        RebuildList();
        return true;
    }
    return false;
}

bool ScreenFilePicker::OnDoubleClick(UIComp* comp) {
    if (!Named(comp, "FileList")) return false;
    if (AcceptSelection()) Screens().PopScreen(this);
    return true;
}

bool ScreenFilePicker::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return false;
    // Typing goes to the filter, or in the save form to the box the designer clicked into.
    UICompEditbox* filter_box = GetComp<UICompEditbox>("Filter");
    if (filter_box && !save_form) Screens().SetKeyboardFocusComp(filter_box);
    const int32_t key = event->key.key;
    if (key == kKeyEnter) {
        if (AcceptSelection()) Screens().PopScreen(this);
        return true;
    }
    if (key == kKeySpace && !save_form) {
        PreviewSelection();
        return true;
    }
    return PassKeyToEditorList(GetComp<UICompListbox>("FileList"), key);
}
