// The profile manager's services for tests that run without it.
// ProfileSettingsOver: while alive, the global settings are the "!SETTINGS" array of a database
// the test keeps (one node per name, its text in "value"), as the profile index holds them.
// CountedProfileSaves: while alive, each request to save the profiles is counted.
#pragma once

#include <cstring>

#include "engine/data/data_manager.h"
#include "framework/screens/profile_services.h"

namespace test_support {

class ProfileSettingsOver {
public:
    explicit ProfileSettingsOver(DMDatabase* database) {
        Database() = database;
        ProfileServices& services = GetProfileServices();
        saved_ = services;
        services.get_setting = [](const char* name) {
            return Database() && name ? Database()->GetNodeValue("!SETTINGS", name, "value") : nullptr;
        };
        services.set_setting = [](const char* name, const char* text) {
            if (!Database() || !name || !text) return;
            const char* stored = Database()->GetNodeValue("!SETTINGS", name, "value");
            if (!stored || strcmp(stored, text) != 0) Database()->SetNodeValue("!SETTINGS", name, "value", text);
        };
        services.remove_setting = [](const char* name) {
            DMArray* settings = Database() && name ? Database()->FindArray("!SETTINGS") : nullptr;
            if (settings) settings->RemoveNode(name);
        };
        services.get_setting_count = [] { return Database() ? Database()->GetNodeCount("!SETTINGS") : 0; };
        services.get_setting_name_at = [](int index) -> const char* {
            const DMArray* settings = Database() ? Database()->FindArray("!SETTINGS") : nullptr;
            const DMNode* node = settings ? settings->GetNodeAt(index) : nullptr;
            return node ? node->GetId() : nullptr;
        };
    }
    ~ProfileSettingsOver() {
        GetProfileServices() = saved_;
        Database() = nullptr;
    }
    ProfileSettingsOver(const ProfileSettingsOver&) = delete;
    ProfileSettingsOver& operator=(const ProfileSettingsOver&) = delete;

private:
    static DMDatabase*& Database() {
        static DMDatabase* database = nullptr;
        return database;
    }
    ProfileServices saved_;
};

class CountedProfileSaves {
public:
    CountedProfileSaves() {
        saved_ = GetProfileServices().save_profiles;
        Count() = 0;
        GetProfileServices().save_profiles = [] { Count()++; };
    }
    ~CountedProfileSaves() { GetProfileServices().save_profiles = saved_; }
    CountedProfileSaves(const CountedProfileSaves&) = delete;
    CountedProfileSaves& operator=(const CountedProfileSaves&) = delete;

    int count() const { return Count(); }

private:
    static int& Count() {
        static int count = 0;
        return count;
    }
    void (*saved_)() = nullptr;
};

}  // namespace test_support
