// The services the key-value tests run on: the core's own, with popups kept as their
// formatted texts (tests/support/recorded_messages.h) and log lines dropped.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::IgnoreLog;
using test_support::RecordPopup;

// The texts of the popups since the last ClearPopups(), in order.
inline std::vector<std::string> Popups() { return test_support::Texts(test_support::MessageKind::kPopup); }

inline void ClearPopups() { test_support::ClearMessages(); }

// Each test runs on the core's services (tests/support/test_engine.h) with popups recorded
// and log lines dropped; the table that was in `dr` comes back after.
class PopupRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.table()->DR_Popup = RecordPopup;
        engine_.table()->DR_Log = IgnoreLog;
        ClearPopups();
    }
    void TearDown() override {}

    test_support::TestEngine engine_;
    dr_api_t& api_ = *engine_.table();  // the table itself, for fixtures that add sub-tables
};

}  // namespace
