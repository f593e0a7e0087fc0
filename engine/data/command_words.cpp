// Command words: the process-wide registry of the verbs that commands carry, each a 16-bit
// id with a name, a coloured help text and the typed parameters its help text declares.
#include "engine/data/command_words.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"

namespace {

// Only this many characters of a help text are searched for parameter declarations.
const int kParameterScanLength = 1023;
// A help text holding this marker lets editors offer any key values.
const char* const kAllKeyValuesMarker = "{all_key_values}";

// The records in registration order, each held by pointer so that records and their texts
// never move while the array grows. Freed at process exit.
struct Registry {
    Array<CommandWord*> words;
    // Each name's first id, the names viewed in the words' own texts: commands are matched by
    // name many times a frame, and the words run to hundreds.
    std::unordered_map<std::string_view, uint16_t> ids;
    // The records by id, read without the lock: every handler of every command asks its word's
    // name, and records never change once published. A slot is set once, after its record is
    // complete, and emptied only by DeleteAll (when no other thread uses the registry).
    std::atomic<CommandWord*> by_id[kMaxCommandWords] = {};
    bool full_reported = false;

    ~Registry() { DeleteAll(); }
    void Add(CommandWord* word) {
        words.Add(word);
        ids.emplace(std::string_view(word->name.c_str()), word->id);
        by_id[word->id].store(word, std::memory_order_release);
    }
    void DeleteAll() {
        ids.clear();
        for (CommandWord* word : words) {
            by_id[word->id].store(nullptr, std::memory_order_relaxed);
            delete word;
        }
        words.Clear();
    }
};

Registry registry;

// Guards the registry's words and full_reported; nothing else is locked while it is held.
NamedLockSite registry_lock("COMMAND_WORDS");

// Linear scan with a byte comparison; 0 when absent. Caller holds the registry lock.
uint16_t FindLocked(const char* name) {
    const auto found = registry.ids.find(std::string_view(name));
    return found != registry.ids.end() ? found->second : 0;
}

void LogWarning(const char* format, const char* name) {
    if (dr && dr->DR_Log) dr->DR_Log(1, format, name);
}

// Adds one declared parameter to the word's store: a value of the named type with the key
// (null for none) and an empty text, flagged PERSISTENT.
void DeclareParameter(CommandWord* word, const char* help_text, const String& type_name, const char* key) {
    KeyValueType type = KeyValue::GetTypeFromName(type_name.c_str());
    if (type == KEY_VALUE_TYPE_INVALID) {
        if (dr && dr->DR_Popup) {
            dr->DR_Popup(2,
                         "Unknown key value type '%s' for key '%s' used in CommandWord '%s' help text '%s'. "
                         "Note that value type names are ALL_CAPS_WITH_UNDERSCORES.",
                         type_name.c_str(), key ? key : "", word->name.c_str(), help_text);
        }
        return;
    }
    KeyValue* value = word->parameters->CreateKeyValue(key, type, "");
    if (value) value->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
}

// Reads every "[TYPE key]" pair in the first characters of the plain help text. The type
// ends at the first space or the "]", the key at the next space or the "]"; without a space
// there is no key. A "[" that is not closed within the scanned text declares nothing.
void DeclareParameters(CommandWord* word, const char* help_text) {
    String scanned = String(help_text).Substring(0, kParameterScanLength);
    const char* text = scanned.c_str();
    const char* open = strchr(text, '[');
    while (open) {
        const char* start = open + 1;
        const char* close = strchr(start, ']');
        if (!close) break;
        const char* space = static_cast<const char*>(memchr(start, ' ', static_cast<size_t>(close - start)));
        const char* type_end = space ? space : close;
        String type_name = String(text).Substring(static_cast<int>(start - text), static_cast<int>(type_end - start));
        if (space) {
            const char* key_start = space + 1;
            const char* key_end = static_cast<const char*>(memchr(key_start, ' ', static_cast<size_t>(close - key_start)));
            if (!key_end) key_end = close;
            String key = String(text).Substring(static_cast<int>(key_start - text), static_cast<int>(key_end - key_start));
            DeclareParameter(word, help_text, type_name, key.c_str());
        } else {
            DeclareParameter(word, help_text, type_name, nullptr);
        }
        open = strchr(close + 1, '[');
    }
}

// A new record with everything but its id. Built outside the lock: declaring parameters
// may raise popups, which take locks of their own.
CommandWord* BuildWord(const char* name, const char* help_text) {
    CommandWord* word = new CommandWord();
    word->name = name;
    word->declared_only = strstr(help_text, kAllKeyValuesMarker) == nullptr;
    word->help = help_text;
    word->help.Replace("{", "|#11ff11|");
    word->help.Replace("}", "|#ffffff|");
    word->help.Replace("[", "|#11ffff|");
    word->help.Replace("]", "|#ffffff|");
    DeclareParameters(word, help_text);
    return word;
}

}  // namespace

CommandWord::CommandWord() : id(0), parameters(new KeyValueStore()), declared_only(true) {}

CommandWord::~CommandWord() {
    parameters->Clear();
    delete parameters;
}

uint16_t RegisterCommandWord(const char* name, const char* help_text) {
    if (!name) {
        if (dr && dr->DR_Log) dr->DR_Log(1, "A command word without a name was not registered.");
        return 0;
    }
    if (!help_text) help_text = "";
    uint16_t existing = GetCommandWordId(name);
    if (existing != 0) {
        LogWarning("Command word '%s' already registered!", name);
        return existing;
    }
    CommandWord* word = BuildWord(name, help_text);
    bool report_full = false;
    {
        ScopedNamedLock lock(registry_lock);
        // Another thread may have registered the name while the record was being built.
        existing = FindLocked(name);
        if (existing == 0 && registry.words.Count() < kMaxCommandWords) {
            word->id = static_cast<uint16_t>(registry.words.Count());
            registry.Add(word);
            return word->id;
        }
        if (existing == 0) {
            report_full = !registry.full_reported;
            registry.full_reported = true;
        }
    }
    delete word;
    if (existing != 0) {
        LogWarning("Command word '%s' already registered!", name);
    } else if (report_full && dr && dr->DR_Log) {
        dr->DR_Log(2, "Command word registry is full (%d words): '%s' and later new words read as id 0.",
                   kMaxCommandWords, name);
    }
    return existing;
}

uint16_t GetCommandWordId(const char* name) {
    if (!name) return 0;
    ScopedNamedLock lock(registry_lock);
    return FindLocked(name);
}

const char* GetCommandWordName(uint16_t id) {
    const CommandWord* word = GetCommandWord(id);
    return word ? word->name.c_str() : nullptr;
}

bool IsCommandWord(const Command* command, const char* name) {
    const char* word = command ? GetCommandWordName(command->command_word) : nullptr;
    return CommandWordNameIs(word, name);
}

const CommandWord* GetCommandWord(uint16_t id) {
    // A 16-bit id is always within the table; an id not registered has no record.
    return registry.by_id[id].load(std::memory_order_acquire);
}

int GetCommandWordCount() {
    ScopedNamedLock lock(registry_lock);
    return registry.words.Count();
}

void ClearCommandWords() {
    ScopedNamedLock lock(registry_lock);
    registry.DeleteAll();
    registry.full_reported = false;
}
