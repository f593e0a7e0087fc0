// Measures the key-value store forms and package reads against their anchors in the same
// run: a JSON DOM parse and write of the same data, a plain binary writer and reader, and
// plain stdio reads of the same bytes through one open file.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/data/key_value_store.h"
#include "engine/data/key_value_store_forms.h"
#include "engine/data/pak_system.h"
#include "platform/linux/linux_options.h"
#include "bench/quiet_services.h"

namespace {

// ---- Key-value stores ----

// A store of count persistent values, a quarter each of integers, floats, strings and
// booleans, with keys "key<i>".
void FillStore(KeyValueStore* store, int count) {
    static const int32_t kTypes[4] = {KEY_VALUE_TYPE_INTEGER, KEY_VALUE_TYPE_FLOAT, KEY_VALUE_TYPE_STRING,
                                      KEY_VALUE_TYPE_BOOLEAN};
    char key[32];
    char text[48];
    for (int i = 0; i < count; i++) {
        snprintf(key, sizeof(key), "key%d", i);
        switch (i % 4) {
            case 0: snprintf(text, sizeof(text), "%d", i * 7); break;
            case 1: snprintf(text, sizeof(text), "%g", static_cast<double>(i) * 0.25 + 0.5); break;
            case 2: snprintf(text, sizeof(text), "text number %d", i); break;
            default: snprintf(text, sizeof(text), "%s", i % 8 == 3 ? "true" : "false"); break;
        }
        // The keys are new, so the values are appended without a lookup.
        KeyValue* value = KeyValueStore::NewKeyValue(key, kTypes[i % 4]);
        value->FromString(text);
        value->flags |= KEY_VALUE_FLAG_PERSISTENT;
        store->AddKeyValue(value);
    }
}

// The same values as a JSON array of {"type", "key", "value"} objects.
std::string StoreAsJson(const KeyValueStore& store) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    writer.StartArray();
    for (int i = 0; i < store.GetCount(); i++) {
        const KeyValue* value = store.GetKeyValueAt(i);
        String text = value->ToString();
        writer.StartObject();
        writer.Key("type");
        writer.String(value->GetTypeName());
        writer.Key("key");
        writer.String(value->name.c_str());
        writer.Key("value");
        writer.String(text.c_str());
        writer.EndObject();
    }
    writer.EndArray();
    return out.GetString();
}

struct StoreData {
    std::string compact;
    std::string json;
    std::vector<uint8_t> binary;
};

const StoreData& DataOf(int count) {
    static std::vector<std::pair<int, StoreData*>> cache;
    for (auto& entry : cache) {
        if (entry.first == count) return *entry.second;
    }
    KeyValueStore store;
    FillStore(&store, count);
    StoreData* data = new StoreData();
    data->compact = store.ToCompactString().c_str();
    data->json = StoreAsJson(store);
    dr_buffer_t* buffer = DR_CreateBuffer(1024);
    store.WriteBinary(buffer);
    data->binary.assign(buffer->data, buffer->data + buffer->length);
    DR_ReleaseBuffer(buffer);
    cache.push_back({count, data});
    return *data;
}

