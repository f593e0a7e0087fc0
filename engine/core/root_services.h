// The small root services of the services table: memory, string lists, the virtual-key
// state table, the pointer position, developer mode and the shutdown signal.
#pragma once

#include <cstddef>
#include <cstdint>

// A list of texts handed out by the file system (DR_FileSystem_FindFiles,
// DR_FileSystem_GetSearchPaths) and released with DR_ReleaseStringList.
// Allocation, which DR_ReleaseStringList undoes: each text with malloc (a zero-terminated
// copy), the items array with new char*[count], the record with new dr_string_list_t.
// An empty list has a null items array and count 0.
struct dr_string_list_t {
    char** items;
    int count;
};

// A position of two floats.
struct dr_vector2_t {
    float x;
    float y;
};

// Key numbers 1 to 2047 are valid; 0 is never used.
enum { DR_KEY_STATE_COUNT = 2048 };

// Heap memory from the system allocator. Sizes above 4 GiB are refused; a refused or
// failed allocation logs "Failed to allocate %zu bytes of memory." at level 2 and gives null.
void* DR_Alloc(size_t size);
void DR_Free(void* memory);

// Frees every text, the items array and the record; null is ignored.
void DR_ReleaseStringList(dr_string_list_t* list);

// Integer state of a key (3 held and pressed since last read, 1 held, 0 up); 0 outside
// 1..2047. Reading a key from 1 to 255 clears its pressed-since-last-read bit (value 2)
// in the table; the value returned still has it.
int DR_GetKeyStatei(int key);
// Float state of a key; 0 outside 1..2047.
float DR_GetKeyStatef(int key);
// Store a key state; keys outside 1..2047 are ignored.
void DR_SetKeyStatei(int key, int value);
void DR_SetKeyStatef(int key, float value);

// Pointer 0 reads the float states of keys 504 and 505; any other pointer gives (0, 0).
dr_vector2_t DR_GetMousePosition(int pointer_index);

bool DR_IsDeveloperModeEnabled();

// The first call logs the time of the signal and sets the shutdown flag, which stays set.
// Every call sets the quit flag of the loaded program descriptor.
void DR_SignalShutdown();
bool DR_IsShutdownSignalled();

// Does nothing.
void DR_PlatformNoOperationB();

// The engine's system information text; owned by the engine, never null.
const char* DR_GetPlatformInfoText();
