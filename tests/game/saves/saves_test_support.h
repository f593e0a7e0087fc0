// Shared set-up of the loader and saver tests: the real file system on fresh directories (the
// save area is <user>/save), product features and the cloud store chosen by the test, and
// profile files built in code.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/core/buffer.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "framework/services/app_delegate.h"
#include "tests/engine/data/file_system_test_support.h"

namespace saves_test {

// The product features the test switched on.
inline std::set<std::string>& Features() {
    static std::set<std::string> features;
    return features;
}

inline bool FeatureListed(const char* token) { return token && Features().count(token) > 0; }

// The cloud store: data by key.
inline std::map<std::string, std::string>& Cloud() {
    static std::map<std::string, std::string> cloud;
    return cloud;
}

inline bool CloudAvailable() { return true; }
inline void CloudSet(const char* key, const void* data, int size) {
    Cloud()[key] = std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}
inline dr_buffer_t* CloudGet(const char* key) {
    auto found = Cloud().find(key);
    if (found == Cloud().end()) return nullptr;
    dr_buffer_t* buffer = DR_CreateBuffer(static_cast<int32_t>(found->second.size()));
    if (!found->second.empty()) memcpy(buffer->data, found->second.data(), found->second.size());
    buffer->length = 0;  // handed out with the size in capacity
    buffer->read_position = 0;
    return buffer;
}
inline void CloudRemove(const char* key) { Cloud().erase(key); }

// Counts the restores it is told about.
class RestoreCounter : public AppDelegate {
public:
    void OnBackupRestored() override { restored++; }
    int restored = 0;
};

// The XML text of a profile database: "!INFO"/"time_active" and a "DATA" array whose node
// "payload" repeats the mark, so a mixed or cut file shows.
inline std::string ProfileText(uint32_t time_active, const std::string& mark = "m", int repeat = 1) {
    DMDatabase database;
    database.SetNodeValueFormat("!INFO", "time_active", "value", "%u", time_active);
    std::string payload;
    for (int i = 0; i < repeat; i++) payload += mark;
    database.SetNodeValue("DATA", "payload", "value", payload.c_str());
    dr_buffer_t* buffer = database.SerializeToXml();
    std::string text(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
    DR_ReleaseBuffer(buffer);
    return text;
}

// A binary container image with one segment per (name, data) pair.
inline std::string ContainerBytes(const std::map<std::string, std::string>& segments, bool compress = false) {
    BinaryContainer container;
    for (const auto& segment : segments) {
        container.AddSegment(segment.first.c_str(), segment.second.data(), static_cast<int32_t>(segment.second.size()),
                             true);
    }
    dr_buffer_t* buffer = container.SaveToBuffer(compress);
    std::string bytes(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
    DR_ReleaseBuffer(buffer);
    container.Close();
    return bytes;
}

// The engine's compressed block of the bytes.
inline std::string Compressed(const std::string& bytes) {
    dr_buffer_t* packed = DR_Compress(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::string text(reinterpret_cast<const char*>(packed->data), static_cast<size_t>(packed->capacity));
    DR_ReleaseBuffer(packed);
    return text;
}

// A new buffer holding the bytes, as the profile manager hands them to the saver.
inline dr_buffer_t* BufferOf(const std::string& bytes) {
    dr_buffer_t* buffer = DR_CreateBuffer(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty()) memcpy(buffer->data, bytes.data(), bytes.size());
    buffer->length = static_cast<int32_t>(bytes.size());
    buffer->read_position = 0;
    return buffer;
}

// The time active of a profile text, -1 when it is not a usable profile.
inline long TimeActiveOf(const std::string& text) {
    if (text.compare(0, 5, "<?xml") != 0) return -1;
    DMDatabase database;
    if (!database.LoadFromMemory(text.data(), text.size()) || database.GetArrayCount() == 0) return -1;
    const char* value = database.GetNodeValue("!INFO", "time_active", "value");
    return value ? strtol(value, nullptr, 10) : 0;
}

inline std::string BackupName(int number, const char* extension) {
    char name[64];
    snprintf(name, sizeof(name), "profile-backup-%.2d.%s", number, extension);
    return name;
}

// The file system of fs_test on fresh directories, features and cloud cleared, a delegate
// counting restores, and the profile databases the test registered unloaded afterwards.
class SavesTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        Features().clear();
        Cloud().clear();
        engine_->Set(&dr_api_t::DR_ProductFeatureExists, FeatureListed);
        dr_cloud_api_t* cloud = engine_->Fake(&dr_api_t::cloud);
        cloud->DR_Cloud_IsAvailable = CloudAvailable;
        cloud->DR_Cloud_SetData = CloudSet;
        cloud->DR_Cloud_GetData = CloudGet;
        cloud->DR_Cloud_RemoveData = CloudRemove;
        previous_delegate_ = GetAppDelegate();
        SetAppDelegate(&delegate);
        save = user + "/save";
    }

    void TearDown() override {
        SetAppDelegate(previous_delegate_);
        DataManager& data = DataManager::GetProgramInstance();
        data.UnloadDatabaseByName("save://index.xml");
        for (int slot = 0; slot < 4; slot++) {
            data.UnloadDatabaseByName(("save://" + std::to_string(slot) + "/profile.xml").c_str());
        }
        Features().clear();
        Cloud().clear();
        fs_test::FileSystemTest::TearDown();
    }

    // The slot folder on disk, made with its parents.
    std::string SlotFolder(int slot) {
        const std::string folder = save + "/" + std::to_string(slot);
        fs_test::MakeDirectories(folder);
        return folder;
    }

    std::string save;
    RestoreCounter delegate;

private:
    AppDelegate* previous_delegate_ = nullptr;
};

}  // namespace saves_test
