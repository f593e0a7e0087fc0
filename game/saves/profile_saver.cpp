// Writing the profile files: packets queued on the game thread are written as one batch by the
// "ProfileSaver" thread (or by the flushing thread when saving is not threaded), each file
// whole through the save mount, with the previous good profile kept as a backup pair.
#include "game/saves/profile_saver.h"

#include <cstring>
#include <utility>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"
#include "framework/services/program_info.h"
#include "game/saves/profile_loader.h"

namespace {

const int32_t kBackupCount = 10;
const int32_t kGatherMilliseconds = 100;
// The gather is slept in steps this long, so that it can end early once shutdown is signalled.
const int32_t kGatherStepMilliseconds = 5;

// The slot of a "save://%i/profile.xml" write, -1 for any other packet.
int32_t ProfileXmlSlot(const SavePacket& packet) {
    if (packet.kind != SAVE_PACKET_WRITE_FILE || packet.slot < 0 || packet.slot > 3) return -1;
    return TextEndsWith(packet.path.c_str(), "/profile.xml") ? packet.slot : -1;
}

bool ShutdownSignalled() { return dr->DR_IsShutdownSignalled && dr->DR_IsShutdownSignalled(); }

// Whether a newer packet makes an older one pointless: the same file, or the same folder.
bool Replaces(const SavePacket& newer, const SavePacket& older) {
    if (newer.kind == SAVE_PACKET_DELETE_FOLDER || older.kind == SAVE_PACKET_DELETE_FOLDER) {
        return newer.kind == older.kind && newer.slot == older.slot;
    }
    return newer.path.Length() == older.path.Length() && strcmp(newer.path.c_str(), older.path.c_str()) == 0;
}

// The raw bytes of a file on disk; false when it cannot be read whole.
bool ReadRaw(const char* path, Array<uint8_t>* bytes) {
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "rb");
    if (!file) return false;
    const int64_t size = file->size;
    bool whole = size >= 0 && size <= INT32_MAX;
    if (whole) {
        for (int64_t i = 0; i < size; i++) bytes->Add(0);
        whole = size == 0 || dr->fs->DR_FileSystem_ReadFile(bytes->Items(), static_cast<size_t>(size), file) ==
                                 static_cast<size_t>(size);
    }
    dr->fs->DR_FileSystem_CloseFile(file);
    return whole;
}

// A write to the save mount that failed half-way must not reach the disk: the path's pending
// content is set back to what the disk holds (or dropped when the disk has no such file).
void DiscardPendingWrite(const char* path) {
    Array<uint8_t> old_bytes;
    if (!SaveFileExists(path)) {
        dr->fs->DR_FileSystem_DeleteFile(path);
        return;
    }
    if (!ReadRaw(path, &old_bytes)) return;
    if (dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "wb")) {
        if (old_bytes.Count() > 0) {
            dr->fs->DR_FileSystem_WriteFile(old_bytes.Items(), static_cast<size_t>(old_bytes.Count()), file);
        }
        dr->fs->DR_FileSystem_CloseFile(file);
    }
}

}  // namespace

ProfileSaver::~ProfileSaver() {
    for (Array<SavePacket>* queue : {&queues_[0], &queues_[1], &retry_}) {
        for (SavePacket& packet : *queue) DR_ReleaseBuffer(packet.buffer);
        queue->Clear();
    }
}

void ProfileSaver::Init(dr_mutex_t* load_save_mutex, bool cloud_available) {
    load_save_mutex_ = load_save_mutex;
    cloud_available_ = cloud_available;
    packet_mutex_ = dr->threading->DR_Threading_CreateMutex("ProfileSavePacket");
    threaded_ = ProgramInfo::IsMultithreadedSavingEnabled();
    backups_ = ProgramInfo::ProductFeatureExists("SAVEGAME_BACKUPS");
    pending_index_ = 0;
    processing_index_ = 1;
    load_depth_ = 0;
    for (bool& created : folder_created_) created = false;
}

void ProfileSaver::LockPackets() {
    if (packet_mutex_) dr->threading->DR_Threading_LockMutex(packet_mutex_);
}

