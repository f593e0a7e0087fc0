// The DataManager registries, the database model (arrays, nodes, values) and the XML
// database reader on top of XmlReader.
#include "engine/core/name_hash.h"
#include "engine/data/data_manager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <condition_variable>
#include <cstdint>
#include <new>
#include <memory>
#include <mutex>

#include "engine/core/threading.h"
#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "engine/data/file_system.h"

namespace {

constexpr int kNodeFormatSize = 2048;   // DMNode::SetValueFormat
constexpr int kArrayFormatSize = 1024;  // DMArray and DMDatabase SetNodeValueFormat

// An own copy of a text, or null for a null text or when memory cannot be had.
char* CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

bool SameText(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// Hash, then text. Entries without a name never match.
bool SameName(const char* stored, uint32_t stored_hash, const char* wanted, uint32_t wanted_hash) {
    return stored && stored_hash == wanted_hash && strcmp(stored, wanted) == 0;
}

void FreeValues(Array<DMValue>* values) {
    for (DMValue& value : *values) {
        free(value.key);
        free(value.value);
    }
    values->Clear();
}

// Pairwise: equal key hashes, keys present and equal, values present and equal.
bool SameValues(const Array<DMValue>& a, const Array<DMValue>& b) {
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); i++) {
        if (a[i].key_hash != b[i].key_hash) return false;
        if (!SameText(a[i].key, b[i].key) || !SameText(a[i].value, b[i].value)) return false;
    }
    return true;
}

// A copy where a missing text becomes the empty text.
char* CopyOrEmpty(const char* text) { return CopyText(text ? text : ""); }

bool EndsWithNoCase(const char* text, const char* ending) {
    const size_t length = strlen(text);
    const size_t ending_length = strlen(ending);
    if (length < ending_length) return false;
    return strcasecmp(text + length - ending_length, ending) == 0;
}

// The named lock of both instances, obtained on every use as the threading service asks.
// Before the threading service exists (early start-up) a process-wide lock stands in.
std::recursive_mutex fallback_lock;

class DatamanLock : public NamedMutexLock {
public:
    DatamanLock() : NamedMutexLock("DATAMAN", &fallback_lock) {}
};


// Signalled whenever a load outside the lock has ended; waiters check their name again.
std::condition_variable_any load_finished;

}  // namespace

// Storage handed out in pieces from large blocks and freed all at once: the loaded nodes of
// one array, their value lists and texts. Blocks grow from 4 KB to 64 KB, so a small array
// keeps little and a large one makes few allocations; a piece too large for a block gets a
// block of its own.
struct DMArena {
    struct Block {
        Block* next;
    };
    static constexpr size_t kFirstBlock = 4096;
    static constexpr size_t kLargestBlock = 65536;

    Block* blocks = nullptr;
    char* cursor = nullptr;
    char* limit = nullptr;
    size_t next_size = kFirstBlock;

    // The keys of the node loaded last, by position: the nodes of an array mostly repeat
    // their keys in the same order, and share one copy of each.
    static constexpr int kRememberedKeys = 32;
    struct RememberedKey {
        const char* text;  // in the blocks; null when none
        uint32_t hash;
    };
    RememberedKey keys[kRememberedKeys] = {};

    DMArena() = default;
    DMArena(const DMArena&) = delete;
    DMArena& operator=(const DMArena&) = delete;
    ~DMArena() {
        while (blocks) {
            Block* next = blocks->next;
            free(blocks);
            blocks = next;
        }
    }

    // size bytes aligned to align (a power of two); null when memory cannot be had.
    void* Allocate(size_t size, size_t align) {
        const uintptr_t at = (reinterpret_cast<uintptr_t>(cursor) + align - 1) & ~uintptr_t(align - 1);
        const uintptr_t end = reinterpret_cast<uintptr_t>(limit);
        if (cursor && at <= end && size <= static_cast<size_t>(end - at)) {
            cursor = reinterpret_cast<char*>(at + size);
            return reinterpret_cast<void*>(at);
        }
        return AllocateInNewBlock(size, align);
    }

