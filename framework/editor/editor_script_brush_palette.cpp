// The script brush palette: loading the brush scripts, the list box, the help text, the
// settings' rows and the item buttons' names.
#include "framework/editor/editor_script_brush_palette.h"

#include <cstring>
#include <map>
#include <memory>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/editor/key_value_editor_rows.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/script_api_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const char* const kList = "ScriptBrushList";
const char* const kHelpText = "ScriptBrushHelpText";
const char* const kValuesButton = "ScriptBrush_KeyValues";
const char* const kValuesAligner = "aligner_script_brush_values";
const char* const kValuesPrefix = "SBKVS_";
const int kSummaryLimit = 22;
const int kKeyControl = 17;

UICompListbox* FindList() {
    Screen* screen = Screen::FindScreen("StageEditor");
    UIComp* comp = screen ? screen->GetComp(kList) : nullptr;
    return comp && comp->type == UICOMP_LISTBOX ? static_cast<UICompListbox*>(comp) : nullptr;
}

// Scripts get a store as a typed handle, never its address.
void* StoreHandle(KeyValueStore* store) {
    return SquirrelAPI_MakePointerHandle(ScriptPointerKind::KeyValueStore, store);
}

}  // namespace

EditorScriptBrushPalette::EditorScriptBrushPalette() { SetPaletteName("ScriptBrushPalette"); }

EditorScriptBrushPalette::~EditorScriptBrushPalette() { ClearEntries(); }

String EditorScriptBrushPalette::BrushName(const char* path) {
    String name(path ? path : "");
    name.Replace(kFolder, "");
    name.Replace(".nut", "");
    name.Replace("-", " ");
    return name;
}

void EditorScriptBrushPalette::OnEditorUnload() {
    SquirrelManager& scripts = SquirrelManager::Instance();
    for (int i = 0; i < entries.Count(); i++) {
        EditorScriptBrushPaletteItem& item = entries[i].item;
        if (item.vm) scripts.DestroyVM(item.vm);
        item.vm = nullptr;
        if (item.values) item.values->Clear();
        delete item.values;
        item.values = nullptr;
    }
    entries.Clear();
}

void EditorScriptBrushPalette::SetSelectedIndex(int index) {
    if (index < 0 || index >= entries.Count()) return;
    selected_index = index;
    if (UICompListbox* list = FindList()) list->SetSelectedIndex(index);
    ShowHelpText();
    RefreshValuesPanel();
}

void EditorScriptBrushPalette::OnEditorResumed() {
    RefreshValuesPanel();
    ActivateSelectedItem();
}

void EditorScriptBrushPalette::ActivateSelectedItem() {
    Entry* entry = GetSelectedEntry();
    if (!entry || !entry->item.vm) return;
    SquirrelManager& scripts = SquirrelManager::Instance();
    if (scripts.HasFunction(entry->item.vm, "OnActivated")) {
        scripts.CallFunctionWithPointer(entry->item.vm, "OnActivated", StoreHandle(entry->item.values));
    }
}

void EditorScriptBrushPalette::OnClick(UIComp* component) {
    if (!component) return;
    if (strcmp(component->name.c_str(), kList) == 0) {
        ShowHelpText();
        RefreshValuesPanel();
        const bool control = dr && dr->DR_GetKeyStatei && (dr->DR_GetKeyStatei(kKeyControl) & 1) != 0;
        Entry* entry = GetSelectedEntry();
        if (control && entry) {
            ScreenCodeEditor::ShowFile(entry->item.script.c_str(), entry->item.script.c_str(),
                                       Screen::FindScreen("StageEditor"), "ScriptBrushUpdated");
        }
    }
    Entry* entry = GetSelectedEntry();
    if (!entry) return;
    UIComp* aligner = FindComp(kValuesAligner);
    if (!aligner) return;
    KeyValueEditorRows::OnEditorComponentClicked(aligner, kValuesPrefix, component);
    if (entry->item.values) KeyValueEditorRows::FromEditorComponents(entry->item.values, aligner, kValuesPrefix, 0);
}

EditorScriptBrushPalette::Entry* EditorScriptBrushPalette::GetSelectedEntry() {
    UICompListbox* list = FindList();
    if (!list) return nullptr;
    selected_index = list->GetSelectedIndex();
    return GetEntry(selected_index);
}

void EditorScriptBrushPalette::ReleaseEntry(Entry* entry) {
    if (!entry) return;
    EditorScriptBrushPaletteItem& item = entry->item;
    if (item.values) item.values->Clear();
    delete item.values;
    item.values = nullptr;
    if (item.vm) SquirrelManager::Instance().DestroyVM(item.vm);
    item.vm = nullptr;
}

