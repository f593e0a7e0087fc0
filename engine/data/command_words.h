// Command words: the process-wide registry of the verbs that commands carry, each a 16-bit
// id with a name, a coloured help text and the typed parameters its help text declares.
#pragma once

#include <cstring>

#include <cstdint>

#include "engine/core/string.h"

class KeyValueStore;
struct Command;

// One registered word. Records are made by RegisterCommandWord and never change or move
// afterwards, so pointers to them and to their texts stay valid until ClearCommandWords.
struct CommandWord {
    uint16_t id;                // position in the registry
    String name;
    String help;                // the help text with its colour markup applied
    KeyValueStore* parameters;  // one PERSISTENT value per declared parameter; owned
    bool declared_only;         // the help text lacks "{all_key_values}"

    CommandWord();
    ~CommandWord();
    CommandWord(const CommandWord&) = delete;
    CommandWord& operator=(const CommandWord&) = delete;
};

// Most words the registry holds: ids are 16 bits wide and stay distinct.
const int kMaxCommandWords = 65536;

// Registers a word and returns its id, the registry's count before the call. A name that is
// already registered under a non-zero id logs "Command word '%s' already registered!" and
// gives that id, ignoring the help text. Help texts declare parameters as "[TYPE key]"; an
// unknown type gives an error popup and declares nothing. A full registry or a null name
// registers nothing and gives 0 (logged). Safe to call from several threads.
uint16_t RegisterCommandWord(const char* name, const char* help_text);

// The id of the first word named so (byte comparison); 0 for a null or unknown name.
uint16_t GetCommandWordId(const char* name);

// The name of the word with the id, or null for an id outside the registry.
const char* GetCommandWordName(uint16_t id);

// Whether the command carries the word of that name; false for no command or an unknown id.
bool IsCommandWord(const Command* command, const char* name);

// Whether a word's name (null for none) is the name. A handler tries many names on each word,
// and most differ from it in their first letter, which is compared before the whole texts.
inline bool CommandWordNameIs(const char* word, const char* name) {
    return word && name && word[0] == name[0] && strcmp(word, name) == 0;
}

// The record with the id, or null for an id outside the registry.
const CommandWord* GetCommandWord(uint16_t id);

// Number of registered words.
int GetCommandWordCount();

// Deletes every record (shutdown and tests). No other thread may use the registry or hold
// its records meanwhile.
void ClearCommandWords();
