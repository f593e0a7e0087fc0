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

// The bytes written are buffer->data[0 .. buffer->length).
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
    // As Flush, then returns only once the writer has written them (or kept them for a retry).
    bool FlushAndWait();

    // While a load holds the save mount, flushed packets stay queued; EndLoad hands them on.
    void BeginLoad();
    void EndLoad();

    // Returns once the writer thread has ended.
    void WaitForThread();
    // Waits for the writer, writes what is still queued or waiting for a retry (once more),
    // then destroys the packet mutex.
    void Shutdown();

    // Packets in the pending queue and packets kept for a retry; for tests and the manager.
    int32_t GetPendingCount();
    int32_t GetRetryCount();

private:
    static void ThreadMain(void* data);
    // Writes the processing queue under the "ProfileLoadSave" mutex and empties it; packets
    // that could not be carried out are moved to the retry list. Returns the engine time
    // (milliseconds) at its start.
    uint32_t ProcessQueue();
    // After the unmount: the written packets whose file does not hold their bytes move to
    // failed; the others are released. Under the "ProfileLoadSave" mutex.
    void CheckWritten(Array<SavePacket>* written, Array<SavePacket>* failed);
    // False when the packet could not be carried out and should be tried again.
    bool ProcessPacket(SavePacket* packet);
    bool WritePacket(const SavePacket* packet);
    // Keeps the previous good pair of the slot's profile files as a backup pair.
    void BackUpProfile(int32_t slot);
    // Removes the pending packet at the index, releasing its buffer; the later ones keep
    // their order.
    void RemovePacketAt(int32_t index);
    void AddPacket(dr_buffer_t* buffer, const String& path, int32_t slot, int32_t kind);
    // Puts the packets kept for a retry in front of the pending queue, except those that a
    // newer pending packet for the same path (or slot folder) replaces. Under the packet lock.
    void RequeueRetries();
    // Hands the pending packets to the writer; the packet lock is held and stays held.
    bool HandOver();

    dr_mutex_t* load_save_mutex_ = nullptr;
    // Lock order: "ProfileSavePacket" before "ProfileLoadSave". Guards both queues, the
    // indexes, the retry list, load_depth_ and the start of the thread.
    dr_mutex_t* packet_mutex_ = nullptr;
    Array<SavePacket> queues_[2];
    int32_t pending_index_ = 0;
    int32_t processing_index_ = 1;
    // Packets whose mount, open or write failed, oldest first, waiting for the next flush.
    Array<SavePacket> retry_;
    std::atomic<uint8_t> thread_running_{0};
    // Touched only by the writer (the thread, or the flushing caller without threads).
    bool folder_created_[4] = {false, false, false, false};
    bool cloud_available_ = false;
    bool threaded_ = true;
    bool backups_ = false;
    // Nesting depth of BeginLoad; while above 0 flushed packets wait in the pending queue.
    int32_t load_depth_ = 0;
};