    void* AllocateInNewBlock(size_t size, size_t align) {
        const size_t header = (sizeof(Block) + align - 1) & ~(align - 1);
        if (size > SIZE_MAX - header) return nullptr;
        if (size + header > next_size / 2) {
            // A piece of its own, linked behind the current block.
            Block* block = static_cast<Block*>(malloc(header + size));
            if (!block) return nullptr;
            if (blocks) {
                block->next = blocks->next;
                blocks->next = block;
            } else {
                block->next = nullptr;
                blocks = block;
            }
            return reinterpret_cast<char*>(block) + header;
        }
        Block* block = static_cast<Block*>(malloc(next_size));
        if (!block) return nullptr;
        block->next = blocks;
        blocks = block;
        cursor = reinterpret_cast<char*>(block) + header + size;
        limit = reinterpret_cast<char*>(block) + next_size;
        if (next_size < kLargestBlock) next_size *= 2;
        return reinterpret_cast<char*>(block) + header;
    }
};

uint32_t DMHashName(const char* text) { return DRI_HashName(text); }

// ---------------------------------------------------------------------------------------
// DMNode

DMNode::DMNode() : id(nullptr), id_hash(0), owner(nullptr), storage_(0) {}

DMNode::~DMNode() {
    if (storage_ & kTextsInBlocks) {
        // The list and the texts belong to the array's blocks.
        values.items = nullptr;
        values.count = 0;
        values.capacity = 0;
        return;
    }
    FreeValues(&values);
    free(id);
}

// Copies the list and the texts out of the array's blocks, which keep the old copies until
// the array's nodes are cleared, so texts handed out earlier stay readable.
void DMNode::OwnTexts() {
    if (!(storage_ & kTextsInBlocks)) return;
    const int count = values.count;
    const int capacity = values.capacity > count ? values.capacity : count + 1;
    Array<DMValue> owned;
    owned.SetCapacity(capacity);
    for (int i = 0; i < count; i++) {
        owned.Add(DMValue{CopyText(values.items[i].key), values.items[i].key_hash, CopyText(values.items[i].value)});
    }
    // The old list belongs to the blocks: forgotten, not released.
    values.items = nullptr;
    values.count = 0;
    values.capacity = 0;
    values.Swap(owned);
    id = CopyText(id);
    storage_ &= static_cast<uint8_t>(~kTextsInBlocks);
}

const char* DMNode::GetValue(const char* key) const {
    if (!key) return nullptr;
    const uint32_t hash = DMHashName(key);
    for (const DMValue& value : values) {
        if (SameName(value.key, value.key_hash, key, hash)) return value.value;
    }
    return nullptr;
}

void DMNode::SetValue(const char* key, const char* value) {
    if (!key) return;
    OwnTexts();
    if (strcmp(key, "id") == 0) {
        char* new_id = CopyText(value);  // copied first: value may be the old id
        free(id);
        id = new_id;
        id_hash = DMHashName(id);
    }
    const uint32_t hash = DMHashName(key);
    for (DMValue& stored : values) {
        if (!SameName(stored.key, stored.key_hash, key, hash)) continue;
        if (value) {
            char* copy = CopyText(value);
            free(stored.value);
            stored.value = copy;
        }
        return;
    }
    values.Add(DMValue{CopyText(key), hash, CopyText(value)});
}