void ProfileSaver::RemovePacketAt(int32_t index) {
    Array<SavePacket>& pending = queues_[pending_index_];
    if (index < 0 || index >= pending.Count()) return;
    DR_ReleaseBuffer(pending[index].buffer);
    pending[index].buffer = nullptr;
    pending.RemoveAt(index);
}

void ProfileSaver::AddPacket(dr_buffer_t* buffer, const String& path, int32_t slot, int32_t kind) {
    SavePacket packet;
    packet.buffer = buffer;
    packet.path = path;
    packet.slot = slot;
    packet.kind = kind;
    Array<SavePacket>& pending = queues_[pending_index_];
    for (int32_t i = 0; i < pending.Count(); i++) {
        if (kind != SAVE_PACKET_DELETE_FOLDER && pending[i].kind != SAVE_PACKET_DELETE_FOLDER &&
            Replaces(packet, pending[i])) {
            RemovePacketAt(i);
            break;
        }
    }
    pending.Add(std::move(packet));
}

void ProfileSaver::QueueGlobalFile(const char* name, dr_buffer_t* buffer, int32_t kind) {
    AddPacket(buffer, String::Format("save://%s", name ? name : ""), -1, kind);
}

void ProfileSaver::QueueProfileFile(int32_t slot, const char* name, dr_buffer_t* buffer, int32_t kind) {
    AddPacket(buffer, String::Format("save://%i/%s", slot, name ? name : ""), slot, kind);
}

void ProfileSaver::QueueDeleteFolder(int32_t slot) {
    for (const SavePacket& packet : queues_[pending_index_]) {
        if (packet.kind == SAVE_PACKET_DELETE_FOLDER && packet.slot == slot) return;
    }
    AddPacket(nullptr, String(), slot, SAVE_PACKET_DELETE_FOLDER);
}

void ProfileSaver::RequeueRetries() {
    if (retry_.Count() == 0) return;
    Array<SavePacket>& pending = queues_[pending_index_];
    Array<SavePacket> merged;
    for (SavePacket& old_packet : retry_) {
        bool replaced = false;
        for (const SavePacket& packet : pending) replaced = replaced || Replaces(packet, old_packet);
        if (replaced) {
            DR_ReleaseBuffer(old_packet.buffer);
            old_packet.buffer = nullptr;
        } else {
            merged.Add(std::move(old_packet));
        }
    }
    retry_.Clear();
    for (SavePacket& packet : pending) merged.Add(std::move(packet));
    pending.Clear();
    pending.Swap(merged);
}

bool ProfileSaver::HandOver() {
    Array<SavePacket>& pending = queues_[pending_index_];
    if (cloud_available_) {
        for (SavePacket& packet : pending) {
            if (packet.kind == SAVE_PACKET_WRITE_FILE && packet.buffer && dr->cloud && dr->cloud->DR_Cloud_SetData) {
                dr->cloud->DR_Cloud_SetData(packet.path.c_str(), packet.buffer->data, packet.buffer->length);
            }
            DR_ReleaseBuffer(packet.buffer);
            packet.buffer = nullptr;
        }
        pending.Clear();
        return true;
    }
    // The writer thread shares the queues through the packet lock; a saver never initialised
    // has none, so it writes the batch here.
    if (threaded_ && packet_mutex_) {
        if (thread_running_.load(std::memory_order_acquire)) return true;
        thread_running_.store(1, std::memory_order_release);
        if (dr->threading->DR_Threading_CreateThread("ProfileSaver", ThreadMain, this, 0) != 0) return true;
        // Without a thread the batch is written here rather than left behind.
        thread_running_.store(0, std::memory_order_release);
    }
    std::swap(pending_index_, processing_index_);
    ProcessQueue();
    return true;
}

bool ProfileSaver::Flush() {
    RequeueRetries();
    bool had_packets = queues_[pending_index_].Count() > 0;
    // A load holds the save mount: the packets wait for EndLoad.
    if (had_packets && load_depth_ == 0) HandOver();
    if (packet_mutex_) dr->threading->DR_Threading_UnlockMutex(packet_mutex_);
    return had_packets;
}

bool ProfileSaver::FlushAndWait() {
    const bool had_packets = Flush();
    // The writer thread takes every packet queued before it ends, these included.
    WaitForThread();
    return had_packets;
}

