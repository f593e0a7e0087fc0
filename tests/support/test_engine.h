// The services table a test runs against. The builder starts from the core's own services
// (its root slots and the threading sub-table) and installs the real fills of the areas a
// test asks for; the sub-tables of areas not asked for stay null. dr points at the table
// while the builder lives and is given back afterwards.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/core_services.h"
#include "engine/core/dr_api.h"
#include "engine/core/threading.h"

namespace test_support {

class TestEngine {
public:
    TestEngine() : previous_(dr) {
        DRI_FillCoreRootSlots(&table_);
        With(&dr_api_t::threading, DRI_FillThreadingTable);
        dr = &table_;
    }
    ~TestEngine() { dr = previous_; }
    TestEngine(const TestEngine&) = delete;
    TestEngine& operator=(const TestEngine&) = delete;

    // The whole table as an engine layer fills it (the start-up layer's DRI_FillServicesTable).
    TestEngine& Fill(void (*fill)(dr_api_t*)) {
        fill(&table_);
        return *this;
    }

    // One sub-table from its area's fill: With(&dr_api_t::fs, DRI_FillFileSystemTable).
    template <typename SubTable>
    TestEngine& With(SubTable* dr_api_t::*member, void (*fill)(SubTable*)) {
        table_.*member = Own<SubTable>();
        fill(table_.*member);
        return *this;
    }

    // One sub-table the test fills itself (recording fakes): the returned record starts zeroed
    // and is already installed.
    template <typename SubTable>
    SubTable* Fake(SubTable* dr_api_t::*member) {
        table_.*member = Own<SubTable>();
        return table_.*member;
    }

    dr_api_t* table() { return &table_; }

private:
    template <typename SubTable>
    SubTable* Own() {
        auto owned = std::make_shared<SubTable>();
        SubTable* raw = owned.get();
        owned_.push_back(owned);
        return raw;
    }

    dr_api_t table_{};
    dr_api_t* previous_;
    std::vector<std::shared_ptr<void>> owned_;
};

}  // namespace test_support
