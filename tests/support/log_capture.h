// Captures the lines the engine's own log keeps while alive, for tests that check what the
// engine logged rather than what reached the services table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/log.h"

namespace test_support {

class LogCapture {
public:
    // With debug_prints, developer mode is on meanwhile, so debug prints are logged too.
    explicit LogCapture(bool debug_prints = false)
        : debug_prints_(debug_prints),
          saved_developer_(DRI_Engine.developer_mode),
          saved_level_(DRI_Engine.logging_verbose_level) {
        if (debug_prints_) DRI_Engine.developer_mode = true;
        DRI_Engine.logging_verbose_level = 0;
        DRI_LogState.enabled = 1;
        start_ = DRI_LogState.entries.Count();
    }
    ~LogCapture() {
        DRI_LogState.enabled = 0;
        if (debug_prints_) DRI_Engine.developer_mode = saved_developer_;
        DRI_Engine.logging_verbose_level = saved_level_;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines logged since the capture began, in order.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int i = start_; i < DRI_LogState.entries.Count(); i++) {
            const char* text = DRI_LogState.entries[i].text;
            lines.push_back(text ? text : "");
        }
        return lines;
    }

    // How many lines equal line.
    int Count(const std::string& line) const {
        int count = 0;
        for (const std::string& text : Lines()) count += text == line ? 1 : 0;
        return count;
    }

    // How many lines contain part.
    int CountContaining(const std::string& part) const {
        int count = 0;
        for (const std::string& text : Lines()) count += text.find(part) != std::string::npos ? 1 : 0;
        return count;
    }

private:
    bool debug_prints_;
    bool saved_developer_;
    int32_t saved_level_;
    int start_;
};

}  // namespace test_support
