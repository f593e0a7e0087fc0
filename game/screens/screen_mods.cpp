// The mods screen "Mods": the known mods in up to 16 rows with their enabled boxes and a details
// panel; the player enables, applies, plays, publishes and unsubscribes mods, after agreeing first.
#include "game/screens/screen_mods.h"

#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/service_messages.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"

namespace {

const int kRefreshKey = 116;
const char kUIFolder[] = "editor/ui";

const char kNotEnabledTitle[] = "Mods not enabled";
const char kNotEnabledText[] =
    "The mod library is not available: subscribed mods need the program parameter 'ugc_folder' to name a "
    "\"docs://\" folder. Local mods in the mods folder still work.";
const char kAgreementTitle[] = "About Mods";
const char kAgreementButtons[] = "I Agree,I Don't Agree";
const char kAgreementText[] =
    "Using mods can break things and affect stability of the game. We can't guarantee the quality of published "
    "materials.\n\nYou are using mods at your own risk.";

dr_ugc_api_t* Ugc() { return dr ? dr->ugc : nullptr; }

bool UgcEnabled() {
    dr_ugc_api_t* ugc = Ugc();
    return ugc && ugc->DR_UGC_IsEnabled && ugc->DR_UGC_IsEnabled();
}

void UgcRefreshItems() {
    dr_ugc_api_t* ugc = Ugc();
    if (ugc && ugc->DR_UGC_RefreshItems) ugc->DR_UGC_RefreshItems();
}

// Without a service (or one that is switched off) there is nothing to wait for.
bool UgcItemListReady() {
    dr_ugc_api_t* ugc = Ugc();
    if (!UgcEnabled() || !ugc->DR_UGC_IsItemListReady) return true;
    return ugc->DR_UGC_IsItemListReady();
}

String RowName(int32_t row, const char* part) {
    return part ? String::Format("Mod_%d_%s", row, part) : String::Format("Mod_%d", row);
}

void SetText(UIComp* comp, const char* text) { ScreenManager::Instance().SetCompText(comp, "%s", text ? text : ""); }

void SetRowColor(UIComp* row, float shade) {
    row->color[0] = row->color[1] = row->color[2] = shade;
    row->color[3] = 1.0f;
}

// A new component of the screen copying a row-0 template, kept out of the saved UI and away from
// the designer's selection and the focus.
UIComp* NewRowPart(Screen* screen, const char* name, UIComp* model, UIComp* parent) {
    ScreenManager& screens = ScreenManager::Instance();
    UIComp* comp = screens.CreateComponent(model->type, 0.0f, 0.0f, screen);
    if (!comp) return nullptr;
    if (screens.designer_selected == comp) screens.designer_selected = nullptr;
    screens.SetKeyboardFocusComp(nullptr);
    comp->name = name;
    comp->UpdateNameHash();
    screens.ChangeComponentInheritTemplate(comp, model);
    comp->save_to_ui_xml = false;
    comp->SetParent(parent);
    comp->SetAlign(model->align);
    return comp;
}

// The part of a row at the template's place, with the template's text alignment for a textbox.
void PlaceLikeModel(UIComp* comp, UIComp* model) {
    comp->position_x = model->position_x;
    comp->position_y = model->position_y;
    if (comp->type == UICOMP_TEXTBOX && model->type == UICOMP_TEXTBOX) {
        static_cast<UICompTextbox*>(comp)->SetTextAlign(static_cast<UICompTextbox*>(model)->text_align);
    }
    comp->MarkForRelayout();
}

// The tags up to the first comma, "-" without tags.
String FirstTag(const String& tags) {
    if (tags.IsEmpty()) return String("-");
    const char* comma = strchr(tags.c_str(), ',');
    return comma ? tags.Substring(0, static_cast<int>(comma - tags.c_str())) : tags;
}

// The row number of "Mod_<n>..." and the part after it ("Mod_3_enabled": 3, "enabled"); -1 when
// the number is missing or not decimal.
int32_t ParseRowName(const char* name, String* part) {
    const char* number = name + 4;
    const char* end = strchr(number, '_');
    const size_t length = end ? static_cast<size_t>(end - number) : strlen(number);
    if (length == 0 || length > 63) return -1;
    int32_t row = 0;
    for (size_t i = 0; i < length; i++) {
        if (number[i] < '0' || number[i] > '9') return -1;
        if (row > 1000000) return -1;
        row = row * 10 + (number[i] - '0');
    }
    if (end) {
        const char* after = end + 1;
        const char* next = strchr(after, '_');
        *part = next ? String(after).Substring(0, static_cast<int>(next - after)) : String(after);
    }
    return row;
}

// The first registered delegate (the game's) made the active one.
void ActivateFirstDelegate() {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    CobaltfernDelegate* first = framework.GetFirstDelegate();
    if (first) framework.SetActiveDelegate(first->GetName());
}

}  // namespace

