// The publishing screen "PublishMod": a local mod's description, its validation and the chosen
// visibility; it finds out whether the mod was published before, then hands it to the upload.
#include "game/screens/screen_publish_mod.h"

#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_exports.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_image.h"
#include "game/screens/screen_modding_tools.h"

namespace {

const char kValidationTitle[] = "Mod validation Result";

// The drop-down's lines in order, with the visibility code each stands for.
struct VisibilityLine {
    const char* id;
    const char* text;
    int32_t code;
};
const VisibilityLine kVisibilityLines[] = {{"PUBLIC", "Public", 0}, {"FRIENDS_ONLY", "Friends Only", 1},
                                           {"PRIVATE", "Private", 2}};

bool Equal(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

dr_ugc_api_t* UserContent() { return dr ? dr->ugc : nullptr; }

}  // namespace

void ShowModPublishPopup(Array<ModPublishPopup>* shown, const char* title, const char* text) {
    ModPublishPopup popup;
    popup.title = title;
    popup.text = text;
    if (shown) shown->Add(popup);
    if (DRI_DataExports.ShowEditorPopup) {
        DRI_DataExports.ShowEditorPopup(title, text);
    } else {
        SERVICE_POPUP(1, "%s: %s", title, text);
    }
}

bool IsInsideModsFolder(const char* path) {
    if (!path || strstr(path, "..")) return false;
    const String folder = CobaltfernFramework::Instance().mods.GetModsFolder();
    const size_t length = static_cast<size_t>(folder.Length());
    if (length == 0 || strncmp(path, folder.c_str(), length) != 0) return false;
    return path[length] == '\0' || path[length] == '/';
}

ScreenPublishMod::ScreenPublishMod() { SetName(kName); }

bool ScreenPublishMod::OnLoad() {
    LoadUI("editor/ui");
    if (UICompDropDownList* visibility = GetComp<UICompDropDownList>("Visibility")) {
        visibility->RemoveAllLines();
        for (const VisibilityLine& line : kVisibilityLines) visibility->AddLine(line.id, line.text);
        // The list shows the record's own visibility (private for a fresh record) until the player
        // chooses, so nothing is made public unless chosen.
        const int count = static_cast<int>(sizeof kVisibilityLines / sizeof kVisibilityLines[0]);
        for (int i = 0; i < count && i < visibility->GetLineCount(); i++) {
            if (kVisibilityLines[i].code == mod.visibility) visibility->SetSelectedIndex(i);
        }
    }
    return true;
}

void ScreenPublishMod::OnUpdate(float dt) { (void)dt; }

void ScreenPublishMod::OnEnter() { FindEarlierPublication(); }

void ScreenPublishMod::FindEarlierPublication() {
    // The service lists the player's subscriptions; an id found here makes the upload an update
    // of that item, which the service carries out only for an item this player published.
    dr_ugc_api_t* ugc = UserContent();
    const int count = ugc && ugc->DR_UGC_GetItemCount ? ugc->DR_UGC_GetItemCount() : 0;
    String found_id;
    if (count > 0 && !mod.title.IsEmpty() && ugc->DR_UGC_GetItem) {
        for (int i = 0; i < count; i++) {
            const dr_ugc_item_t* item = ugc->DR_UGC_GetItem(i);
            if (!item || !Equal(item->title, mod.title.c_str())) continue;
            if (item->id) found_id = item->id;
            break;
        }
    }
    mod.id = found_id;
    if (UIComp* publish = GetComp("Publish")) {
        ScreenManager::Instance().SetCompText(publish, "%s", found_id.IsEmpty() ? "Publish" : "Update Item");
    }
    Refresh();
}

void ScreenPublishMod::OnLeave() {}

void ScreenPublishMod::Refresh() {
    ScreenManager& screens = ScreenManager::Instance();
    const bool has_id = !mod.id.IsEmpty();
    screens.SetCompText(GetComp("ModId"), "%s%s", has_id ? mod.id.c_str() : "",
                        has_id ? " (Update existing item)" : "(No id yet, publish as new item)");
    screens.SetCompText(GetComp("ModFolder"), "%s", mod.source_folder.c_str());
    screens.SetCompText(GetComp("ModTitle"), "%s", mod.title.c_str());
    screens.SetCompText(GetComp("ModAuthor"), "%s", mod.author.c_str());
    screens.SetCompText(GetComp("ModDesc"), "%s", mod.description.c_str());
    screens.SetCompEnabled(GetComp("Publish"), mod.source_folder.Length() > 4);
    if (UICompImage* preview = GetComp<UICompImage>("ModPreview")) {
        const int length = mod.source_folder.Length();
        const bool slash = length > 0 && mod.source_folder.c_str()[length - 1] == '/';
        // Without a folder there is no preview (a bare "/preview.jpg" would be looked up elsewhere).
        const String name = length == 0 ? String("!NONE")
                                        : String::Format("%s%spreview.jpg", mod.source_folder.c_str(), slash ? "" : "/");
        preview->SetBitmap(&preview->bitmap, name.c_str());
        preview->UpdateLayout();
    }
}

bool ScreenPublishMod::OnClick(UIComp* comp) {
    if (!comp || comp->name.IsEmpty()) return false;
    const char* name = comp->name.c_str();
    if (Equal(name, "Publish")) {
        Publish();
    } else if (Equal(name, "Refresh")) {
        const String folder = mod.source_folder;
        ReadMod(folder.c_str());
        Refresh();
    } else if (Equal(name, "OpenModFolder")) {
        // Only a folder of the mods folder is handed to the system.
        if (IsInsideModsFolder(mod.source_folder.c_str())) ScreenModdingTools::OpenModFolder(mod.source_folder.c_str());
    } else if (Equal(name, "Validate")) {
        ShowValidation();
    } else if (Equal(name, "Back")) {
        Close();
    } else {
        return false;
    }
    return true;
}

bool ScreenPublishMod::OnEvent(const dr_event_t* event) {
    (void)event;
    return true;
}

void ScreenPublishMod::OnScreenMessage(const char* key, const char* value) {
    if (!Equal(key, "ModFolder")) return;
    ReadMod(value);
    Refresh();
}

void ScreenPublishMod::ReadMod(const char* folder) {
    // The read resets the record first, so the folder is kept apart from it.
    const String kept(folder);
    if (!folder || !mod.LoadFromFolder(kept.c_str())) return;
    // A local mod's content is its own folder: the upload copies what is there.
    if (mod.content_folder.IsEmpty()) {
        const int length = mod.source_folder.Length();
        const bool slash = length > 0 && mod.source_folder.c_str()[length - 1] == '/';
        mod.content_folder = slash ? mod.source_folder.Substring(0, length - 1) : mod.source_folder;
    }
}

void ScreenPublishMod::ShowValidation() {
    const String messages = mod.Validate();
    ShowModPublishPopup(&popups_shown, kValidationTitle, messages.IsEmpty() ? "OK" : messages.c_str());
}

void ScreenPublishMod::Publish() {
    SERVICE_DEBUG("Publishing mod '%s'...", mod.title.c_str());
    if (!mod.IsValid()) {
        ShowValidation();
        return;
    }
    if (UICompDropDownList* visibility = GetComp<UICompDropDownList>("Visibility")) {
        const UICompDropDownList::Line* line = visibility->GetSelectedLine();
        for (const VisibilityLine& known : kVisibilityLines) {
            if (line && Equal(line->id.c_str(), known.id)) mod.visibility = known.code;
        }
    }
    ScreenManager& screens = ScreenManager::Instance();
    mod.subscribe_after_upload = screens.GetCheckboxValue(GetComp("SubscribeAfterUpload"), false);
    Screen* publishing = Screen::FindScreen(kPublishingScreen);
    if (!publishing) return;
    screens.SendScreenPointer(publishing, kModInfoPointer, &mod);
    screens.PushScreen(publishing);
}

void ScreenPublishMod::Close() { ScreenManager::Instance().PopScreen(this, true); }
