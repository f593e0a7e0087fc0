// The user-content service of this platform: the subscribed items are the folders below one
// configured "docs://" folder, and publishing copies a mod folder there and posts event 42.
// Without a configured folder there is no service and only local mods exist.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio_input_services/platform_services/platform_implementations.h"

class LocalUGCLinux : public UGCImplementation {
public:
    // Limits of what one upload copies and of what the folder lists.
    enum {
        kMaxItems = 1000,
        kMaxFilesPerItem = 10000,
        kMaxFolderDepth = 16,
        kMaxIdLength = 64,
        kMaxNameLength = 200,
    };
    static constexpr int64_t kMaxBytesPerItem = int64_t(1) << 30;

    // folder: the virtual folder of the items, a "docs://" path outside the mods folder.
    explicit LocalUGCLinux(std::string folder);
    ~LocalUGCLinux() override;
    const char* GetDisplayName() const override { return "LocalUGC"; }
    // Checks and creates the folder, reads which items this player published and lists the
    // items. False, with a log line, for a folder that is not a "docs://" folder of its own.
    bool Initialize() override;
    bool IsAvailable() override { return ready_; }
    // Carries out the oldest queued upload and posts its event 42.
    void Update() override;

    // Lists the folders below the folder whose names are item ids; records of items still
    // present keep their address, so pointers handed out stay valid.
    void RefreshItems() override;
    bool IsItemListReady() override { return true; }
    int GetItemCount() override { return static_cast<int>(items_.size()); }
    dr_ugc_item_t* GetItem(int index) override;
    void PassItem(void* item) override { (void)item; }
    // Removes the item's folder below the folder; nothing outside it, nothing for an id that
    // names no item folder.
    void UnsubscribeItem(const char* item_id) override;
    // Queues an upload and returns its handle (never null while available). The description
    // is copied. A refused upload (no title, a content folder that is not a "docs://" folder,
    // an update of an item this player did not publish) ends with a failure event.
    void* PublishItem(const dr_ugc_item_t* description) override;
    // There is no item browser: the log names the folder.
    void BrowseItems() override;

    // Item ids: 1 to 64 of A-Z, a-z, 0-9, '-' and '_' (so no "..", '/' or "://").
    static bool IsValidId(const char* id);
    // Names an upload copies: path characters only, not starting with '.', no "..", at most
    // 200 bytes.
    static bool IsValidName(const char* name);

    // The ids of the published-items list: one a line, invalid lines skipped, at most kMaxItems.
    static std::set<std::string> ParsePublishedList(const char* text, size_t size);

    const std::string& GetNativeFolder() const { return native_; }

private:
    struct Item {
        std::string id, title, content_folder;
        dr_ugc_item_t record{};
    };
    struct Upload {
        void* handle;
        std::string id, title, content_folder;
        bool subscribe;
        std::string refusal;  // empty when the upload may go ahead
    };

    bool RunUpload(const Upload& upload);
    std::string NewItemId() const;
    void LoadPublished();
    bool SavePublished() const;
    std::string ReadTitle(const std::string& content_folder, const std::string& fallback) const;
    // A content folder an upload may copy: a "docs://" folder outside this service's folder.
    bool IsUploadSource(const char* content_folder, std::string* native) const;

    std::string folder_;  // virtual, without a trailing '/'
    std::string native_;
    bool ready_ = false;
    std::vector<Item*> items_;                    // listed, in name order
    std::vector<std::unique_ptr<Item>> records_;  // every record handed out, until destruction
    std::set<std::string> published_;
    std::deque<Upload> uploads_;
    uintptr_t next_handle_ = 1;
};