ModManager& GetScreenModManager() { return CobaltfernFramework::Instance().mods; }

bool IsLaunchStageInsideMod(const char* launch_stage) {
    if (!launch_stage || !launch_stage[0]) return false;
    if (launch_stage[0] == '/' || launch_stage[0] == '\\') return false;
    // A scheme ("docs://") or a drive ("C:") names a place outside the folder.
    if (strchr(launch_stage, ':')) return false;
    const char* part = launch_stage;
    while (*part) {
        const size_t length = strcspn(part, "/\\");
        if (length == 2 && part[0] == '.' && part[1] == '.') return false;
        part += length;
        if (*part) part++;
    }
    return true;
}

void OpenModStageEditor() {
    // Outside development the editor is disabled: clearing the current stage for it would only
    // lose that stage.
    Screen* editor = Screen::FindScreen("StageEditor");
    if (!editor || editor->disabled) {
        SERVICE_DEBUG("%s", "Mods: the stage editor is not available.");
        return;
    }
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    if (framework.main_stage) framework.main_stage->Initialize(20, 16, false, 2);
    ScreenManager& screens = ScreenManager::Instance();
    screens.SendScreenMessageByName("StageEditor", "PushUndo", "");
    screens.SendScreenMessageByName("StageEditor", "CenterStage", "");
    framework.OpenStageEditor(1);
}

ScreenMods::ScreenMods() { SetName(kName); }

bool ScreenMods::OnLoad() {
    if (!LoadUI(kUIFolder)) return false;
    if (UICompImage* preview = GetComp<UICompImage>("ModPreview")) preview->SetBitmap(&preview->bitmap, "!NONE");
    agreement_request = true;
    agreement_given = false;
    agreement_shown = false;
    return true;
}

void ScreenMods::OnEnter() {
    CreateRows();
    ModManager& mods = GetScreenModManager();
    if (!mods.IsInitialized()) mods.Initialize();
    mods.ApplyMods();
    selected_index = 0;
    // While the screen is open no mod is mounted.
    mods.UnmountAll();
    list_ready = false;
    notice_dismissed = false;
    UgcRefreshItems();
    if (!UgcEnabled()) {
        // The local mods are still listed and can be enabled, so the agreement follows once
        // the notice is dismissed: nothing of a mod comes in without it.
        ScreenEditorPopup::Show(kNotEnabledTitle, kNotEnabledText, nullptr, this, kNoticeReply, nullptr, nullptr);
        return;
    }
    AskAgreementWhenRequested();
}

void ScreenMods::AskAgreementWhenRequested() {
    if (!agreement_request) return;
    agreement_request = false;
    AskAgreement();
}

void ScreenMods::AskAgreement() {
    agreement_shown = true;
    ScreenEditorPopup::Show(kAgreementTitle, kAgreementText, kAgreementButtons, this, kAgreementReply, nullptr, nullptr);
}

bool ScreenMods::HasConsent() {
    if (agreement_given) return true;
    if (!agreement_shown) AskAgreement();
    return false;
}