void EditorScriptBrushPalette::PopulateEntries() {
    UICompListbox* list = FindList();
    if (list) list->RemoveAllLines();
    dr_string_list_t* files = dr && dr->fs && dr->fs->DR_FileSystem_FindFiles
                                  ? dr->fs->DR_FileSystem_FindFiles(kFolder, "*.nut", false)
                                  : nullptr;
    SquirrelManager& scripts = SquirrelManager::Instance();
    for (int i = 0; files && i < files->count; i++) {
        const char* path = files->items[i];
        if (!path) continue;
        Entry entry;
        entry.key = path;
        entry.item.script = path;
        entry.item.vm = scripts.CreateVM("EditorScriptBrushPalette");
        entry.item.values = new KeyValueStore();
        if (entry.item.vm) {
            scripts.ExecFile(entry.item.vm, path);
            scripts.NewIntegerSlot(entry.item.vm, "BRUSH_RADIUS", kInitialRadius);
            if (scripts.HasFunction(entry.item.vm, "OnInitialize")) {
                scripts.CallFunctionWithPointer(entry.item.vm, "OnInitialize", StoreHandle(entry.item.values));
            }
        }
        entries.Add(entry);
        if (list) {
            const int line = list->AddLine(nullptr, "%s", BrushName(path).c_str());
            list->SetLineId(line, path);
        }
    }
    if (files && dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
}

String EditorScriptBrushPalette::CallForHelpText(HSQUIRRELVM vm) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    if (!vm || !scripts.HasFunction(vm, "GetHelpText")) return String();
    const SQInteger top = scripts.BeginCall(vm, "GetHelpText");
    String text;
    if (scripts.CallFunction(vm, 0)) {
        const SQChar* result = nullptr;
        if (sq_gettype(vm, -1) == OT_STRING && SQ_SUCCEEDED(sq_getstring(vm, -1, &result)) && result) {
            text = result;
        } else if (dr && dr->DR_Popup) {
            dr->DR_Popup(1, "Unable to get '%s' return value.", "GetHelpText");
        }
    }
    sq_settop(vm, top);
    return text;
}

void EditorScriptBrushPalette::ShowHelpText() {
    Entry* entry = GetSelectedEntry();
    if (!entry || !entry->item.vm) return;
    String text = CallForHelpText(entry->item.vm);
    if (text.IsEmpty()) text = kDefaultHelpText;
    if (UIComp* help = FindComp(kHelpText)) ScreenManager::Instance().SetCompText(help, "%s", text.c_str());
}

void EditorScriptBrushPalette::RefreshValuesPanel() {
    Entry* entry = GetSelectedEntry();
    if (!entry || !entry->item.values) return;
    if (UIComp* button = FindComp(kValuesButton)) {
        const String summary = entry->item.values->GetSummaryText(kSummaryLimit);
        ScreenManager::Instance().SetCompText(button, "Key Values.. (%s)", summary.c_str());
    }
    if (UIComp* aligner = FindComp(kValuesAligner)) {
        const float scale = aligner->scale * aligner->GetUIScaleFactor();
        const float width = scale != 0.0f ? aligner->width * 0.95f / scale : 0.0f;
        KeyValueEditorRows::CreateEditorComponents(entry->item.values, aligner, kValuesPrefix, width);
    }
}

void EditorScriptBrushPalette::DrawEntry(Entry* entry, UIComp* button) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !entry || !button) return;
    dr_font_t* font = GetStageEditorResources().small_font;
    const float one = 1.0f, zero = 0.0f;
    const int center = DR_ALIGN_CENTER, left = DR_ALIGN_LEFT;
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetTextAlign(&center);
    if (!entry->item.script.IsEmpty()) {
        const float text_scale = 0.75f;
        const float button_scale = button->scale * button->GetUIScaleFactor();
        const float wrap = button_scale != 0.0f ? button->width / button_scale : 0.0f;
        g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
        g->DR_Graphics_SetTextWrapWidth(&wrap);
        g->DR_Graphics_DrawText(font, &zero, &zero, "%s", BrushName(entry->item.script.c_str()).c_str());
        g->DR_Graphics_SetTextWrapWidth(&zero);
    } else {
        const float angle = 0.7853982f;
        g->DR_Graphics_SetTextTransform(&one, &one, &angle);
        g->DR_Graphics_DrawText(font, &zero, &zero, "???");
    }
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&left);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(DR_BLEND_NORMAL);
}

EditorPalette* MakeStageEditorScriptBrushPalette(const void* editor) {
    static std::map<const void*, std::unique_ptr<EditorScriptBrushPalette>> palettes;
    std::unique_ptr<EditorScriptBrushPalette>& slot = palettes[editor];
    slot = std::make_unique<EditorScriptBrushPalette>();
    return slot.get();
}
