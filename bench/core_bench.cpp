// Measures the engine's String formatting and Array appends against the
// standard library's string and vector, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/string.h"

namespace {

// A text of about range(0) characters to format into the result.
std::string Payload(int64_t length) {
    return std::string(static_cast<size_t>(length), 'p');
}

void BM_StringFormat(benchmark::State& state) {
    std::string payload = Payload(state.range(0));
    for (auto _ : state) {
        String s = String::Format("%s:%d:%.3f", payload.c_str(), 42, 1.25);
        benchmark::DoNotOptimize(s.text);
    }
}

void BM_StdStringFormat(benchmark::State& state) {
    std::string payload = Payload(state.range(0));
    for (auto _ : state) {
        int size = snprintf(nullptr, 0, "%s:%d:%.3f", payload.c_str(), 42, 1.25);
        std::string s(static_cast<size_t>(size), '\0');
        snprintf(&s[0], s.size() + 1, "%s:%d:%.3f", payload.c_str(), 42, 1.25);
        benchmark::DoNotOptimize(s.data());
    }
}

void BM_StringAppendFormat(benchmark::State& state) {
    for (auto _ : state) {
        String s;
        for (int64_t i = 0; i < state.range(0); i++) s.AppendFormat("%d,", static_cast<int>(i));
        benchmark::DoNotOptimize(s.text);
    }
}

void BM_StdStringAppend(benchmark::State& state) {
    for (auto _ : state) {
        std::string s;
        char piece[16];
        for (int64_t i = 0; i < state.range(0); i++) {
            snprintf(piece, sizeof(piece), "%d,", static_cast<int>(i));
            s += piece;
        }
        benchmark::DoNotOptimize(s.data());
    }
}

void BM_ArrayAdd(benchmark::State& state) {
    for (auto _ : state) {
        Array<int> array;
        for (int64_t i = 0; i < state.range(0); i++) array.Add(static_cast<int>(i));
        benchmark::DoNotOptimize(array.items);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdVectorPushBack(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<int> vector;
        for (int64_t i = 0; i < state.range(0); i++) vector.push_back(static_cast<int>(i));
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ArrayAddString(benchmark::State& state) {
    String element("a name longer than the inline buffer");
    for (auto _ : state) {
        Array<String> array;
        for (int64_t i = 0; i < state.range(0); i++) array.Add(element);
        benchmark::DoNotOptimize(array.items);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdVectorPushBackString(benchmark::State& state) {
    std::string element("a name longer than the inline buffer");
    for (auto _ : state) {
        std::vector<std::string> vector;
        for (int64_t i = 0; i < state.range(0); i++) vector.push_back(element);
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_StringFormat)->Arg(8)->Arg(200)->Arg(8000);
BENCHMARK(BM_StdStringFormat)->Arg(8)->Arg(200)->Arg(8000);
BENCHMARK(BM_StringAppendFormat)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_StdStringAppend)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_ArrayAdd)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdVectorPushBack)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ArrayAddString)->Arg(16)->Arg(1000);
BENCHMARK(BM_StdVectorPushBackString)->Arg(16)->Arg(1000);

}  // namespace