void ScreenMods::OnLeave() { GetScreenModManager().SaveActiveMods(); }

void ScreenMods::OnUpdate(float dt) {
    (void)dt;
    ModManager& mods = GetScreenModManager();
    if (!list_ready) {
        if (UgcItemListReady()) {
            list_ready = true;
            RebuildList();
        } else {
            ShowRows(0);
        }
    }
    ScreenManager& screens = ScreenManager::Instance();
    if (notice_dismissed && !screens.IsNamedScreenInStack("EditorPopup")) {
        notice_dismissed = false;
        AskAgreementWhenRequested();
    }
    screens.SetCompVisible(GetComp("panel_right"), mods.GetModCount() > 0);
    screens.SetCompText(GetComp("ApplyMods"), "%s", mods.HaveEnabledModsChanged() ? "Apply Mods*" : "Apply Mods");
}

int32_t ScreenMods::ShownRowCount() const {
    const int32_t count = GetScreenModManager().GetModCount();
    return count < kRowCount ? count : kRowCount;
}

// Rows below shown visible, the others hidden, up to the first missing row.
void ScreenMods::ShowRows(int32_t shown) {
    for (int32_t i = 0; i < kRowCount; i++) {
        UIComp* row = GetComp(RowName(i, nullptr).c_str());
        if (!row) break;
        row->SetVisible(i < shown);
    }
}

void ScreenMods::CreateRows() {
    if (GetComp("Mod_1")) return;
    UIComp* row_model = GetComp("Mod_0");
    UIComp* box_model = GetComp("Mod_0_enabled");
    UIComp* title_model = GetComp("Mod_0_title");
    UIComp* tags_model = GetComp("Mod_0_tags");
    if (!row_model || !box_model || !title_model || !tags_model) return;
    for (int32_t i = 1; i < kRowCount; i++) {
        UIComp* row = NewRowPart(this, RowName(i, nullptr).c_str(), row_model, row_model->parent);
        if (!row) return;
        UIComp* const models[3] = {box_model, title_model, tags_model};
        const char* const parts[3] = {"enabled", "title", "tags"};
        for (int p = 0; p < 3; p++) {
            UIComp* part = NewRowPart(this, RowName(i, parts[p]).c_str(), models[p], row);
            if (part) PlaceLikeModel(part, models[p]);
        }
    }
}

void ScreenMods::RebuildList() {
    ModManager& mods = GetScreenModManager();
    mods.RefreshModList();
    const int32_t shown = ShownRowCount();
    ShowRows(shown);
    for (int32_t i = 0; i < shown; i++) {
        const ModInfo* mod = mods.GetMod(i);
        if (!mod) continue;
        SetText(GetComp(RowName(i, "title").c_str()), mod->title.c_str());
        SetText(GetComp(RowName(i, "tags").c_str()), FirstTag(mod->tags).c_str());
    }
    SelectMod(selected_index);
    UpdateEnabledBoxes();
}

void ScreenMods::UpdateEnabledBoxes() {
    ModManager& mods = GetScreenModManager();
    for (int32_t i = 0; i < kRowCount; i++) {
        UIComp* box = GetComp(RowName(i, "enabled").c_str());
        const ModInfo* mod = mods.GetMod(i);
        if (!box || !mod) continue;
        ScreenManager::Instance().SetCheckboxValue(box, mods.IsModEnabled(mod->id.c_str()));
    }
}

void ScreenMods::SelectMod(int32_t index) {
    const int32_t shown = ShownRowCount();
    for (int32_t i = 0; i < kRowCount; i++) {
        UIComp* row = GetComp(RowName(i, nullptr).c_str());
        if (!row) break;
        row->SetVisible(i < shown);
        SetRowColor(row, 0.8f);
    }
    if (index < 0 || index >= shown) return;
    const ModInfo* mod = GetScreenModManager().GetMod(index);
    ScreenManager& screens = ScreenManager::Instance();
    if (!mod || (!mod->is_local && !mod->item)) {
        screens.SetCompVisible(GetComp("panel_right"), false);
        return;
    }
    selection = *mod;
    selected_index = index;
    screens.SetCompVisible(GetComp("panel_right"), true);
    if (UIComp* row = GetComp(RowName(index, nullptr).c_str())) SetRowColor(row, 0.5f);
    ShowDetails(selection);
}

