// The cloud store of this platform: one file per key in a folder of the user directory,
// replaced by writing a temporary file and renaming it, so a reader never sees half a value.
// A change another process makes to the folder becomes engine event 41.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/audio_input_services/platform_services/platform_implementations.h"

class FileCloudLinux : public CloudImplementation {
public:
    // directory: the native folder that holds the values (created when missing).
    explicit FileCloudLinux(std::string directory);
    const char* GetDisplayName() const override { return "FileCloud"; }
    // Creates the folder, notes what it holds and stores "time" (8 bytes, now in seconds).
    // False when the folder cannot be made.
    bool Initialize() override;
    // Looks at the folder; a value written, replaced or removed by someone else posts event 41.
    void Update() override;
    void SetData(const char* key, const void* bytes, int size) override;
    // Null for a missing key, an empty value or a refused key.
    dr_buffer_t* GetData(const char* key) override;
    void RemoveData(const char* key) override;

    // True for keys that name one file inside the folder: not empty, at most 200 bytes, no
    // '/' or '\', no "..", not starting with '.', no control characters.
    static bool IsValidKey(const char* key);

private:
    struct Stamp {
        uint64_t inode;
        int64_t modified_ns;
        int64_t size;
        bool operator!=(const Stamp& other) const {
            return inode != other.inode || modified_ns != other.modified_ns || size != other.size;
        }
    };
    std::map<std::string, Stamp> Scan() const;
    void Note(const std::string& key);
    std::string PathOf(const std::string& key) const { return directory_ + "/" + key; }

    std::string directory_;
    bool ready_ = false;
    // What the folder held after this process's last look or write.
    std::map<std::string, Stamp> known_;
    unsigned temporary_counter_ = 0;
};
