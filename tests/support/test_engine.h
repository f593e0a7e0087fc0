// The services table a test runs against. The builder starts from the core's own services
// (its root slots and the threading sub-table) and installs the real fills of the areas a
// test asks for, or recording fakes; the sub-tables of areas not asked for stay null. dr
// points at the table while the builder lives and is given back afterwards.
//
//   test_support::TestEngine engine;
//   engine.Fill(DRI_FillServicesTable).RecordMessages().Set(&dr_api_t::DR_Call, FakeCall);
//   dr_graphics_api_t* graphics = engine.RecordGraphics();
// The in-memory file system is installed by UseMemoryFiles (tests/support/memory_files.h).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/core_services.h"
#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "tests/support/graphics_recorder.h"
#include "tests/support/recorded_messages.h"

namespace test_support {

class TestEngine {
    template <typename T>
    struct Same {
        using type = T;
    };

public:
    TestEngine() : previous_(dr) {
        DRI_FillCoreRootSlots(&table_);
        With(&dr_api_t::threading, DRI_FillThreadingTable);
        dr = &table_;
    }
    ~TestEngine() {
        if (dr == &table_) dr = previous_;
    }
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

    // One root slot set to a fake: Set(&dr_api_t::DR_Call, FakeCall).
    template <typename Slot>
    TestEngine& Set(Slot dr_api_t::*slot, typename Same<Slot>::type value) {
        table_.*slot = value;
        return *this;
    }

    // One sub-table the test fills itself (recording fakes): the returned record starts zeroed
    // and is already installed.
    template <typename SubTable>
    SubTable* Fake(SubTable* dr_api_t::*member) {
        table_.*member = Own<SubTable>();
        return table_.*member;
    }

    // A copy of the installed sub-table (zeroed when there is none), installed in its place,
    // for a test that changes a few slots of a real fill without touching the engine's own.
    template <typename SubTable>
    SubTable* Patch(SubTable* dr_api_t::*member) {
        SubTable* copy = Own<SubTable>();
        if (table_.*member) *copy = *(table_.*member);
        table_.*member = copy;
        return copy;
    }

    // DR_Log, DR_Popup and DR_DebugPrint kept by tests/support/recorded_messages.h, whose list
    // starts empty.
    TestEngine& RecordMessages() {
        InstallRecorders(&table_);
        ClearMessages();
        return *this;
    }

    // A graphics sub-table of the recording fake alone (tests/support/graphics_recorder.h),
    // whose record starts empty.
    dr_graphics_api_t* RecordGraphics() {
        dr_graphics_api_t* graphics = Fake(&dr_api_t::graphics);
        InstallGraphicsRecorder(graphics);
        ClearGraphicsCalls();
        return graphics;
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
