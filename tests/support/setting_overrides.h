// Engine settings a test sets for itself: each overridden setting's handle points at a value in
// the test's own store until Reset points it back at nothing, so the framework reads its default
// again. Reset before the store goes; the destructor resets too.
//
//   class MyTest : public ::testing::Test {
//       void SetUp() override { settings_.SetBoolean(SETTING_editor_undo_enabled, true); }
//       void TearDown() override { settings_.Reset(); }
//       test_support::SettingOverrides settings_;
//   };
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/key_value_store.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/services/engine_settings.h"

namespace test_support {

class SettingOverrides {
public:
    SettingOverrides() = default;
    ~SettingOverrides() { Reset(); }
    SettingOverrides(const SettingOverrides&) = delete;
    SettingOverrides& operator=(const SettingOverrides&) = delete;

    void SetBoolean(EngineSetting setting, bool on) {
        Handle(setting) = values_.SetKeyValueBoolean(std::to_string(setting).c_str(), on);
        overridden_.push_back(setting);
    }
    void SetInteger(EngineSetting setting, int32_t value) {
        Handle(setting) = values_.SetKeyValueInteger(std::to_string(setting).c_str(), value);
        overridden_.push_back(setting);
    }
    // Every overridden setting back to the framework's default.
    void Reset() {
        for (EngineSetting setting : overridden_) Handle(setting) = nullptr;
        overridden_.clear();
    }

private:
    static KeyValue*& Handle(EngineSetting setting) {
        return CobaltfernFramework::Instance().setting_handles[setting];
    }

    KeyValueStore values_;
    std::vector<EngineSetting> overridden_;
};

}  // namespace test_support