void BM_KeyValueCompactRead(benchmark::State& state) {
    bench_support::InstallQuietServices();
    const int count = static_cast<int>(state.range(0));
    const StoreData& data = DataOf(count);
    for (auto _ : state) {
        KeyValueStore store;
        store.FromCompactString(data.compact.c_str());
        if (store.GetCount() != count) state.SkipWithError("compact text read back short");
        benchmark::DoNotOptimize(store.key_values.items);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_KeyValueBinaryRead(benchmark::State& state) {
    bench_support::InstallQuietServices();
    const int count = static_cast<int>(state.range(0));
    const StoreData& data = DataOf(count);
    dr_buffer_t buffer{};
    buffer.data = const_cast<uint8_t*>(data.binary.data());
    buffer.length = static_cast<int32_t>(data.binary.size());
    buffer.capacity = buffer.length;
    for (auto _ : state) {
        KeyValueStore store;
        buffer.read_position = 0;
        store.ReadBinary(&buffer);
        if (store.GetCount() != count) state.SkipWithError("binary form read back short");
        benchmark::DoNotOptimize(store.key_values.items);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Anchor of both reads: a DOM parse of the same values as JSON.
void BM_RapidJsonDomParse(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const StoreData& data = DataOf(count);
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(data.json.c_str(), data.json.size());
        if (document.HasParseError() || static_cast<int>(document.Size()) != count) state.SkipWithError("parse");
        benchmark::DoNotOptimize(&document);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_KeyValueCompactWrite(benchmark::State& state) {
    bench_support::InstallQuietServices();
    const int count = static_cast<int>(state.range(0));
    KeyValueStore store;
    FillStore(&store, count);
    for (auto _ : state) {
        String text = store.ToCompactString();
        benchmark::DoNotOptimize(text.text);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Anchor of the compact write: the same values written as JSON text.
void BM_RapidJsonWrite(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    rapidjson::Document document;
    document.Parse(DataOf(count).json.c_str());
    for (auto _ : state) {
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        document.Accept(writer);
        benchmark::DoNotOptimize(out.GetString());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_KeyValueBinaryRoundTrip(benchmark::State& state) {
    bench_support::InstallQuietServices();
    const int count = static_cast<int>(state.range(0));
    KeyValueStore source;
    FillStore(&source, count);
    for (auto _ : state) {
        dr_buffer_t* buffer = DR_CreateBuffer(1024);
        source.WriteBinary(buffer);
        buffer->read_position = 0;
        KeyValueStore copy;
        copy.ReadBinary(buffer);
        if (copy.GetCount() != count) state.SkipWithError("round trip short");
        DR_ReleaseBuffer(buffer);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Anchor of the round trip: the same records written into a byte vector by hand and read
// back into a vector of records.
struct PlainRecord {
    uint8_t type;
    uint8_t flags;
    std::string key;
    uint32_t number;
    std::string text;
};

void BM_PlainBinaryRoundTrip(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<PlainRecord> source;
    for (int i = 0; i < count; i++) {
        PlainRecord record{};
        record.type = static_cast<uint8_t>(i % 4);
        record.flags = 1;
        record.key = "key" + std::to_string(i);
        record.number = static_cast<uint32_t>(i * 7);
        if (i % 4 == 2) record.text = "text number " + std::to_string(i);
        source.push_back(record);
    }
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        bytes.reserve(1024);
        bytes.push_back(static_cast<uint8_t>(count & 0xff));
        bytes.push_back(static_cast<uint8_t>(count >> 8));
        for (const PlainRecord& record : source) {
            bytes.push_back(record.type);
            bytes.push_back(record.flags);
            bytes.insert(bytes.end(), record.key.begin(), record.key.end());
            bytes.push_back(0);
            if (record.type == 2) {
                bytes.insert(bytes.end(), record.text.begin(), record.text.end());
                bytes.push_back(0);
            } else if (record.type == 3) {
                bytes.push_back(static_cast<uint8_t>(record.number & 1));
            } else {
                for (int b = 0; b < 4; b++) bytes.push_back(static_cast<uint8_t>(record.number >> (8 * b)));
            }
        }
        std::vector<PlainRecord> copy;
        size_t p = 2;
        const size_t n = static_cast<size_t>(bytes[0] | bytes[1] << 8);
        for (size_t i = 0; i < n; i++) {
            PlainRecord record{};
            record.type = bytes[p++];
            record.flags = bytes[p++];
            const char* key = reinterpret_cast<const char*>(&bytes[p]);
            record.key.assign(key);
            p += record.key.size() + 1;
            if (record.type == 2) {
                record.text.assign(reinterpret_cast<const char*>(&bytes[p]));
                p += record.text.size() + 1;
            } else if (record.type == 3) {
                record.number = bytes[p++];
            } else {
                memcpy(&record.number, &bytes[p], 4);
                p += 4;
            }
            copy.push_back(std::move(record));
        }
        if (static_cast<int>(copy.size()) != count) state.SkipWithError("plain round trip short");
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_KeyValueCompactRead)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_KeyValueBinaryRead)->Arg(1000)->Arg(10000)->Arg(60000);
BENCHMARK(BM_RapidJsonDomParse)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_KeyValueCompactWrite)->Arg(10000);
BENCHMARK(BM_RapidJsonWrite)->Arg(10000);
BENCHMARK(BM_KeyValueBinaryRoundTrip)->Arg(10000);
BENCHMARK(BM_PlainBinaryRoundTrip)->Arg(10000);

// ---- Packages ----

const int kPackageEntries = 1000;
const int kEntrySize = 200;

struct PackageFixture {
    std::string root;
    std::string package_path;
    std::vector<uint32_t> offsets;
    bool ready = false;
};

void PutU32(std::string* bytes, uint32_t value) {
    for (int i = 0; i < 4; i++) bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A resource directory holding data.pak with kPackageEntries entries data/e<i>.txt, and
// loose files loose/l<i>.txt with no loose.pak beside them; the file system runs on it.
PackageFixture& Package() {
    static PackageFixture fixture;
    if (fixture.ready) return fixture;
    bench_support::InstallQuietServices();
    char pattern[] = "/tmp/pak-bench-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    fixture.root = pattern;
    const std::string res = fixture.root + "/res";
    mkdir(res.c_str(), 0777);
    mkdir((fixture.root + "/user").c_str(), 0777);
    mkdir((res + "/loose").c_str(), 0777);

    std::string bytes("PAK\0V11\0", 8);
    bytes.append(8, '\0');
    std::string payload(kEntrySize, 'x');
    for (int i = 0; i < kPackageEntries; i++) {
        fixture.offsets.push_back(static_cast<uint32_t>(bytes.size()));
        bytes += payload;
    }
    const uint32_t directory_offset = static_cast<uint32_t>(bytes.size());
    PutU32(&bytes, kPackageEntries);
    for (int i = 0; i < kPackageEntries; i++) {
        bytes += "e" + std::to_string(i) + ".txt";
        bytes += '\0';
        PutU32(&bytes, fixture.offsets[static_cast<size_t>(i)]);
        PutU32(&bytes, kEntrySize);
        PutU32(&bytes, 0);
        PutU32(&bytes, 0);
    }
    for (int i = 0; i < 4; i++) bytes[static_cast<size_t>(8 + i)] = static_cast<char>((directory_offset >> (8 * i)) & 0xff);
    const uint32_t total = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; i++) bytes[static_cast<size_t>(12 + i)] = static_cast<char>((total >> (8 * i)) & 0xff);
    fixture.package_path = res + "/data.pak";
    FILE* out = fopen(fixture.package_path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    for (int i = 0; i < 100; i++) {
        FILE* loose = fopen((res + "/loose/l" + std::to_string(i) + ".txt").c_str(), "wb");
        fwrite(payload.data(), 1, 10, loose);
        fclose(loose);
    }

    static std::string res_dir = res;
    static std::string user_dir = fixture.root + "/user";
    DRI_LinuxOptions.res_dir = res_dir.c_str();
    DRI_LinuxOptions.user_dir = user_dir.c_str();
    snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "dev");
    snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "game");
    if (!DRI_InitFileSystem()) abort();
    fixture.ready = true;
    return fixture;
}

// Every entry opened, read whole and closed through the engine's file system.
void BM_PakReadEntries(benchmark::State& state) {
    Package();
    std::vector<std::string> paths;
    for (int i = 0; i < kPackageEntries; i++) paths.push_back("res://data/e" + std::to_string(i) + ".txt");
    char buffer[kEntrySize];
    for (auto _ : state) {
        for (const std::string& path : paths) {
            dr_file_t* file = DR_FileSystem_OpenFile(path.c_str(), "rb");
            if (!file || DR_FileSystem_ReadFile(buffer, sizeof(buffer), file) != sizeof(buffer)) {
                state.SkipWithError("entry read failed");
                if (file) DR_FileSystem_CloseFile(file);
                return;
            }
            DR_FileSystem_CloseFile(file);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPackageEntries);
}

// Anchor: the same bytes read with fseek and fread through one open file.
void BM_StdioReadEntries(benchmark::State& state) {
    PackageFixture& fixture = Package();
    FILE* file = fopen(fixture.package_path.c_str(), "rb");
    char buffer[kEntrySize];
    for (auto _ : state) {
        for (uint32_t offset : fixture.offsets) {
            if (fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
                fread(buffer, 1, sizeof(buffer), file) != sizeof(buffer)) {
                state.SkipWithError("fread failed");
                fclose(file);
                return;
            }
        }
    }
    fclose(file);
    state.SetItemsProcessed(state.iterations() * kPackageEntries);
}

// Loose files in a directory without a package: the package must not be looked for again.
void BM_PakMissingPackageExists(benchmark::State& state) {
    Package();
    std::vector<std::string> paths;
    for (int i = 0; i < 100; i++) paths.push_back("res://loose/l" + std::to_string(i) + ".txt");
    for (auto _ : state) {
        for (const std::string& path : paths) {
            if (!DR_FileSystem_FileExists(path.c_str())) state.SkipWithError("loose file missing");
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

// Anchor: stat of the same loose files.
void BM_StatLooseFiles(benchmark::State& state) {
    PackageFixture& fixture = Package();
    std::vector<std::string> paths;
    for (int i = 0; i < 100; i++) paths.push_back(fixture.root + "/res/loose/l" + std::to_string(i) + ".txt");
    for (auto _ : state) {
        for (const std::string& path : paths) {
            struct stat status;
            if (stat(path.c_str(), &status) != 0) state.SkipWithError("loose file missing");
        }
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

// The directory read: the package forgotten and read again.
void BM_PakReadDirectory(benchmark::State& state) {
    Package();
    for (auto _ : state) {
        DRI_UnmountPackage("data");
        if (!DRI_MountPackage("data")) state.SkipWithError("package not read");
    }
    state.SetItemsProcessed(state.iterations() * kPackageEntries);
}

// Anchor: the whole package file read with stdio.
void BM_StdioReadWholePackage(benchmark::State& state) {
    PackageFixture& fixture = Package();
    std::vector<char> bytes(1 << 20);
    for (auto _ : state) {
        FILE* file = fopen(fixture.package_path.c_str(), "rb");
        size_t got = fread(bytes.data(), 1, bytes.size(), file);
        fclose(file);
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(state.iterations() * kPackageEntries);
}

BENCHMARK(BM_PakReadEntries);
BENCHMARK(BM_StdioReadEntries);
BENCHMARK(BM_PakMissingPackageExists);
BENCHMARK(BM_StatLooseFiles);
BENCHMARK(BM_PakReadDirectory);
BENCHMARK(BM_StdioReadWholePackage);

}  // namespace