void ProfileSaver::BeginLoad() {
    LockPackets();
    load_depth_++;
    if (packet_mutex_) dr->threading->DR_Threading_UnlockMutex(packet_mutex_);
}

void ProfileSaver::EndLoad() {
    LockPackets();
    if (load_depth_ > 0) load_depth_--;
    if (load_depth_ == 0) {
        RequeueRetries();
        if (queues_[pending_index_].Count() > 0) HandOver();
    }
    if (packet_mutex_) dr->threading->DR_Threading_UnlockMutex(packet_mutex_);
}

void ProfileSaver::ThreadMain(void* data) {
    ProfileSaver* saver = static_cast<ProfileSaver*>(data);
    for (;;) {
        // Requests arriving meanwhile join the same batch. Once shutdown is signalled the
        // batch is written at once: the process waits for this thread before it ends.
        for (int32_t waited = 0; waited < kGatherMilliseconds && !ShutdownSignalled();
             waited += kGatherStepMilliseconds) {
            dr->threading->DR_Threading_Sleep(kGatherStepMilliseconds);
        }
        saver->LockPackets();
        const bool hold = saver->load_depth_ > 0;
        if (!hold) std::swap(saver->pending_index_, saver->processing_index_);
        dr->threading->DR_Threading_UnlockMutex(saver->packet_mutex_);
        if (!hold) {
            const uint32_t start = saver->ProcessQueue();
            dr->DR_Log(0, "Saved profiles in a separate thread in %i ms.", static_cast<int>(dr->DR_GetTime() - start));
        }
        saver->LockPackets();
        // A load in progress hands the batch on itself when it ends.
        if (saver->load_depth_ > 0 || saver->queues_[saver->pending_index_].Count() == 0) {
            saver->thread_running_.store(0, std::memory_order_release);
            dr->threading->DR_Threading_UnlockMutex(saver->packet_mutex_);
            return;
        }
        dr->threading->DR_Threading_UnlockMutex(saver->packet_mutex_);
    }
}

uint32_t ProfileSaver::ProcessQueue() {
    const uint32_t start = dr->DR_GetTime();
    Array<SavePacket>& queue = queues_[processing_index_];
    if (queue.Count() == 0) return start;
    Array<SavePacket> failed;
    if (load_save_mutex_) dr->threading->DR_Threading_LockMutex(load_save_mutex_);
    const bool mounted = dr->fs->DR_FileSystem_Mount("save", 0);
    if (!mounted) {
        dr->DR_Log(1, "ProfileSaver failed to mount 'save' mount point.");
        for (SavePacket& packet : queue) {
            failed.Add(std::move(packet));
            packet.buffer = nullptr;
        }
    } else {
        // The save mount writes its files in the order they were opened: the backups of the
        // slots about to be replaced go first, then everything else, and each profile.xml
        // last, so a profile text on disk is never newer than its binary file.
        if (backups_) {
            for (const SavePacket& packet : queue) {
                if (ProfileXmlSlot(packet) >= 0) BackUpProfile(packet.slot);
            }
        }
        Array<SavePacket> written;
        for (int32_t pass = 0; pass < 2; pass++) {
            for (SavePacket& packet : queue) {
                if ((ProfileXmlSlot(packet) >= 0) != (pass == 1)) continue;
                if (ProcessPacket(&packet)) {
                    written.Add(std::move(packet));
                } else {
                    failed.Add(std::move(packet));
                }
                packet.buffer = nullptr;
            }
        }
        dr->fs->DR_FileSystem_Unmount("save");
        CheckWritten(&written, &failed);
    }
    queue.Clear();
    if (load_save_mutex_) dr->threading->DR_Threading_UnlockMutex(load_save_mutex_);

    if (failed.Count() > 0) {
        // Kept for the next flush; a newer failure of the same file replaces an older one.
        LockPackets();
        for (SavePacket& packet : failed) {
            for (int32_t i = retry_.Count() - 1; i >= 0; i--) {
                if (Replaces(packet, retry_[i])) {
                    DR_ReleaseBuffer(retry_[i].buffer);
                    retry_[i].buffer = nullptr;
                    retry_.RemoveAt(i);
                }
            }
            retry_.Add(std::move(packet));
        }
        dr->threading->DR_Threading_UnlockMutex(packet_mutex_);
    }
    return start;
}