void ScreenMods::ShowDetails(const ModInfo& mod) {
    ScreenManager& screens = ScreenManager::Instance();
    SetText(GetComp("ModTitle"), mod.title.c_str());
    screens.SetCompText(GetComp("ModAuthor"), "By %s", mod.author.c_str());
    SetText(GetComp("ModFolder"), mod.content_folder.c_str());
    screens.SetCompText(GetComp("ModVersion"), "Version %s",
                        mod.mod_version.IsEmpty() ? "NOT SET" : mod.mod_version.c_str());
    String description = mod.description;
    if (!mod.tags.IsEmpty()) {
        String tags = mod.tags;
        tags.Replace(",", " ");
        description.AppendFormat("\n\n|#88888888|Tags:\n%s", tags.c_str());
    }
    SetText(GetComp("ModDesc"), description.c_str());
    // A launch stage that would lead out of the mod's folder is never offered.
    screens.SetCompVisible(GetComp("Play"), IsLaunchStageInsideMod(mod.launch_stage.c_str()));
    screens.SetCompVisible(GetComp("PublishMod"), mod.is_local);
    screens.SetCompVisible(GetComp("Unsubscribe"), !mod.is_local);
    if (UICompImage* preview = GetComp<UICompImage>("ModPreview")) {
        const String picture = mod.content_folder.Length() < 2
                                   ? String("!NONE")
                                   : String::Format("%s/preview.jpg", mod.content_folder.c_str());
        preview->SetBitmap(&preview->bitmap, picture.c_str());
    }
}

bool ScreenMods::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* name = comp->name.c_str();
    ScreenManager& screens = ScreenManager::Instance();
    ModManager& mods = GetScreenModManager();
    if (strcmp(name, "DeactivateAll") == 0) {
        for (int32_t i = 0; i < mods.GetModCount(); i++) mods.SetModEnabled(mods.GetMod(i)->id.c_str(), false);
        UpdateEnabledBoxes();
    } else if (strncmp(name, "Mod_", 4) == 0) {
        OnRowClick(comp, name);
    } else if (strcmp(name, "PublishMod") == 0) {
        screens.SendScreenMessageByName("PublishMod", "ModFolder", selection.source_folder.c_str());
        screens.PushScreenByName("PublishMod", 0);
    } else if (strcmp(name, "CreateMod") == 0 || strcmp(name, "ModdingTools") == 0) {
        screens.PushScreenByName(name, 0);
    } else if (strcmp(name, "StageEditor") == 0) {
        OpenModStageEditor();
    } else if (strcmp(name, "BrowseMods") == 0) {
        if (Ugc() && Ugc()->DR_UGC_BrowseItems) Ugc()->DR_UGC_BrowseItems();
    } else if (strcmp(name, "RefreshList") == 0) {
        RefreshList();
    } else if (strcmp(name, "Unsubscribe") == 0) {
        Unsubscribe();
    } else if (strcmp(name, "Delete") == 0) {
        Delete();
    } else if (strcmp(name, "Play") == 0) {
        Play();
    } else if (strcmp(name, "Back") == 0) {
        Close();
    } else if (strcmp(name, "ApplyMods") == 0) {
        ApplyMods();
    } else {
        return false;
    }
    return true;
}

