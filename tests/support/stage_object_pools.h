// The stage-object pools of a framework test: one allocator per test process, built the first
// time a test asks (building 25,000 objects is most of a stage test's time under the
// sanitizer) and put back as built for each test. While a SharedStageObjects lives the
// allocator is StageObjectAllocator::Instance(); afterwards there is none, as when a fixture
// owned its allocator.
//
//   class MyTest : public ::testing::Test {
//       test_support::TestEngine engine_;
//       test_support::SharedStageObjects allocator_;  // before the stage, which frees into it
//       Stage stage_;
//   };
#pragma once

#include "framework/stage/objects/stage_object_allocator.h"

namespace test_support {

class SharedStageObjects {
public:
    SharedStageObjects() : allocator_(Shared()) { allocator_.Reset(); }
    // Objects a test left taken are rebuilt now, while what they point at may still live.
    ~SharedStageObjects() {
        allocator_.Reset();
        allocator_.Withdraw();
    }
    SharedStageObjects(const SharedStageObjects&) = delete;
    SharedStageObjects& operator=(const SharedStageObjects&) = delete;

    StageObjectAllocator* operator->() { return &allocator_; }
    StageObjectAllocator* get() { return &allocator_; }

private:
    // Kept for the whole process and never destroyed: at exit the objects may point at
    // singletons already gone.
    static StageObjectAllocator& Shared() {
        static StageObjectAllocator* allocator = new StageObjectAllocator();
        return *allocator;
    }

    StageObjectAllocator& allocator_;
};

}  // namespace test_support
