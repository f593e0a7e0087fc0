// Writing the profile files: the game thread queues save packets (finished buffers with their
// paths) under the packet lock and flushes; the "ProfileSaver" thread, or the flushing thread
// when saving is not threaded, writes a whole batch under the "ProfileLoadSave" mutex.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

struct dr_buffer_t;
struct dr_mutex_t;

enum SavePacketKind : int32_t {
    SAVE_PACKET_REMOVE_FILE = 0,
    SAVE_PACKET_WRITE_FILE = 1,
    SAVE_PACKET_DELETE_FOLDER = 2,
};

struct SavePacket {
    dr_buffer_t* buffer = nullptr;  // owned; null for removals and folder deletes
    String path;                    // "save://index.xml", "save://%i/%s"; empty for kind 2
    int32_t slot = -1;              // 0-3, or -1 outside the slot folders
    int32_t kind = SAVE_PACKET_WRITE_FILE;
};

class ProfileSaver {
public:
    ProfileSaver() = default;
    ~ProfileSaver();
    ProfileSaver(const ProfileSaver&) = delete;
    ProfileSaver& operator=(const ProfileSaver&) = delete;

    // Stores the shared mutex and the cloud flag; creates the packet mutex "ProfileSavePacket".
    void Init(dr_mutex_t* load_save_mutex, bool cloud_available);

    // Producer side, on the game thread: take the packet lock, queue, then Flush (which
    // releases the lock). The saver owns every queued buffer.
    void LockPackets();
    void QueueGlobalFile(const char* name, dr_buffer_t* buffer, int32_t kind);
    void QueueProfileFile(int32_t slot, const char* name, dr_buffer_t* buffer, int32_t kind);
    void QueueDeleteFolder(int32_t slot);
    // Hands the pending packets to the writer and releases the packet lock; true when there
    // were pending packets.
    bool Flush();

    // While a load holds the save mount, flushed packets stay queued; EndLoad hands them on.
    void BeginLoad();
    void EndLoad();

    // Returns once the writer thread has ended.
    void WaitForThread();
    // Waits for the writer, then destroys the packet mutex.
    void Shutdown();
};
