// One step of a creator script: the stage creator screen owns one object per kind, hands it the
// stage, the script node and its cancel flag and progress value, then calls Prepare,
// GetDescription, Run (unless the node is disabled) and Finish on its worker thread.
#pragma once

#include <stdint.h>

#include <atomic>

#include "engine/core/string.h"

class DMNode;
class Stage;

class StageCreatorOperation {
public:
    explicit StageCreatorOperation(const char* operation_name) : name(operation_name) {}
    virtual ~StageCreatorOperation() = default;
    StageCreatorOperation(const StageCreatorOperation&) = delete;
    StageCreatorOperation& operator=(const StageCreatorOperation&) = delete;

    virtual void Prepare() {}
    virtual void Run() {}
    virtual void Finish() {}
    virtual String GetDescription() = 0;

    // The worker reads the cancel flag between chunks and cells; the screen's main thread reads
    // the progress every frame: both are shared with the screen and atomic.
    bool IsCancelled() const { return cancel && cancel->load(); }
    void Cancel() {
        if (cancel) cancel->store(true);
    }
    void SetProgress(float value) {
        if (progress) progress->store(value);
    }
    // The node's attribute, or null when it has none.
    const char* GetParameter(const char* key) const;

    String name;
    Stage* stage = nullptr;
    const DMNode* parameters = nullptr;
    std::atomic<bool>* cancel = nullptr;
    std::atomic<float>* progress = nullptr;
};