void ScreenMods::OnRowClick(UIComp* comp, const char* name) {
    String part;
    const int32_t row = ParseRowName(name, &part);
    if (row < 0) return;
    SelectMod(row);
    if (strcmp(part.c_str(), "enabled") != 0 || comp->type != UICOMP_CHECKBOX) return;
    ModManager& mods = GetScreenModManager();
    const ModInfo* mod = row < ShownRowCount() ? mods.GetMod(row) : nullptr;
    if (!mod) return;
    if (!HasConsent()) {
        // The box the click flipped shows the stored state again.
        ScreenManager::Instance().SetCheckboxValue(comp, mods.IsModEnabled(mod->id.c_str()));
        return;
    }
    mods.SetModEnabled(mod->id.c_str(), static_cast<UICompCheckbox*>(comp)->state != 0);
}

void ScreenMods::RefreshList() {
    GetScreenModManager().UnmountAll();
    list_ready = false;
    UgcRefreshItems();
}

void ScreenMods::Unsubscribe() {
    // Only a subscribed mod has an item to unsubscribe; a local mod's id is its folder.
    if (selection.id.IsEmpty() || selection.is_local) return;
    const String id = selection.id;
    GetScreenModManager().UnsubscribeMod(id.c_str());
    RebuildList();
    SelectMod(selected_index > 0 ? selected_index - 1 : 0);
}

void ScreenMods::Delete() {
    if (selection.id.IsEmpty() || !selection.is_local) return;
    RebuildList();
    SelectMod(selected_index > 0 ? selected_index - 1 : 0);
}

void ScreenMods::Play() {
    if (selection.launch_stage.IsEmpty()) return;
    if (!IsLaunchStageInsideMod(selection.launch_stage.c_str())) {
        SERVICE_LOG(1, "Mods: the launch stage '%s' is not inside the mod's folder.", selection.launch_stage.c_str());
        return;
    }
    if (!HasConsent()) return;
    ActivateFirstDelegate();
    ModManager& mods = GetScreenModManager();
    mods.SetModEnabled(selection.id.c_str(), true);
    mods.ApplyMods();
    mods.SaveActiveMods();
    if (mods.HaveEnabledModsChanged()) {
        StartApplying("Play");
    } else {
        OnScreenMessage("Reloaded", "Play");
    }
}

void ScreenMods::ApplyMods() {
    if (!HasConsent()) return;
    ModManager& mods = GetScreenModManager();
    mods.ApplyMods();
    if (mods.HaveEnabledModsChanged()) {
        StartApplying("Leave");
    } else {
        Close();
    }
}

void ScreenMods::StartApplying(const char* return_message) {
    ScreenManager& screens = ScreenManager::Instance();
    screens.PushScreenByName("ApplyingMods", 0);
    screens.SendScreenMessageByName("ApplyingMods", "ReturnMessage", return_message);
}

void ScreenMods::OnScreenMessage(const char* key, const char* value) {
    if (!key) return;
    if (strcmp(key, kNoticeReply) == 0) {
        // The reply comes while the notice leaves: the same popup asks next in OnUpdate.
        notice_dismissed = true;
    } else if (strcmp(key, kAgreementReply) == 0) {
        agreement_shown = false;
        if (value && strcmp(value, kAgree) == 0) {
            agreement_given = true;
            return;
        }
        agreement_given = false;
        agreement_request = true;
        Close();
    } else if (strcmp(key, "Reloaded") == 0 && value) {
        if (strcmp(value, "Play") == 0) StartSelectedStage();
        if (strcmp(value, "Leave") == 0) Close();
    }
}

void ScreenMods::StartSelectedStage() {
    if (!agreement_given || !IsLaunchStageInsideMod(selection.launch_stage.c_str())) return;
    const String path = String::Format("%s/%s", selection.content_folder.c_str(), selection.launch_stage.c_str());
    ScreenManager& screens = ScreenManager::Instance();
    screens.SendScreenMessageByName("LoadingStage", "Stage", path.c_str());
    screens.TransitionToScreen("LoadingStage");
}

bool ScreenMods::OnEvent(const dr_event_t* event) {
    if (event && event->type == DR_EVENT_KEY_DOWN && event->key.key == kRefreshKey) RefreshList();
    return true;
}

void ScreenMods::Close() { ScreenManager::Instance().PopScreen(this, true); }
