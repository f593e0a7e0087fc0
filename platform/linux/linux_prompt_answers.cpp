// The queue of prompt and file dialog answers, and the platform's native file dialog, which
// answers from it.
#include "platform/linux/linux_prompt_answers.h"

#include <deque>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace {

std::mutex g_answers_lock;
std::deque<std::string> g_answers;
// Each thread's last answer, so that a reply stays valid while another thread takes one.
thread_local std::string t_reply;

}  // namespace

void DRI_QueuePromptAnswer(const char* text) {
    std::lock_guard<std::mutex> hold(g_answers_lock);
    g_answers.push_back(text ? text : "");
}

void DRI_ClearPromptAnswers() {
    std::lock_guard<std::mutex> hold(g_answers_lock);
    g_answers.clear();
}

int DRI_GetPromptAnswerCount() {
    std::lock_guard<std::mutex> hold(g_answers_lock);
    return static_cast<int>(g_answers.size());
}

const char* DRI_TakePromptAnswer() {
    std::lock_guard<std::mutex> hold(g_answers_lock);
    if (g_answers.empty()) return nullptr;
    t_reply = g_answers.front();
    g_answers.pop_front();
    return t_reply.c_str();
}

const char* DRI_PlatformShowNativeFileDialog(const char* start_path, const char* wildcards, int flag) {
    (void)start_path, (void)wildcards, (void)flag;
    return DRI_TakePromptAnswer();
}