void ProfileSaver::CheckWritten(Array<SavePacket>* written, Array<SavePacket>* failed) {
    bool any_write = false;
    for (const SavePacket& packet : *written) any_write = any_write || packet.kind == SAVE_PACKET_WRITE_FILE;
    // The mount reaches the disk only as it unmounts, where a full disk or a folder that cannot
    // be written shows: each written file is read back, and one that does not hold its new
    // bytes is kept for a retry. The file system replaces a file whole or not at all, so the
    // previous file is still there, whole.
    const bool mounted = any_write && dr->fs->DR_FileSystem_Mount("save", 0);
    for (SavePacket& packet : *written) {
        bool on_disk = true;
        if (mounted && packet.kind == SAVE_PACKET_WRITE_FILE) {
            const int32_t size = packet.buffer && packet.buffer->data ? packet.buffer->length : 0;
            Array<uint8_t> bytes;
            on_disk = ReadRaw(packet.path.c_str(), &bytes) && bytes.Count() == size &&
                      (size == 0 || memcmp(bytes.Items(), packet.buffer->data, static_cast<size_t>(size)) == 0);
        }
        if (on_disk) {
            DR_ReleaseBuffer(packet.buffer);
        } else {
            dr->DR_Log(2, "ProfileSaver could not write '%s': the previous file is kept, and the save is tried again.",
                       packet.path.c_str());
            failed->Add(std::move(packet));
        }
        packet.buffer = nullptr;
    }
    written->Clear();
    if (mounted) dr->fs->DR_FileSystem_Unmount("save");
}

bool ProfileSaver::ProcessPacket(SavePacket* packet) {
    switch (packet->kind) {
        case SAVE_PACKET_REMOVE_FILE:
            // A missing file is not an error.
            dr->fs->DR_FileSystem_DeleteFile(packet->path.c_str());
            return true;
        case SAVE_PACKET_WRITE_FILE:
            if (packet->slot >= 0 && packet->slot <= 3 && !folder_created_[packet->slot]) {
                folder_created_[packet->slot] =
                    dr->fs->DR_FileSystem_CreateDirectory(String::Format("save://%i", packet->slot).c_str());
            }
            return WritePacket(packet);
        case SAVE_PACKET_DELETE_FOLDER:
            if (packet->slot >= 0 && packet->slot <= 3) {
                dr->fs->DR_FileSystem_DeleteDirectory(String::Format("save://%i", packet->slot).c_str(), false);
                folder_created_[packet->slot] = false;
            }
            return true;
        default: return true;
    }
}

bool ProfileSaver::WritePacket(const SavePacket* packet) {
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(packet->path.c_str(), "w");
    if (!file) {
        dr->DR_Log(1, "ProfileSaver failed to open file '%s'.", packet->path.c_str());
        return false;
    }
    const size_t size = packet->buffer && packet->buffer->data && packet->buffer->length > 0
                            ? static_cast<size_t>(packet->buffer->length)
                            : 0;
    const size_t written = size ? dr->fs->DR_FileSystem_WriteFile(packet->buffer->data, size, file) : 0;
    dr->fs->DR_FileSystem_CloseFile(file);
    if (written < size) {
        dr->DR_Log(1, "ProfileSaver failed to write to file '%s'.", packet->path.c_str());
        DiscardPendingWrite(packet->path.c_str());
        return false;
    }
    return true;
}

