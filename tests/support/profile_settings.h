// The profile manager's global settings for tests that run without it: while alive, the
// framework's profile services read and write the settings as the "!SETTINGS" array of a
// database the test keeps (one node per name, its text in "value"), as the profile index does.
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

}  // namespace test_support
