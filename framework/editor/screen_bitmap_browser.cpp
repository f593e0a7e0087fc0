// The bitmap browser: the slots' names collected on entry, the filtered list and the preview,
// whose loads are held until the browser leaves.
#include "framework/editor/screen_bitmap_browser.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const float kTransitionSpeed = 4.0f;
const int32_t kKeySpace = 32;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

}  // namespace

ScreenBitmapBrowser::ScreenBitmapBrowser() { SetName(kName); }

bool ScreenBitmapBrowser::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenBitmapBrowser::CollectEntries() {
    entries.Clear();
    dr_graphics_api_t* g = Graphics();
    if (!g || !g->DR_Graphics_GetNumBitmaps || !g->DR_Graphics_GetBitmapByIndex) return;
    const int count = g->DR_Graphics_GetNumBitmaps();
    for (int i = 0; i < count; i++) {
        const dr_bitmap_t* bitmap = g->DR_Graphics_GetBitmapByIndex(&i);
        if (bitmap && bitmap->name) entries.Add(String(bitmap->name));
    }
}

void ScreenBitmapBrowser::RebuildList() {
    RebuildEditorList(GetComp<UICompListbox>("FileList"), GetComp("NumberOfFiles"), entries, filter);
}

String ScreenBitmapBrowser::GetSelectedName() const {
    return EditorListSelectedId(GetComp<UICompListbox>("FileList"));
}

bool ScreenBitmapBrowser::CanPreview() const {
    dr_graphics_api_t* g = Graphics();
    if (!g || !g->DR_Graphics_GetBitmapWithCacheMode) return false;
    // An empty name is the engine's "!NONE".
    return g->DR_Graphics_GetBitmapWithCacheMode(GetSelectedName().c_str(), DR_CACHE_LOOKUP_ONLY) != nullptr;
}

void ScreenBitmapBrowser::OnEnter() {
    ScreenManager& screens = Screens();
    UICompEditbox* box = GetComp<UICompEditbox>("Filter");
    filter.Set("", box);
    if (UICompListbox* list = GetComp<UICompListbox>("FileList")) list->ScrollToLine(0);
    CollectEntries();
    RebuildList();
    if (box) screens.SetKeyboardFocusComp(box);
}

void ScreenBitmapBrowser::OnLeave() { assets.ReleaseAll(); }

void ScreenBitmapBrowser::OnBackAction() { Screens().PopScreen(this); }

void ScreenBitmapBrowser::OnUpdate(float dt) {
    (void)dt;
    if (filter.UpdateFromEditbox(GetComp<UICompEditbox>("Filter"))) RebuildList();
}

void ScreenBitmapBrowser::OnDraw() {
    DrawComponents();
    Screens().SetCompVisible(GetComp("PreviewPanel"), CanPreview());
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    const float one = 1.0f;
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
}

void ScreenBitmapBrowser::OnDrawComp(UIComp* comp) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !Named(comp, "Preview") || !CanPreview() || !g->DR_Graphics_LoadBitmap) return;
    const String name = GetSelectedName();
    dr_bitmap_t* bitmap = g->DR_Graphics_LoadBitmap(name.c_str(), DR_CACHE_NOTHING);
    if (!bitmap) return;
    // Nobody holds it and its file can be read again: the browser holds it until it leaves.
    if (bitmap->references <= 0 && (bitmap->flags & DRI_BITMAP_RELOADABLE) && !assets.Owns(bitmap)) {
        bitmap = assets.GetBitmap(name.c_str());
        if (!bitmap) return;
    }
    DrawEditorImagePreview(comp, bitmap);
}

bool ScreenBitmapBrowser::OnClick(UIComp* comp) {
    if (Named(comp, "Back") || Named(comp, "fader")) {
        Screens().PopScreen(this);
        return true;
    }
    return Named(comp, "Preview");
}

bool ScreenBitmapBrowser::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return false;
    if (UICompEditbox* box = GetComp<UICompEditbox>("Filter")) Screens().SetKeyboardFocusComp(box);
    if (event->key.key == kKeySpace) return true;
    return PassKeyToEditorList(GetComp<UICompListbox>("FileList"), event->key.key);
}