void ProfileSaver::BackUpProfile(int32_t slot) {
    const String folder = String::Format("save://%i", slot);
    const String profile_xml = folder + "/profile.xml";
    const String profile_bin = folder + "/profile.bin";
    // Only a pair that loads is worth keeping.
    dr_buffer_t* buffer = nullptr;
    uint32_t time_active = 0;
    bool good = ReadProfileFile(profile_xml.c_str(), &buffer) == PROFILE_LOAD_OK &&
                ProfileLoader::ParseProfileBytes(buffer, &time_active);
    DR_ReleaseBuffer(buffer);
    if (!good || !ProfileLoader::BinaryFileIsUsable(profile_bin.c_str())) return;

    // The pair replaces, in this order of preference: a backup of the same play time, a free
    // number, a damaged backup, the backup with the least play time (the lower number on a tie).
    int32_t same = -1;
    int32_t free_number = -1;
    int32_t damaged = -1;
    int32_t least = -1;
    uint32_t least_time = 0;
    for (int32_t number = 0; number < kBackupCount; number++) {
        const String xml = ProfileBackupPath(folder.c_str(), number, "xml");
        if (!SaveFileExists(xml.c_str())) {
            if (free_number < 0) free_number = number;
            continue;
        }
        uint32_t backup_time = 0;
        buffer = nullptr;
        const bool usable = ReadProfileFile(xml.c_str(), &buffer) == PROFILE_LOAD_OK &&
                            ProfileLoader::ParseProfileBytes(buffer, &backup_time);
        DR_ReleaseBuffer(buffer);
        if (!usable) {
            if (damaged < 0) damaged = number;
        } else if (backup_time == time_active) {
            if (same < 0) same = number;
        } else if (least < 0 || backup_time < least_time) {
            least = number;
            least_time = backup_time;
        }
    }
    const int32_t number = same >= 0 ? same : free_number >= 0 ? free_number : damaged >= 0 ? damaged : least;
    if (number < 0) return;
    const String backup_xml = ProfileBackupPath(folder.c_str(), number, "xml");
    const String backup_bin = ProfileBackupPath(folder.c_str(), number, "bin");
    // A backup counts only through its text, which goes first (at once) and comes back last
    // (when the mount writes): a pair is never seen half replaced.
    dr->fs->DR_FileSystem_DeleteFile(backup_xml.c_str());
    bool copied = true;
    if (SaveFileExists(profile_bin.c_str())) {
        copied = CopySaveFile(profile_bin.c_str(), backup_bin.c_str());
    } else if (SaveFileExists(backup_bin.c_str())) {
        dr->fs->DR_FileSystem_DeleteFile(backup_bin.c_str());
    }
    copied = copied && CopySaveFile(profile_xml.c_str(), backup_xml.c_str());
    if (!copied) dr->DR_Log(1, "ProfileSaver failed to keep a backup of '%s'.", profile_xml.c_str());
}

void ProfileSaver::WaitForThread() {
    while (thread_running_.load(std::memory_order_acquire)) dr->threading->DR_Threading_Sleep(1);
    // The thread clears the flag while it still holds the packet lock; once the lock is free
    // again it touches nothing of the saver any more.
    if (packet_mutex_) {
        LockPackets();
        dr->threading->DR_Threading_UnlockMutex(packet_mutex_);
    }
}

void ProfileSaver::Shutdown() {
    WaitForThread();
    if (!packet_mutex_) return;
    // What is still queued (also held for a load) or waiting for a retry is written once more,
    // here; what fails now is reported and dropped.
    LockPackets();
    load_depth_ = 0;
    RequeueRetries();
    if (queues_[pending_index_].Count() > 0 && !cloud_available_) {
        std::swap(pending_index_, processing_index_);
        ProcessQueue();
    } else if (queues_[pending_index_].Count() > 0) {
        HandOver();
    }
    for (SavePacket& packet : retry_) {
        dr->DR_Log(1, "ProfileSaver could not save '%s' before shutting down.", packet.path.c_str());
        DR_ReleaseBuffer(packet.buffer);
        packet.buffer = nullptr;
    }
    retry_.Clear();
    dr->threading->DR_Threading_UnlockMutex(packet_mutex_);
    dr->threading->DR_Threading_DestroyMutex(packet_mutex_);
    packet_mutex_ = nullptr;
}

int32_t ProfileSaver::GetPendingCount() {
    LockPackets();
    const int32_t count = queues_[pending_index_].Count();
    if (packet_mutex_) dr->threading->DR_Threading_UnlockMutex(packet_mutex_);
    return count;
}

int32_t ProfileSaver::GetRetryCount() {
    LockPackets();
    const int32_t count = retry_.Count();
    if (packet_mutex_) dr->threading->DR_Threading_UnlockMutex(packet_mutex_);
    return count;
}