void DMNode::SetValueFormat(const char* key, const char* format, ...) {
    if (!key || !format) return;
    char text[kNodeFormatSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    SetValue(key, text);
}

bool DMNode::RemoveValue(const char* key) {
    if (!key) return false;
    OwnTexts();
    const uint32_t hash = DMHashName(key);
    for (int i = 0; i < values.Count(); i++) {
        if (!SameName(values[i].key, values[i].key_hash, key, hash)) continue;
        free(values[i].key);
        free(values[i].value);
        values.RemoveAt(i);
        return true;
    }
    return false;
}

void DMNode::ClearValues() {
    OwnTexts();
    FreeValues(&values);
}

DMNode* DMNode::Clone() const {
    DMNode* copy = new DMNode;
    copy->id = CopyText(id);
    copy->id_hash = id_hash;
    copy->owner = owner;
    copy->values.SetCapacity(values.Count());
    for (const DMValue& value : values) {
        copy->values.Add(DMValue{CopyOrEmpty(value.key), value.key_hash, CopyOrEmpty(value.value)});
    }
    return copy;
}

const char* DMNode::GetKeyAt(int index) const {
    if (index < 0 || index >= values.Count()) return nullptr;
    return values[index].key;
}

const char* DMNode::GetValueAt(int index) const {
    if (index < 0 || index >= values.Count()) return nullptr;
    return values[index].value;
}

void DMNode::AppendValue(const char* key, const char* value) {
    OwnTexts();
    values.Add(DMValue{CopyText(key), DMHashName(key), CopyText(value)});
}

// ---------------------------------------------------------------------------------------
// DMArray

DMArray::DMArray() : id(nullptr), id_hash(0), owner(nullptr), arena_(nullptr) {}

DMArray::~DMArray() {
    ClearNodes();
    FreeValues(&attributes);
    free(id);
}

DMNode* DMArray::GetNodeAt(int index) const {
    if (index < 0 || index >= nodes.Count()) return nullptr;
    return nodes[index];
}

DMNode* DMArray::FindNode(const char* node_id) const {
    if (!node_id) return nullptr;
    const uint32_t hash = DMHashName(node_id);
    for (DMNode* node : nodes) {
        if (SameName(node->id, node->id_hash, node_id, hash)) return node;
    }
    return nullptr;
}

int DMArray::GetNodeIndex(const char* node_id) const {
    if (!node_id) return -1;
    for (int i = 0; i < nodes.Count(); i++) {
        if (SameText(nodes[i]->id, node_id)) return i;
    }
    return -1;
}

const char* DMArray::GetNodeValue(const char* node_id, const char* key) const {
    DMNode* node = FindNode(node_id);
    return node ? node->GetValue(key) : nullptr;
}

const char* DMArray::GetNodeValueAt(int node_index, const char* key) const {
    DMNode* node = GetNodeAt(node_index);
    return node ? node->GetValue(key) : nullptr;
}

DMNode* DMArray::GetOrAddNode(const char* node_id) {
    DMNode* node = FindNode(node_id);
    if (node) return node;
    node = AppendNode();
    if (node_id) {
        node->id = CopyText(node_id);
        node->id_hash = DMHashName(node_id);
        node->AppendValue("id", node_id);
    }
    return node;
}

DMNode* DMArray::AppendNode() {
    DMNode* node = new DMNode;
    node->owner = this;
    nodes.Add(node);
    return node;
}

char* DMArray::CopyToBlocks(const char* text, size_t length) {
    char* copy = static_cast<char*>(arena_->Allocate(length + 1, 1));
    if (!copy) return nullptr;
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

namespace {

bool SameKey(const char* a, const char* b) {
    while (*a && *a == *b) {
        a++;
        b++;
    }
    return *a == *b;
}

}  // namespace

DMNode* DMArray::AppendLoadedNode(const XmlBlock* block) {
    const int count = block ? block->count : 0;
    if (!arena_) arena_ = new DMArena;
    // The node, its list (one spare slot) and its value texts in one piece.
    constexpr size_t kAlign = alignof(DMNode) > alignof(DMValue) ? alignof(DMNode) : alignof(DMValue);
    static_assert(sizeof(DMNode) % alignof(DMValue) == 0, "the value list follows the node");
    const size_t head = sizeof(DMNode) + sizeof(DMValue) * static_cast<size_t>(count + 1);
    size_t size = head;
    for (int i = 0; i < count; i++) size += block->value_lengths[i] + 1;
    void* memory = arena_->Allocate(size, kAlign);
    if (!memory) {
        // Without block storage the node is made the ordinary way.
        DMNode* node = AppendNode();
        node->values.SetCapacity(count + 1);
        for (int i = 0; i < count; i++) {
            node->AppendValue(block->keys[i], block->values[i]);
            if (strcmp(block->keys[i], "id") == 0) {
                free(node->id);
                node->id = CopyText(block->values[i]);
                node->id_hash = DMHashName(node->id);
            }
        }
        return node;
    }
    DMNode* node = new (memory) DMNode;
    node->storage_ = DMNode::kNodeInBlocks | DMNode::kTextsInBlocks;
    node->owner = this;
    DMValue* list = reinterpret_cast<DMValue*>(node + 1);
    char* texts = static_cast<char*>(memory) + head;
    for (int i = 0; i < count; i++) {
        DMValue& value = list[i];
        const char* key = block->keys[i];
        DMArena::RememberedKey* remembered = i < DMArena::kRememberedKeys ? &arena_->keys[i] : nullptr;
        if (remembered && remembered->text && SameKey(key, remembered->text)) {
            value.key = const_cast<char*>(remembered->text);
            value.key_hash = remembered->hash;
        } else {
            // The key's hash and length in one pass.
            uint32_t hash = 0;
            size_t key_length = 0;
            for (const unsigned char* c = reinterpret_cast<const unsigned char*>(key); *c; c++, key_length++) {
                hash = DRI_HashNameStep(hash, *c);
            }
            value.key = CopyToBlocks(key, key_length);
            value.key_hash = hash;
            if (remembered && value.key) *remembered = DMArena::RememberedKey{value.key, hash};
        }
        const size_t length = block->value_lengths[i];
        memcpy(texts, block->values[i], length);
        texts[length] = '\0';
        value.value = texts;
        texts += length + 1;
        if (key[0] == 'i' && key[1] == 'd' && key[2] == '\0') node->id = value.value;  // the last "id" wins
    }
    node->id_hash = DMHashName(node->id);
    node->values.items = list;
    node->values.count = count;
    node->values.capacity = count + 1;
    nodes.Add(node);
    return node;
}

void DMArray::AppendLoadedValue(DMNode* node, const char* key, const char* value, size_t length) {
    if (!node || !key) return;
    if (!(node->storage_ & DMNode::kTextsInBlocks) || node->values.count >= node->values.capacity || !arena_) {
        node->AppendValue(key, value);
        return;
    }
    node->values.items[node->values.count++] =
        DMValue{CopyToBlocks(key, strlen(key)), DMHashName(key), value ? CopyToBlocks(value, length) : nullptr};
}

void DMArray::DestroyNode(DMNode* node) {
    if (node && (node->storage_ & DMNode::kNodeInBlocks)) {
        node->~DMNode();
    } else {
        delete node;
    }
}

void DMArray::SetNodeValue(const char* node_id, const char* key, const char* value) {
    GetOrAddNode(node_id)->SetValue(key, value);
}

void DMArray::SetNodeValueFormat(const char* node_id, const char* key, const char* format, ...) {
    if (!format) return;
    char text[kArrayFormatSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    SetNodeValue(node_id, key, text);
}

bool DMArray::RemoveNode(const char* node_id) {
    const int index = GetNodeIndex(node_id);
    if (index < 0) return false;
    DestroyNode(nodes[index]);
    nodes.RemoveAt(index);
    return true;
}

void DMArray::ClearNodes() {
    for (DMNode* node : nodes) {
        // A node wholly in the blocks holds nothing else: the blocks go below.
        if (node->storage_ == (DMNode::kNodeInBlocks | DMNode::kTextsInBlocks)) continue;
        DestroyNode(node);
    }
    nodes.Clear();
    delete arena_;
    arena_ = nullptr;
}

const char* DMArray::GetAttributeKeyAt(int index) const {
    if (index < 0 || index >= attributes.Count()) return nullptr;
    return attributes[index].key;
}

const char* DMArray::GetAttributeValueAt(int index) const {
    if (index < 0 || index >= attributes.Count()) return nullptr;
    return attributes[index].value;
}

const char* DMArray::GetAttribute(const char* key) const {
    if (!key) return nullptr;
    for (const DMValue& attribute : attributes) {
        if (SameText(attribute.key, key)) return attribute.value;
    }
    return nullptr;
}

void DMArray::SetAttribute(const char* key, const char* value) {
    if (!key) return;
    if (strcmp(key, "id") == 0) {
        char* new_id = CopyText(value);
        free(id);
        id = new_id;
        id_hash = DMHashName(id);
        return;
    }
    for (DMValue& attribute : attributes) {
        if (!SameText(attribute.key, key)) continue;
        if (value) {
            char* copy = CopyText(value);
            free(attribute.value);
            attribute.value = copy;
        }
        return;
    }
    attributes.Add(DMValue{CopyText(key), DMHashName(key), CopyText(value)});
}

const char* DMArray::GetDatabaseName() const {
    if (!owner) return "(no db)";
    if (!owner->file_name || !owner->file_name[0]) return "(unnamed db)";
    return owner->file_name;
}

DMArray* DMArray::Clone() const {
    DMArray* copy = new DMArray;
    copy->id = CopyText(id);
    copy->id_hash = id_hash;
    copy->owner = owner;
    copy->attributes.SetCapacity(attributes.Count());
    for (const DMValue& attribute : attributes) {
        copy->attributes.Add(
            DMValue{CopyOrEmpty(attribute.key), attribute.key_hash, CopyOrEmpty(attribute.value)});
    }
    copy->nodes.SetCapacity(nodes.Count());
    for (const DMNode* node : nodes) {
        DMNode* node_copy = node->Clone();
        node_copy->owner = copy;  // the copy's nodes belong to the copy
        copy->nodes.Add(node_copy);
    }
    return copy;
}

bool DMArray::Equals(const DMArray* other) const {
    if (!other) return false;
    if (nodes.Count() != other->nodes.Count() || attributes.Count() != other->attributes.Count()) return false;
    if (id_hash != other->id_hash || !SameText(id, other->id)) return false;
    for (int i = 0; i < nodes.Count(); i++) {
        if (!SameValues(nodes[i]->values, other->nodes[i]->values)) return false;
    }
    return SameValues(attributes, other->attributes);
}

// ---------------------------------------------------------------------------------------
// DMDatabase

DMDatabase::DMDatabase(XmlReaderKind kind)
    : file_name(CopyText("")),
      name_hash(0),
      file_stamp(0),
      values_per_line(5),
      reader_kind(kind),
      load_failed(false) {}

DMDatabase::~DMDatabase() {
    DeleteArrays();
    free(file_name);
}

void DMDatabase::SetFileName(const char* name) {
    char* copy = CopyText(name ? name : "");  // copied first: name may be the old one
    free(file_name);
    file_name = copy;
    name_hash = DMHashName(file_name);
}

bool DMDatabase::Load(const char* path) {
    SetFileName(path);
    const char* name = GetFileName();
    bool loaded = false;
    if (strlen(name) <= 3) {
        loaded = false;
    } else if (EndsWithNoCase(name, ".csv")) {
        loaded = LoadCsvFile(name);
    } else if (EndsWithNoCase(name, ".dat") || EndsWithNoCase(name, ".xml")) {
        loaded = LoadXmlFile(name);
    } else {
        dr->DR_Popup(1, "Unknown database file type '%s'. Supported formats are: .csv .xml", name);
    }
    load_failed = !loaded;
    return loaded;
}

bool DMDatabase::LoadXmlFile(const char* path) {
    for (;;) {
        if (LoadXmlFileOnce(path)) return true;
        String parameter = String::Format("CANCEL_TRY_CONTINUE,Failed to load XML file '%s'.", path);
        const char* reply = dr->DR_Call ? dr->DR_Call("ShowPopup", parameter.c_str()) : nullptr;
        if (!reply || strcmp(reply, "TRY_AGAIN") != 0) return false;
    }
}

bool DMDatabase::LoadXmlFileOnce(const char* path) {
    file_stamp = 0;
    std::unique_ptr<XmlReader> reader(new XmlReader(reader_kind));
    reader->SetPrologOptional(true);
    if (!reader->OpenFile(path)) return false;
    const bool watched = !strstr(path, "://") || strncmp(path, "res://", 6) == 0;
    if (reader_kind == XML_READER_GAME && watched && dr->DR_IsDeveloperModeEnabled()) {
        dr_file_info_t info{};
        if (dr->fs->DR_FileSystem_GetFileInfo(path, &info)) file_stamp = static_cast<uint32_t>(info.modification_time);
    }
    return ParseXml(reader.get());
}

bool DMDatabase::LoadFromMemory(const void* data, size_t length) {
    file_stamp = 0;
    std::unique_ptr<XmlReader> reader(new XmlReader(reader_kind));
    reader->SetPrologOptional(true);
    if (!data || !reader->OpenMemory(data, length)) {
        dr->DR_Popup(1, "XML database file loaded from memory is invalid!");
        return false;
    }
    return ParseXml(reader.get());
}

namespace {

bool IsNamed(const XmlBlock* block, const char* name) {
    const char* text = block ? block->name : nullptr;
    if (!text) return false;
    while (*name && *text == *name) {
        text++;
        name++;
    }
    return *text == *name;
}

const char* NameOrNull(const XmlBlock* block) { return block && block->name ? block->name : "null"; }

// A text or CDATA block: nameless, one attribute keyed "DATA" or "CDATA".
bool IsBody(const XmlBlock* block) {
    return block && !block->name && block->count == 1 &&
           (SameText(block->keys[0], "DATA") || SameText(block->keys[0], "CDATA"));
}

}  // namespace

bool DMDatabase::ParseXml(XmlReader* reader) {
    if (!reader) return false;
    const char* source = reader->GetFileName() ? reader->GetFileName() : GetFileName();

    XmlBlock* block = reader->ReadNextBlock();
    if (!IsNamed(block, "root") || block->closing) {
        dr->DR_Popup(1,
                     "DataManager: XML database needs to be contained within 'root' block (not expecting '%s'). "
                     "'%s' is invalid.",
                     NameOrNull(block), source);
        return false;
    }

    int node_number = 0;  // running number of the file's nodes, first 1
    const char* last_node_id = "";  // id of the node last read (owned by its node)
    for (;;) {
        block = reader->ReadNextBlock();
        if (!block) {
            dr->DR_Popup(1, "DataManager: XML database needs to end with root block closing. '%s' is invalid.",
                         source);
            break;
        }
        if (IsNamed(block, "root") && block->closing) {
            if (reader->ReadNextBlock()) {
                dr->DR_Popup(1, "DataManager: No blocks can exist after </root>. '%s' is invalid.", source);
                break;
            }
            return true;
        }
        if (!IsNamed(block, "array")) {
            dr->DR_Popup(1, "DataManager: root/array/node structure violated. '%s' is not 'array'. '%s' is invalid.",
                         NameOrNull(block), source);
            break;
        }
        if (block->end_tag) continue;  // a stray end tag: nothing to make

        DMArray* array = new DMArray;
        array->owner = this;
        arrays.Add(array);
        for (int i = 0; i < block->count; i++) {
            if (SameText(block->keys[i], "id")) {
                free(array->id);
                array->id = CopyText(block->values[i]);
                array->id_hash = DMHashName(array->id);
            } else {
                array->SetAttribute(block->keys[i], block->values[i]);
            }
        }

        // A self-closing array is an empty one.
        if (block->closing) continue;

        // The array's contents, up to its end tag.
        bool array_done = false;
        bool failed = false;
        block = reader->ReadNextBlock();
        while (!array_done && !failed) {
            if (!block) {
                dr->DR_Popup(1, "DataManager: File '%s' ends unexpectedly. Not loaded.", source);
                failed = true;
            } else if (IsNamed(block, "array")) {
                if (block->closing) {
                    array_done = true;
                } else {
                    dr->DR_Popup(1, "DataManager: File '%s' has enclosing arrays which is not supported. Not loaded.",
                                 source);
                    failed = true;
                }
            } else if (!IsNamed(block, "node")) {
                dr->DR_Popup(1,
                             "DataManager: in '%s' is expecting to find two types of elements inside root: 'array' "
                             "and 'node'. '%s' is not one of them.",
                             source, NameOrNull(block));
                failed = true;
            } else if (block->end_tag) {
                // A "</node>" that closes no node would otherwise come out as a node of its own.
                dr->DR_Popup(1,
                             "DataManager: error parsing file '%s' after node #%d with id '%s'. Basic "
                             "root/array/node structure violated.",
                             source, node_number, last_node_id);
                failed = true;
            } else {
                DMNode* node = array->AppendLoadedNode(block);
                node_number++;
                const bool self_closing = block->closing != 0;
                const char* node_id = node->id ? node->id : "";
                last_node_id = node_id;

                block = reader->ReadNextBlock();
                if (!block) {
                    dr->DR_Popup(1, "DataManager: error parsing file '%s' after node #%d with id '%s'.", source,
                                 node_number, node_id);
                    failed = true;
                } else if (IsBody(block)) {
                    array->AppendLoadedValue(node, block->keys[0], block->values[0], block->value_lengths[0]);
                    reader->ReadNextBlock();  // the node's end tag
                    block = reader->ReadNextBlock();
                } else if (IsNamed(block, "node") && block->end_tag && block->count == 0) {
                    // The node's end tag (after a self-closing node: a stray one, dropped).
                    block = reader->ReadNextBlock();
                } else if (self_closing) {
                    // Anything else is the next block of the array.
                } else if (IsNamed(block, "node") && block->closing && !block->end_tag) {
                    // A self-closing node ends this one and is read as the next node.
                } else {
                    dr->DR_Popup(1,
                                 "DataManager: error parsing file '%s' after node #%d with id '%s'. Basic "
                                 "root/array/node structure violated.",
                                 source, node_number, node_id);
                    failed = true;
                }
            }
        }
        if (failed) break;
    }
    DeleteArrays();
    return false;
}

bool DMDatabase::IsFileModified() const {
    const char* name = GetFileName();
    if (!name[0]) return false;
    if (reader_kind == XML_READER_ENGINE) return false;  // the engine's instance watches nothing
    if (strstr(name, "://") && !strstr(name, "res://")) return true;
    if (!dr->DR_IsDeveloperModeEnabled() || file_stamp == 0) return true;
    dr_file_info_t info{};
    if (!dr->fs->DR_FileSystem_GetFileInfo(name, &info)) return true;
    return static_cast<uint32_t>(info.modification_time) != file_stamp;
}

void DMDatabase::Reload() {
    if (!GetFileName()[0]) return;
    DeleteArrays();
    Load(file_name);
}

DMArray* DMDatabase::GetArrayAt(int index) const {
    if (index < 0 || index >= arrays.Count()) return nullptr;
    return arrays[index];
}

DMArray* DMDatabase::FindArray(const char* array_id) const {
    if (!array_id) return nullptr;
    for (DMArray* array : arrays) {
        if (SameText(array->id, array_id)) return array;
    }
    return nullptr;
}

DMNode* DMDatabase::FindNode(const char* array_id, const char* node_id) const {
    DMArray* array = FindArray(array_id);
    return array ? array->FindNode(node_id) : nullptr;
}

int DMDatabase::GetNodeCount(const char* array_id) const {
    DMArray* array = FindArray(array_id);
    return array ? array->GetNodeCount() : 0;
}

const char* DMDatabase::GetNodeValue(const char* array_id, const char* node_id, const char* key) const {
    DMArray* array = FindArray(array_id);
    return array ? array->GetNodeValue(node_id, key) : nullptr;
}

const char* DMDatabase::GetNodeValueAt(const char* array_id, int node_index, const char* key) const {
    DMArray* array = FindArray(array_id);
    return array ? array->GetNodeValueAt(node_index, key) : nullptr;
}

void DMDatabase::SetNodeValue(const char* array_id, const char* node_id, const char* key, const char* value) {
    DMArray* array = FindArray(array_id);
    if (!array) array = AddArray(array_id);
    array->SetNodeValue(node_id, key, value);
}

void DMDatabase::SetNodeValueFormat(const char* array_id, const char* node_id, const char* key, const char* format,
                                    ...) {
    if (!format) return;
    char text[kArrayFormatSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    SetNodeValue(array_id, node_id, key, text);
}

DMArray* DMDatabase::AddArray(const char* array_id) {
    DMArray* array = new DMArray;
    array->id = CopyText(array_id);
    array->id_hash = DMHashName(array_id);
    array->owner = this;
    arrays.Add(array);
    return array;
}

void DMDatabase::AppendArray(DMArray* array) {
    if (!array) return;
    array->owner = this;
    arrays.Add(array);
}

bool DMDatabase::RemoveArray(const char* array_id) {
    if (!array_id) return false;
    for (int i = 0; i < arrays.Count(); i++) {
        if (!SameText(arrays[i]->id, array_id)) continue;
        delete arrays[i];
        arrays.RemoveAt(i);
        return true;
    }
    return false;
}

void DMDatabase::DeleteArrays() {
    for (DMArray* array : arrays) delete array;
    arrays.Clear();
}

bool DMDatabase::Equals(const DMDatabase* other) const {
    if (!other || arrays.Count() != other->arrays.Count()) return false;
    for (int i = 0; i < arrays.Count(); i++) {
        if (!arrays[i]->Equals(other->arrays[i])) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// DataManager

// A name one thread is loading outside the lock; other threads asking for it wait.
struct DataManager::PendingLoad {
    char* name;
    uint32_t hash;
};

DataManager::DataManager(bool engine_instance) : engine_instance_(engine_instance) {}

DataManager::~DataManager() {
    for (DMDatabase* database : databases_) delete database;
    databases_.Clear();
}

DataManager& DataManager::GetProgramInstance() {
    static DataManager instance(false);
    return instance;
}

DataManager& DataManager::GetEngineInstance() {
    static DataManager instance(true);
    return instance;
}

DMDatabase* DataManager::FindRegistered(const char* name, uint32_t hash) const {
    for (DMDatabase* database : databases_) {
        if (SameName(database->file_name, database->name_hash, name, hash)) return database;
    }
    return nullptr;
}

DataManager::PendingLoad* DataManager::FindPending(const char* name, uint32_t hash) const {
    for (PendingLoad* pending : pending_loads_) {
        if (SameName(pending->name, pending->hash, name, hash)) return pending;
    }
    return nullptr;
}

DMDatabase* DataManager::GetDatabase(const char* file_name) {
    if (!file_name) return nullptr;
    const uint32_t hash = DMHashName(file_name);
    DatamanLock lock;
    std::unique_lock<DatamanLock> guard(lock);

    while (FindPending(file_name, hash)) load_finished.wait(guard);
    DMDatabase* database = FindRegistered(file_name, hash);
    if (database) return database;

    // Load outside the lock; meanwhile other threads asking for this name wait above.
    PendingLoad* pending = new PendingLoad{CopyText(file_name), hash};
    pending_loads_.Add(pending);
    guard.unlock();

    DMDatabase* loaded =
        new DMDatabase(engine_instance_ ? XML_READER_ENGINE : XML_READER_GAME);
    loaded->Load(file_name);

    guard.lock();
    pending_loads_.Remove(pending);
    free(pending->name);
    delete pending;
    database = FindRegistered(file_name, hash);
    if (database) {
        delete loaded;  // registered meanwhile (by a rename); that one wins
    } else {
        databases_.Add(loaded);
        database = loaded;
    }
    guard.unlock();
    load_finished.notify_all();
    return database;
}

DMDatabase* DataManager::CreateDatabase(const char* name) {
    if (!name) return nullptr;
    const uint32_t hash = DMHashName(name);
    DatamanLock lock;
    std::unique_lock<DatamanLock> guard(lock);
    while (FindPending(name, hash)) load_finished.wait(guard);
    DMDatabase* database = FindRegistered(name, hash);
    if (database) return database;
    database = new DMDatabase(engine_instance_ ? XML_READER_ENGINE : XML_READER_GAME);
    database->SetFileName(name);
    databases_.Add(database);
    return database;
}

void DataManager::UnloadDatabaseByName(const char* name) {
    if (!name) return;
    const uint32_t hash = DMHashName(name);
    DMDatabase* database = nullptr;
    {
        DatamanLock lock;
        std::lock_guard<DatamanLock> guard(lock);
        database = FindRegistered(name, hash);
        if (database) databases_.Remove(database);
    }
    delete database;
}

void DataManager::UnloadDatabase(DMDatabase* database) {
    if (!database) return;
    bool removed = false;
    {
        DatamanLock lock;
        std::lock_guard<DatamanLock> guard(lock);
        removed = databases_.Remove(database) != 0;
    }
    if (removed) delete database;
}

void DataManager::GetDatabases(Array<DMDatabase*>* out) const {
    if (!out) return;
    out->Clear();
    DatamanLock lock;
    std::lock_guard<DatamanLock> guard(lock);
    for (int i = 0; i < databases_.Count(); i++) out->Add(databases_[i]);
}

DMArray* DataManager::GetArray(const char* file_name, const char* array_id) {
    DMDatabase* database = GetDatabase(file_name);
    return database ? database->FindArray(array_id) : nullptr;
}

DMNode* DataManager::GetNode(const char* file_name, const char* array_id, const char* node_id) {
    DMDatabase* database = GetDatabase(file_name);
    return database ? database->FindNode(array_id, node_id) : nullptr;
}

const char* DataManager::GetNodeValue(const char* file_name, const char* array_id, const char* node_id,
                                      const char* key) {
    DMDatabase* database = GetDatabase(file_name);
    return database ? database->GetNodeValue(array_id, node_id, key) : nullptr;
}

const char* DataManager::GetNodeValueAt(const char* file_name, const char* array_id, int node_index,
                                        const char* key) {
    DMDatabase* database = GetDatabase(file_name);
    return database ? database->GetNodeValueAt(array_id, node_index, key) : nullptr;
}

int DataManager::GetNodeCount(const char* file_name, const char* array_id) {
    DMDatabase* database = GetDatabase(file_name);
    return database ? database->GetNodeCount(array_id) : 0;
}

void DataManager::ReloadModified() {
    if (engine_instance_) return;
    DatamanLock lock;
    std::lock_guard<DatamanLock> guard(lock);
    for (DMDatabase* database : databases_) {
        if (!database->IsFileModified()) continue;
        database->DeleteArrays();
        database->Load(database->file_name);
    }
}
