// A UI set: the components of one UI file in drawing order, with the file's event script
// running in the set's own script VM and its 18 hooks. Loads and writes the UI file format.
#include "framework/ui/ui_set.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/core/name_hash.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "framework/services/script_service.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_screen_view.h"

namespace {

const char* const kHookNames[UISET_HOOK_COUNT] = {
    "OnMouseDown", "OnMouseUp", "OnKeyDown", "OnKeyUp", "OnCursorEnter", "OnDrawComp",
    "OnEnter", "OnLeave", "OnUpdate", "OnDraw", "OnClick", "OnCustomEvent",
    "OnUpdateLocalizations", "OnBackAction", "OnLoad", "OnScreenMessage", "OnLongPress",
    "OnDoubleClick"};

const char* SafeText(const char* text) { return text ? text : ""; }

bool FileExists(const char* path) {
    return path && *path && dr && dr->fs && dr->fs->DR_FileSystem_FileExists &&
           dr->fs->DR_FileSystem_FileExists(path);
}

bool SameName(const UIComp* comp, int32_t hash, const char* wanted) {
    return comp->name_hash == hash && strcmp(comp->name.c_str(), wanted) == 0;
}

// The values of a UI-file node that the loader itself reads, each the first with its key, as
// DMNode::GetValue finds them, gathered in one walk through the node's values.
struct NodeHeader {
    const char* name = nullptr;
    const char* type = nullptr;
    const char* inherit = nullptr;
    const char* parent = nullptr;
};

// strcmp(a, b) == 0 for short keys, without a call.
bool SameKey(const char* a, const char* b) {
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

void ReadNodeHeader(const DMNode* node, NodeHeader* header) {
    static const uint32_t kNameHash = DRI_HashName("name");
    static const uint32_t kTypeHash = DRI_HashName("type");
    static const uint32_t kInheritHash = DRI_HashName("inherit");
    static const uint32_t kParentHash = DRI_HashName("parent");
    bool has_name = false, has_type = false, has_inherit = false, has_parent = false;
    for (const DMValue& value : node->values) {
        if (!value.key) continue;
        const uint32_t hash = value.key_hash;
        if (hash == kNameHash && !has_name && SameKey(value.key, "name")) {
            header->name = value.value;
            has_name = true;
        } else if (hash == kTypeHash && !has_type && SameKey(value.key, "type")) {
            header->type = value.value;
            has_type = true;
        } else if (hash == kInheritHash && !has_inherit && SameKey(value.key, "inherit")) {
            header->inherit = value.value;
            has_inherit = true;
        } else if (hash == kParentHash && !has_parent && SameKey(value.key, "parent")) {
            header->parent = value.value;
            has_parent = true;
        }
    }
}

// The first component of each name hash among a set's components, in an open-addressed table
// (a power of two of slots, at least twice the count), so a parent lookup during a load is not
// a walk through the whole set.
class FirstWithHash {
public:
    explicit FirstWithHash(const Array<UIComp*>& list) {
        size_t size = 16;
        while (size < 2 * static_cast<size_t>(list.Count())) size *= 2;
        slots_.assign(size, nullptr);
        mask_ = size - 1;
        for (int i = 0; i < list.Count(); i++) {
            UIComp* comp = list[i];
            size_t slot = Spread(comp->name_hash) & mask_;
            while (slots_[slot] && slots_[slot]->name_hash != comp->name_hash) slot = (slot + 1) & mask_;
            if (!slots_[slot]) slots_[slot] = comp;
        }
    }

    UIComp* Find(int32_t hash) const {
        for (size_t slot = Spread(hash) & mask_; slots_[slot]; slot = (slot + 1) & mask_) {
            if (slots_[slot]->name_hash == hash) return slots_[slot];
        }
        return nullptr;
    }

private:
    static size_t Spread(int32_t hash) {
        const uint32_t h = static_cast<uint32_t>(hash) * 2654435769u;
        return static_cast<size_t>(h ^ (h >> 15));
    }

    std::vector<UIComp*> slots_;
    size_t mask_ = 0;
};

int IndexOfComponent(const Array<UIComp*>& list, const UIComp* comp) {
    for (int i = 0; i < list.Count(); i++) {
        if (list[i] == comp) return i;
    }
    return -1;
}


// ---- The designer's save: the file as it was, with the designer's changes ----

// One component node of a UI file's text: its attribute names and value texts as written
// (still escaped), in order, and the key it is found by in another text of the same set.
struct FileNode {
    std::string key;
    std::vector<std::pair<std::string, std::string>> attributes;

    const std::string* Find(const std::string& attribute) const {
        for (const auto& entry : attributes) {
            if (entry.first == attribute) return &entry.second;
        }
        return nullptr;
    }
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The component nodes of a UI file's text (the COMPONENTS array). A node is keyed by its name,
// or by its place among the nodes when it has none. A backslash escapes the next character,
// as the file reader takes it.
std::vector<FileNode> ReadFileNodes(const char* text) {
    std::vector<FileNode> nodes;
    if (!text) return nodes;
    const char* at = strstr(text, "\"COMPONENTS\"");
    if (!at) return nodes;
    while (*at) {
        if (strncmp(at, "<!--", 4) == 0) {
            const char* end = strstr(at + 4, "-->");
            if (!end) break;
            at = end + 3;
            continue;
        }
        if (strncmp(at, "</array", 7) == 0) break;
        if (strncmp(at, "<node", 5) != 0 || !IsSpace(at[5])) {
            at++;
            continue;
        }
        at += 5;
        FileNode node;
        while (*at) {
            while (IsSpace(*at)) at++;
            if (*at == '/' || *at == '>' || *at == 0) break;
            const char* name_start = at;
            while (*at && *at != '=' && !IsSpace(*at) && *at != '/' && *at != '>') at++;
            std::string name(name_start, static_cast<size_t>(at - name_start));
            while (IsSpace(*at)) at++;
            if (*at != '=') continue;
            at++;
            while (IsSpace(*at)) at++;
            const char quote = *at;
            if (quote != '"' && quote != '\'') break;
            const char* value_start = ++at;
            while (*at && *at != quote) at += (*at == '\\' && at[1]) ? 2 : 1;
            node.attributes.emplace_back(name, std::string(value_start, static_cast<size_t>(at - value_start)));
            if (*at) at++;
        }
        const std::string* name = node.Find("name");
        node.key = (name && !name->empty()) ? *name : "#" + std::to_string(nodes.size());
        nodes.push_back(std::move(node));
        const char* end = strchr(at, '>');
        at = end ? end + 1 : at + strlen(at);
    }
    return nodes;
}

const FileNode* FindNode(const std::vector<FileNode>& nodes, const std::string& key) {
    for (const FileNode& node : nodes) {
        if (node.key == key) return &node;
    }
    return nullptr;
}

bool SameValue(const std::string* a, const std::string* b) { return a ? (b && *a == *b) : !b; }

// The text of the file at path, empty when it cannot be read.
std::string ReadWholeFile(const char* path) {
    std::string text;
    dr_file_t* file = (path && dr && dr->fs && dr->fs->DR_FileSystem_OpenFile) ? dr->fs->DR_FileSystem_OpenFile(path, "r")
                                                                              : nullptr;
    if (!file) return text;
    char chunk[4096];
    for (;;) {
        const size_t read = dr->fs->DR_FileSystem_ReadFile(chunk, sizeof(chunk), file);
        if (read == 0 || read > sizeof(chunk)) break;
        text.append(chunk, read);
    }
    dr->fs->DR_FileSystem_CloseFile(file);
    return text;
}

// The text the designer's save writes: every component the set's file keeps, and of one that
// the file had and editing started with, the file's own attributes as they were (order and
// text), except those the designer changed since editing started, which take their new value.
// So the values the screen computes while it runs (sizes, scales, an aligner's placements)
// stay out of the file; a component the designer added is written whole.
std::string MergeDesignerChanges(const char* present, const char* edit_base, const char* original) {
    const std::vector<FileNode> now = ReadFileNodes(present);
    const std::vector<FileNode> base = ReadFileNodes(edit_base);
    const std::vector<FileNode> file = ReadFileNodes(original);
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"COMPONENTS\">\n";
    for (const FileNode& node : now) {
        const FileNode* started = FindNode(base, node.key);
        const FileNode* kept = FindNode(file, node.key);
        std::vector<std::pair<std::string, std::string>> attributes;
        if (!started || !kept) {
            attributes = node.attributes;
        } else {
            for (const auto& entry : kept->attributes) {
                const std::string* value = node.Find(entry.first);
                if (SameValue(value, started->Find(entry.first))) {
                    attributes.push_back(entry);
                } else if (value) {
                    attributes.emplace_back(entry.first, *value);
                }
            }
            for (const auto& entry : node.attributes) {
                if (kept->Find(entry.first)) continue;
                if (!SameValue(&entry.second, started->Find(entry.first))) attributes.push_back(entry);
            }
        }
        text += "\t\t<node\n";
        for (const auto& entry : attributes) text += "\t\t " + entry.first + "=\"" + entry.second + "\"\n";
        text += "\t\t/>\n\n";
    }
    text += "\t</array>\n</root>\n";
    return text;
}

}  // namespace

UISet::UISet(const char* set_name)
    : name(SafeText(set_name)),
      screen(nullptr),
      resources_loaded(false),
      memory_estimate(0),
      vm(nullptr),
      script_run(false),
      hook_flags{},
      vm_owed(true) {}

UISet::~UISet() {
    RemoveAllComponents();
    ReleaseScript();
}

const char* UISet::GetHookName(int32_t hook) {
    if (hook < 0 || hook >= UISET_HOOK_COUNT) return "";
    return kHookNames[hook];
}

UIComp* UISet::FindComponent(const char* component_name) const {
    if (!component_name) return nullptr;
    const int32_t hash = static_cast<int32_t>(DRI_HashName(component_name));
    for (int i = 0; i < components.Count(); i++) {
        if (SameName(components[i], hash, component_name)) return components[i];
    }
    return nullptr;
}

// Reports every earlier component that shares the name of the component at index.
static void ReportDuplicatesOf(const UISet* set, int index) {
    const UIComp* comp = set->components[index];
    for (int i = 0; i < set->components.Count(); i++) {
        if (i == index) continue;
        if (!SameName(set->components[i], comp->name_hash, comp->name.c_str())) continue;
        SERVICE_LOG(1, "Duplicate UIComp #%d id '%s' in '%s'", i < index ? i : index, comp->name.c_str(),
                    set->name.IsEmpty() ? "(NO NAME)" : set->name.c_str());
    }
}

void UISet::AddComponent(UIComp* comp) {
    if (!comp) return;
    comp->set_index = components.Count();
    components.Add(comp);
    // Only the new component can form new pairs, so only its pairs are checked.
    if (UIDeveloperMode()) ReportDuplicatesOf(this, components.Count() - 1);
}

void UISet::InsertComponent(UIComp* comp, int index) {
    if (!comp) return;
    if (index < 0) index = 0;
    if (index >= components.Count()) {
        AddComponent(comp);
        return;
    }
    const int old_count = components.Count();
    components.Add(nullptr);
    if (components.Count() != old_count + 1) return;  // no memory: the set stays as it was
    for (int i = components.Count() - 1; i > index; i--) components[i] = components[i - 1];
    components[index] = comp;
    for (int i = index; i < components.Count(); i++) components[i]->set_index = i;
    if (UIDeveloperMode()) ReportDuplicatesOf(this, index);
}

void UISet::RemoveComponent(UIComp* comp) {
    if (!comp) return;
    UIHost& manager = UIHost::Instance();
    // Children move to the removed component's parent; every component hears of the removal.
    for (int i = 0; i < components.Count(); i++) {
        UIComp* other = components[i];
        if (other != comp && other->parent == comp) manager.ChangeComponentParent(other, comp->parent);
        other->OnComponentRemoved(comp);
    }
    // A pointer slot may hold, hover or select the component; all slots are reset.
    manager.ResetPointers();
    if (manager.designer_selected == comp) manager.designer_selected = nullptr;
    if (manager.designer_isolated == comp) manager.designer_isolated = nullptr;

    const int index = IndexOfComponent(components, comp);
    if (index < 0) return;
    components.RemoveAt(index);
    for (int i = index; i < components.Count(); i++) components[i]->set_index = i;
    if (!manager.shutting_down && comp->screen) GetUIScreenView().OnCompRemoved(comp->screen, comp);
    // A component still attached would leave its parent's children list pointing at freed
    // memory, so it leaves its parent before it is deleted.
    if (comp->parent) comp->SetParent(nullptr);
    delete comp;
}

void UISet::RemoveAllComponents() {
    while (components.Count() > 0) {
        UIComp* last = components[components.Count() - 1];
        last->SetParent(nullptr);
        RemoveComponent(last);
    }
}

void UISet::RemoveTemporaryComponents(UIComp* under) {
    UIHost& manager = UIHost::Instance();
    manager.ResetPointers();
    for (int i = components.Count() - 1; i >= 0; i--) {
        if (i >= components.Count()) continue;
        UIComp* comp = components[i];
        if (comp->save_to_ui_xml) continue;
        if (under && !under->IsAncestorOf(comp)) continue;
        // Children that stay behind move to the removed component's parent, as RemoveComponent
        // does, instead of keeping a parent that is about to be deleted.
        while (comp->children.Count() > 0) {
            UIComp* child = comp->children[comp->children.Count() - 1];
            const int before = comp->children.Count();
            manager.ChangeComponentParent(child, comp->parent);
            if (comp->children.Count() == before) {
                // The change was refused; detach the child so the loop ends.
                child->SetParent(nullptr);
                if (comp->children.Count() == before) comp->children.RemoveAt(before - 1);
            }
        }
        comp->SetParent(nullptr);
        components.RemoveAt(i);
        if (screen) GetUIScreenView().ForgetComp(screen, comp);
        if (resources_loaded) comp->ChangeResourceState(UI_RESOURCES_RELEASE);
        manager.pending_deletion.Add(comp);
    }
}

void UISet::RefreshComponents() {
    for (int i = 0; i < components.Count(); i++) {
        UIComp* comp = components[i];
        comp->set_index = i;
        comp->UpdateScale();
        comp->UpdateLayout();
        comp->Update(0.0f);
        comp->UpdateTransform();
    }
    if (!UIDeveloperMode()) return;
    for (int i = 0; i < components.Count(); i++) {
        for (int j = i + 1; j < components.Count(); j++) {
            if (SameName(components[j], components[i]->name_hash, components[i]->name.c_str())) {
                SERVICE_LOG(1, "Duplicate UIComp #%d id '%s' in '%s'", i, components[i]->name.c_str(),
                            name.IsEmpty() ? "(NO NAME)" : name.c_str());
            }
        }
    }
}

void UISet::CheckDuplicateNames() const {
    for (int i = 0; i < components.Count(); i++) ReportDuplicatesOf(this, i);
}

bool UISet::MoveComponent(UIComp* comp, int step) {
    int index = IndexOfComponent(components, comp);
    if (index < 0) return false;
    if (step < 0) {
        while (index > 0) {
            UIComp* before = components[index - 1];
            if (before == comp->parent) {
                SERVICE_POPUP(0, "Component '%s' is '%s's parent. Can't move past that one.", before->name.c_str(),
                              comp->name.c_str());
                break;
            }
            components[index - 1] = comp;
            components[index] = before;
            index--;
            RefreshComponents();
            comp->SetParent(comp->parent);
            if (before->IsVisible()) break;
        }
    } else if (step > 0) {
        while (index < components.Count() - 1) {
            UIComp* after = components[index + 1];
            components[index + 1] = comp;
            components[index] = after;
            index++;
            RefreshComponents();
            comp->SetParent(comp->parent);
            if (after->IsVisible()) break;
        }
    }
    return true;
}

void UISet::MoveComponentToEnd(UIComp* comp) {
    const int index = IndexOfComponent(components, comp);
    if (index < 0) return;
    components.RemoveAt(index);
    components.Add(comp);
    for (int i = index; i < components.Count(); i++) components[i]->set_index = i;
    comp->SetParent(comp->parent);
}

bool UISet::Load(DMDatabase* database) {
    if (!database) return false;
    DMArray* array = database->FindArray("COMPONENTS");
    if (!array) return true;
    UIHost& manager = UIHost::Instance();
    const int first = components.Count();
    const int node_count = array->GetNodeCount();

    // Pass 1: every component exists before any is configured, so parents may come later.
    std::vector<NodeHeader> headers(static_cast<size_t>(node_count > 0 ? node_count : 0));
    for (int j = 0; j < node_count; j++) {
        const DMNode* node = array->GetNodeAt(j);
        NodeHeader& header = headers[static_cast<size_t>(j)];
        ReadNodeHeader(node, &header);
        const char* comp_name = SafeText(header.name);
        const char* type_text = header.type;
        UIComp* comp = manager.NewComponent(comp_name, UIComp::ParseTypeName(type_text));
        if (!comp) {
            SERVICE_POPUP(1, "Unable to create comp named '%s' with type '%s'. Aborting loading '%s'.", comp_name,
                          SafeText(type_text), name.c_str());
            return false;
        }
        comp->screen = screen;
        AddComponent(comp);
    }

    // Parents are found by name among all the set's components: the first component with each
    // name hash. A name that shares its hash with another component's is looked up by
    // FindComponent.
    const FirstWithHash first_with_hash(components);
    auto find_parent = [&](const char* parent_name) -> UIComp* {
        UIComp* found = first_with_hash.Find(static_cast<int32_t>(DRI_HashName(parent_name)));
        if (!found) return nullptr;
        if (strcmp(found->name.c_str(), parent_name) == 0) return found;
        return FindComponent(parent_name);
    };

    // Pass 2: template, parent, then every other attribute.
    for (int j = 0; j < node_count; j++) {
        const DMNode* node = array->GetNodeAt(j);
        const NodeHeader& header = headers[static_cast<size_t>(j)];
        UIComp* comp = components[first + j];
        const char* inherit = header.inherit;
        if (inherit) {
            UIComp* template_comp = manager.GetTemplate(inherit);
            if (!template_comp) {
                SERVICE_POPUP(1, "Unknown component template '%s' in '%s'.", inherit, database->GetFileName());
                template_comp = manager.GetDefaultTemplate(comp->type);
            }
            if (template_comp && template_comp != comp) {
                comp->CopyValues(template_comp);
                manager.ChangeComponentInheritTemplate(comp, template_comp);
            }
        }
        const char* parent_name = header.parent;
        if (parent_name) {
            UIComp* parent = find_parent(parent_name);
            if (parent && (parent == comp || comp->IsAncestorOf(parent))) {
                // A parent chain that returns to the component would never end.
                SERVICE_POPUP(1, "Component '%s' can't have '%s' as its parent in '%s'; it stays at the root.",
                              comp->name.c_str(), parent_name, name.c_str());
                parent = nullptr;
            }
            if (parent) comp->SetParent(parent);
        }
        comp->ReadProperties(node);
    }

    // Pass 3: finish each new component.
    for (int i = first; i < components.Count(); i++) {
        UIComp* comp = components[i];
        comp->OnRefreshed();
        comp->loaded_from_file = true;
        comp->UpdateLayout();
        comp->MarkForRelayout();
        comp->UpdateTransform();
    }
    return true;
}

bool UISet::LoadFile(const char* file_name) {
    if (!FileExists(file_name)) {
        SERVICE_POPUP(1, "UI file '%s' not found.", SafeText(file_name));
        return false;
    }
    DataManager& data = DataManager::GetProgramInstance();
    DMDatabase* database = data.GetDatabase(file_name);
    if (!database) return false;
    const bool loaded = Load(database);
    data.UnloadDatabase(database);
    return loaded;
}

bool UISet::LoadFromMemory(const char* xml_text) {
    if (!xml_text) return false;
    DMDatabase database;
    database.SetFileName(name.c_str());
    if (!database.LoadFromMemory(xml_text, strlen(xml_text))) return false;
    return Load(&database);
}

String UISet::WriteXml() const {
    // Many components share a template: each template text is made once for the file.
    const UITemplateTextScope template_texts;
    // The file is gathered in one growing text and copied into the String at the end.
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array id=\"COMPONENTS\">\n";
    String node;
    for (int i = 0; i < components.Count(); i++) {
        UIComp* comp = components[i];
        if (!comp->save_to_ui_xml) continue;
        if (comp->parent && !comp->parent->save_to_ui_xml) {
            SERVICE_POPUP(1,
                          "You can't have permanent components parented to temporary components while saving UI. UI "
                          "Will be broken.");
        }
        text += "\t\t<node\n";
        node = String();
        comp->WriteProperties(&node);
        text += node.c_str();
        text += "\t\t/>\n\n";
    }
    text += "\t</array>\n</root>\n";
    return String(text.c_str());
}

void UISet::SaveToFile(const char* path) const {
    SERVICE_DEBUG("Saving UI '%s'..", SafeText(path));
    // Saved from the designer after editing began on this set's screen, the file keeps what it
    // had apart from the designer's changes; read before the file is opened for writing.
    String text = WriteXml();
    const String* edit_base = screen ? UIHost::Instance().GetEditBase(screen) : nullptr;
    if (edit_base) {
        const std::string original = ReadWholeFile(path);
        if (!original.empty()) text = String(MergeDesignerChanges(text.c_str(), edit_base->c_str(), original.c_str()).c_str());
    }
    dr_file_t* file = (path && dr && dr->fs) ? dr->fs->DR_FileSystem_OpenFile(path, "w") : nullptr;
    if (!file) {
        // The project's content is read-only to the file system; in a development environment
        // the UI designer saves its files there all the same, replacing the file beside its
        // source, as the stage editor saves its stages.
        const int scheme = path ? DRI_GetPathScheme(path) : -1;
        const bool development = dr && dr->DR_ProductFeatureExists &&
                                 dr->DR_ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT");
        if ((scheme == DRI_SCHEME_RELATIVE || scheme == DRI_SCHEME_RES) && development) {
            if (DRI_ReplaceGeneratedResource(DRI_GetPathRest(path), text.c_str(), static_cast<size_t>(text.Length()))) {
                return;
            }
        }
        SERVICE_LOG(2, "Failed saving UI '%s'!", SafeText(path));
        return;
    }
    dr->fs->DR_FileSystem_WriteFile(text.c_str(), static_cast<size_t>(text.Length()), file);
    dr->fs->DR_FileSystem_CloseFile(file);
}

void UISet::Save() {
    if (screen) GetUIScreenView().OnBeforeSaveUI(screen);
    const String resolved = FindFileInSearchPaths(name.c_str());
    const int length = resolved.Length();
    if (length >= 4 && strcmp(resolved.c_str() + length - 4, ".xml") == 0) SaveToFile(resolved.c_str());
}

void UISet::LoadResources() {
    if (AcquireResources()) UIHost::Instance().resources_were_loaded = true;
}

bool UISet::AcquireResources() {
    if (resources_loaded) return false;
    bool acquired = false;
    for (int i = 0; i < components.Count(); i++) {
        UIComp* comp = components[i];
        if (!comp->features_available) continue;
        if (comp->cache_mode == UI_CACHE_LOAD_ON_ENTER_NEVER_RELEASE) {
            // Held from the first enter on: each component keeps at most one reference.
            if (comp->never_release_resources_held) continue;
            comp->never_release_resources_held = true;
        } else if (comp->cache_mode != UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE) {
            continue;
        }
        comp->ChangeResourceState(UI_RESOURCES_ACQUIRE);
        acquired = true;
    }
    for (int i = 0; i < components.Count(); i++) {
        components[i]->UpdateLayout();
        components[i]->MarkForRelayout();
    }
    resources_loaded = true;
    return acquired;
}

void UISet::ReleaseResources() {
    if (!resources_loaded) return;
    for (int i = 0; i < components.Count(); i++) {
        UIComp* comp = components[i];
        if (comp->cache_mode == UI_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE && comp->features_available) {
            comp->ChangeResourceState(UI_RESOURCES_RELEASE);
        }
    }
    resources_loaded = false;
    ReleaseScript();
}

void UISet::SetEventScript(const char* script_file) {
    if (!FileExists(script_file)) return;
    script_name = script_file;
    ScriptService& scripts = GetScriptService();
    if (!vm) EnsureVM();
    if (vm && !script_run) {
        scripts.ExecFile(vm, script_name.c_str());
        script_run = true;
    }
    for (int hook = 0; hook < UISET_HOOK_COUNT; hook++) {
        hook_flags[hook] = vm && scripts.HasFunction(vm, kHookNames[hook]);
    }
}

void UISet::ReleaseScript() {
    if (vm) GetScriptService().DestroyVM(vm);
    vm = nullptr;
    vm_owed = false;
    script_run = false;
}

HSQUIRRELVM UISet::GetVM() const {
    if (vm_owed) const_cast<UISet*>(this)->CreateOwedVM();
    return vm;
}

String UISet::GetDefaultEventScriptFilenameLua() const {
    if (name.IsEmpty()) {
        SERVICE_POPUP(1, "UISet::GetDefaultEventScriptFilenameLua error: name is null.");
        return String();
    }
    String script = name;
    script.Replace(".xml", ".nut");
    if (FileExists(script.c_str())) return script;
    return UIHost::Instance().default_event_script;
}

void UISet::UpdateLocalizations() {
    OnUpdateLocalizations();
    for (int i = 0; i < components.Count(); i++) components[i]->UpdateText();
}

void UISet::CreateOwedVM() {
    if (!vm_owed) return;
    vm_owed = false;
    ScriptService& scripts = GetScriptService();
    vm = scripts.CreateVM(name.c_str());
    if (vm) scripts.SetVMOwner(vm, this);
}

void UISet::EnsureVM() {
    if (vm) return;
    if (vm_owed) {
        CreateOwedVM();
        return;
    }
    ScriptService& scripts = GetScriptService();
    vm = scripts.CreateVM(name.c_str());
    if (!vm) return;
    scripts.SetVMOwner(vm, this);
    if (!script_name.IsEmpty()) {
        scripts.ExecFile(vm, script_name.c_str());
        script_run = true;
    }
}

bool UISet::BeginHook(int32_t hook, SQInteger* saved_top) {
    if (hook < 0 || hook >= UISET_HOOK_COUNT || !hook_flags[hook]) return false;
    EnsureVM();
    if (!vm) return false;
    const SQInteger top = GetScriptService().BeginCall(vm, kHookNames[hook]);
    // The root table, the closure and the root table as "this": anything less means the
    // script no longer defines the hook.
    if (sq_gettop(vm) != top + 3) {
        sq_settop(vm, top);
        return false;
    }
    *saved_top = top;
    return true;
}

namespace {

// Runs a hook whose arguments the caller has pushed, then restores the VM's stack.
void FinishHook(HSQUIRRELVM vm, SQInteger top, int argument_count) {
    GetScriptService().CallFunction(vm, argument_count);
    sq_settop(vm, top);
}

}  // namespace

void UISet::OnLoad() {
    SQInteger top;
    if (BeginHook(UISET_HOOK_ON_LOAD, &top)) FinishHook(vm, top, 0);
}

void UISet::OnEnter() {
    if (!hook_flags[UISET_HOOK_ON_ENTER]) return;
    SERVICE_LOG(0, "%s::%s()", screen ? GetUIScreenView().GetName(screen) : name.c_str(), "OnEnter");
    SQInteger top;
    if (BeginHook(UISET_HOOK_ON_ENTER, &top)) FinishHook(vm, top, 0);
}

void UISet::OnLeave() {
    if (!hook_flags[UISET_HOOK_ON_LEAVE]) return;
    SERVICE_LOG(0, "%s::%s()", screen ? GetUIScreenView().GetName(screen) : name.c_str(), "OnLeave");
    SQInteger top;
    if (BeginHook(UISET_HOOK_ON_LEAVE, &top)) FinishHook(vm, top, 0);
}

void UISet::OnUpdate(float dt) {
    SQInteger top;
    if (!BeginHook(UISET_HOOK_ON_UPDATE, &top)) return;
    sq_pushfloat(vm, dt);
    FinishHook(vm, top, 1);
}

void UISet::OnDraw() {
    SQInteger top;
    if (!BeginHook(UISET_HOOK_ON_DRAW, &top)) return;
    FinishHook(vm, top, 0);
    // The script may have changed any drawing state; the UI's defaults come back.
    if (dr && dr->graphics) {
        const float one = 1.0f, zero = 0.0f;
        const int align = 0;
        if (dr->graphics->DR_Graphics_SetTextTransform) dr->graphics->DR_Graphics_SetTextTransform(&one, &one, &zero);
        if (dr->graphics->DR_Graphics_SetTextAlign) dr->graphics->DR_Graphics_SetTextAlign(&align);
        if (dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&one);
        if (dr->graphics->DR_Graphics_SetColor) dr->graphics->DR_Graphics_SetColor(&one, &one, &one);
        if (dr->graphics->DR_Graphics_SetBlend) dr->graphics->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
        UIHost::Instance().ResetDefaultDepth();
    }
}

void UISet::OnDrawComp(const char* component_name) {
    SQInteger top;
    if (!BeginHook(UISET_HOOK_ON_DRAW_COMP, &top)) return;
    sq_pushstring(vm, SafeText(component_name), -1);
    FinishHook(vm, top, 1);
}

void UISet::OnCursorEnter(const char* component_name) {
    SQInteger top;
    if (!BeginHook(UISET_HOOK_ON_CURSOR_ENTER, &top)) return;
    sq_pushstring(vm, SafeText(component_name), -1);
    FinishHook(vm, top, 1);
}

void UISet::OnScreenMessage(const char* key, const char* text) {
    SQInteger top;
    if (!BeginHook(UISET_HOOK_ON_SCREEN_MESSAGE, &top)) return;
    sq_pushstring(vm, SafeText(key), -1);
    sq_pushstring(vm, SafeText(text), -1);
    FinishHook(vm, top, 2);
    // A script that takes messages keeps its globals from then on.
    if (screen) GetUIScreenView().KeepScriptVM(screen);
}

void UISet::OnClick(UIComp* comp) {
    if (!comp) return;
    if (!comp->on_click_script_call.IsEmpty()) {
        EnsureVM();
        GetScriptService().ExecString(vm, comp->on_click_script_call.c_str());
    }
    SQInteger top;
    if (!BeginHook(UISET_HOOK_ON_CLICK, &top)) return;
    sq_pushstring(vm, comp->name.c_str(), -1);
    FinishHook(vm, top, 1);
}

void UISet::OnDoubleClick(const char* component_name) {
    SQInteger top;
    if (!BeginHook(UISET_HOOK_ON_DOUBLE_CLICK, &top)) return;
    sq_pushstring(vm, SafeText(component_name), -1);
    FinishHook(vm, top, 1);
}

void UISet::OnLongPress(const char* component_name) {
    SQInteger top;
    if (!BeginHook(UISET_HOOK_ON_LONG_PRESS, &top)) return;
    sq_pushstring(vm, SafeText(component_name), -1);
    FinishHook(vm, top, 1);
}

void UISet::OnKeyDown(int32_t key_code) {
    SQInteger top;
    if (!BeginHook(UISET_HOOK_ON_KEY_DOWN, &top)) return;
    sq_pushinteger(vm, key_code);
    FinishHook(vm, top, 1);
}

void UISet::OnKeyUp(int32_t key_code) {
    SQInteger top;
    if (!BeginHook(UISET_HOOK_ON_KEY_UP, &top)) return;
    sq_pushinteger(vm, key_code);
    FinishHook(vm, top, 1);
}

void UISet::OnMouseDown(float x, float y, int32_t button, int32_t device) {
    SQInteger top;
    if (!BeginHook(UISET_HOOK_ON_MOUSE_DOWN, &top)) return;
    sq_pushfloat(vm, x);
    sq_pushfloat(vm, y);
    sq_pushinteger(vm, button);
    sq_pushinteger(vm, device);
    FinishHook(vm, top, 4);
}

void UISet::OnMouseUp(float x, float y, int32_t button, int32_t device) {
    SQInteger top;
    if (!BeginHook(UISET_HOOK_ON_MOUSE_UP, &top)) return;
    sq_pushfloat(vm, x);
    sq_pushfloat(vm, y);
    sq_pushinteger(vm, button);
    sq_pushinteger(vm, device);
    FinishHook(vm, top, 4);
}

void UISet::OnBackAction() {
    SQInteger top;
    if (BeginHook(UISET_HOOK_ON_BACK_ACTION, &top)) FinishHook(vm, top, 0);
}

void UISet::OnUpdateLocalizations() {
    SQInteger top;
    if (BeginHook(UISET_HOOK_ON_UPDATE_LOCALIZATIONS, &top)) FinishHook(vm, top, 0);
}

UISet* GetScreenUISet(const Screen* screen) { return screen ? GetUIScreenView().GetUISet(screen) : nullptr; }
