// stand-in(saves): packets are written on the flushing thread, each batch inside one mount of
// "save"; the threaded saver replaces this file.
#include "game/saves/profile_saver.h"

#include <vector>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"

namespace {

std::vector<SavePacket*>& Pending() {
    static std::vector<SavePacket*> pending;
    return pending;
}

bool g_loading = false;
dr_mutex_t* g_load_save_mutex = nullptr;

void Write(const SavePacket* packet) {
    dr_file_system_api_t* fs = dr->fs;
    if (packet->kind == SAVE_PACKET_REMOVE_FILE) {
        fs->DR_FileSystem_DeleteFile(packet->path.c_str());
    } else if (packet->kind == SAVE_PACKET_DELETE_FOLDER) {
        fs->DR_FileSystem_DeleteDirectory(String::Format("save://%i", packet->slot).c_str(), false);
    } else {
        if (packet->slot >= 0) fs->DR_FileSystem_CreateDirectory(String::Format("save://%i", packet->slot).c_str());
        dr_file_t* file = fs->DR_FileSystem_OpenFile(packet->path.c_str(), "wb");
        if (!file) return;
        fs->DR_FileSystem_WriteFile(packet->buffer->data, static_cast<size_t>(packet->buffer->length), file);
        fs->DR_FileSystem_CloseFile(file);
    }
}

}  // namespace

ProfileSaver::~ProfileSaver() {
    for (SavePacket* packet : Pending()) {
        DR_ReleaseBuffer(packet->buffer);
        delete packet;
    }
    Pending().clear();
}

void ProfileSaver::Init(dr_mutex_t* load_save_mutex, bool cloud_available) {
    (void)cloud_available;
    g_load_save_mutex = load_save_mutex;
}

void ProfileSaver::LockPackets() {}

void ProfileSaver::QueueGlobalFile(const char* name, dr_buffer_t* buffer, int32_t kind) {
    auto* packet = new SavePacket;
    packet->buffer = buffer;
    packet->path = String::Format("save://%s", name);
    packet->slot = -1;
    packet->kind = kind;
    Pending().push_back(packet);
}

void ProfileSaver::QueueProfileFile(int32_t slot, const char* name, dr_buffer_t* buffer, int32_t kind) {
    auto* packet = new SavePacket;
    packet->buffer = buffer;
    packet->path = String::Format("save://%i/%s", slot, name);
    packet->slot = slot;
    packet->kind = kind;
    Pending().push_back(packet);
}

void ProfileSaver::QueueDeleteFolder(int32_t slot) {
    auto* packet = new SavePacket;
    packet->slot = slot;
    packet->kind = SAVE_PACKET_DELETE_FOLDER;
    Pending().push_back(packet);
}

bool ProfileSaver::Flush() {
    if (Pending().empty()) return false;
    if (g_loading) return true;
    if (g_load_save_mutex) dr->threading->DR_Threading_LockMutex(g_load_save_mutex);
    const bool mounted = dr->fs->DR_FileSystem_Mount("save", 0);
    for (SavePacket* packet : Pending()) {
        if (mounted) Write(packet);
        DR_ReleaseBuffer(packet->buffer);
        delete packet;
    }
    Pending().clear();
    if (mounted) dr->fs->DR_FileSystem_Unmount("save");
    if (g_load_save_mutex) dr->threading->DR_Threading_UnlockMutex(g_load_save_mutex);
    return true;
}

void ProfileSaver::BeginLoad() { g_loading = true; }

void ProfileSaver::EndLoad() {
    g_loading = false;
    Flush();
}

void ProfileSaver::WaitForThread() {}

void ProfileSaver::Shutdown() { Flush(); }
