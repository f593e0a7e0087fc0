// Recording stand-ins for the services the key-value tests install in `dr`: popups are
// kept as their formatted texts (tests/support/recorded_messages.h), log lines are dropped.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "tests/support/recorded_messages.h"

namespace {

using test_support::IgnoreLog;
using test_support::RecordPopup;

// The texts of the popups since the last ClearPopups(), in order.
inline std::vector<std::string> Popups() { return test_support::Texts(test_support::MessageKind::kPopup); }

inline void ClearPopups() { test_support::ClearMessages(); }

// Each test runs with a services table of these stand-ins alone in `dr` (api_); the table
// that was there comes back after.
class PopupRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_dr_ = dr;
        api_ = dr_api_t{};
        api_.DR_Popup = RecordPopup;
        api_.DR_Log = IgnoreLog;
        dr = &api_;
        ClearPopups();
    }
    void TearDown() override { dr = saved_dr_; }

    dr_api_t api_;
    dr_api_t* saved_dr_ = nullptr;
};

}  // namespace
