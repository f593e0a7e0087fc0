// Measures loading and saving DataManager databases against two XML libraries reading and
// writing the same text in the same run: load from memory, save to memory, and save to a
// file with a crash-safe replace (write a sibling, fsync, rename).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <pugixml.hpp>
#include <tinyxml2.h>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/data/database_writer.h"
#include "engine/data/file_system.h"
#include "platform/linux/linux_options.h"

namespace {

// Freed memory stays with the process, so every contender reuses warm pages. Otherwise
// which library's blocks the allocator happens to return to the system (and fault back in,
// which is costly on a virtual machine) changes from run to run and swamps the figures.
const bool kKeepFreedMemory = [] {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

constexpr size_t kSmall = 100 * 1024;
constexpr size_t kLarge = 10 * 1024 * 1024;

// A deterministic sequence for the generated content.
struct Sequence {
    uint32_t state = 12345;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

const char* const kWords[] = {"ember", "shade", "goblin", "iron", "frost", "ward", "crypt", "lantern",
                              "moss", "bone", "rune", "ash", "tide", "spire", "gloom", "kin"};

std::string Words(Sequence* sequence, int count) {
    std::string text;
    for (int i = 0; i < count; i++) {
        if (i) text += ' ';
        text += kWords[sequence->Below(16)];
    }
    return text;
}

// A database text of about size bytes as the editors write it: arrays of nodes with
// several attributes (most on one line, some one pair per line), a few entities and
// escapes in values, some nodes with a text body and some with a CDATA body.
std::string MakeDatabaseText(size_t size) {
    Sequence sequence;
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n";
    int array_number = 0;
    while (text.size() < size) {
        char line[512];
        snprintf(line, sizeof(line), "\n\t<array id=\"table_%d\" kind=\"items\">\n", array_number++);
        text += line;
        for (int n = 0; n < 200 && text.size() < size; n++) {
            const uint32_t shape = sequence.Below(20);
            const std::string name = Words(&sequence, 2);
            const int hp = static_cast<int>(sequence.Below(1000));
            const float speed = static_cast<float>(sequence.Below(10000)) / 100.0f;
            if (shape < 14) {
                const char* amp = shape == 3 ? " &amp; co" : "";
                const char* quote = shape == 5 ? " &quot;the bold&quot;" : "";
                snprintf(line, sizeof(line),
                         "\t\t<node id=\"n%d_%d\" name=\"%s%s%s\" hp=\"%d\" speed=\"%.2f\" icon=\"ui/items/%s.png\" />\n",
                         array_number, n, name.c_str(), amp, quote, hp, speed, kWords[sequence.Below(16)]);
                text += line;
            } else if (shape < 17) {
                snprintf(line, sizeof(line),
                         "\t\t<node id=\"n%d_%d\"\n\t\t name=\"%s\"\n\t\t hp=\"%d\"\n\t\t speed=\"%.2f\"\n"
                         "\t\t armour=\"%d\"\n\t\t tags=\"%s\"\n\t\t note=\"line one\\nline two\"\n\t\t />\n\n",
                         array_number, n, name.c_str(), hp, speed, hp / 3, Words(&sequence, 3).c_str());
                text += line;
            } else if (shape < 19) {
                snprintf(line, sizeof(line), "\t\t<node id=\"n%d_%d\" name=\"%s\" >%s</node>\n", array_number, n,
                         name.c_str(), Words(&sequence, 8).c_str());
                text += line;
            } else {
                snprintf(line, sizeof(line),
                         "\t\t<node id=\"n%d_%d\" ><![CDATA[<b>%s</b> & <i>%s</i>]]></node>\n", array_number, n,
                         Words(&sequence, 4).c_str(), Words(&sequence, 3).c_str());
                text += line;
            }
        }
        text += "\t</array>\n";
    }
    text += "</root>\n";
    return text;
}

const std::string& Text(size_t size) {
    static const std::string small = MakeDatabaseText(kSmall);
    static const std::string large = MakeDatabaseText(kLarge);
    return size == kSmall ? small : large;
}

int ReportPopup(int, const char* format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "bench popup: ");
    vfprintf(stderr, format, args);
    fprintf(stderr, "\n");
    va_end(args);
    return 0;
}
int ReportLog(int level, const char* format, ...) {
    if (level < 2) return 0;
    va_list args;
    va_start(args, format);
    fprintf(stderr, "bench log: ");
    vfprintf(stderr, format, args);
    fprintf(stderr, "\n");
    va_end(args);
    return 0;
}
int IgnoreDebugPrint(const char*, ...) { return 0; }
bool DeveloperModeOff() { return false; }

// The services the data paths use: messages to stderr and the real file system over a
// scratch directory ("user://" is <scratch>/documents/bench/data).
struct Services {
    std::string root;
    std::string user;
    dr_file_system_api_t fs{};
    dr_api_t api{};

    Services() {
        char pattern[] = "/var/tmp/data-bench-XXXXXX";
        if (!mkdtemp(pattern)) abort();
        root = pattern;
        const std::string res = root + "/res";
        const std::string documents = root + "/documents";
        mkdir(res.c_str(), 0777);
        mkdir(documents.c_str(), 0777);
        static std::string res_dir, documents_dir;
        res_dir = res;
        documents_dir = documents;
        DRI_LinuxOptions.res_dir = res_dir.c_str();
        DRI_LinuxOptions.user_dir = documents_dir.c_str();
        snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "bench");
        snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "data");
        user = documents + "/bench/data";

        DRI_InitThreading();
        DRI_FillFileSystemTable(&fs);
        api.fs = &fs;
        api.DR_Popup = ReportPopup;
        api.DR_Log = ReportLog;
        api.DR_DebugPrint = IgnoreDebugPrint;
        api.DR_IsDeveloperModeEnabled = DeveloperModeOff;
        dr = &api;
        if (!DRI_InitFileSystem()) abort();
        DRI_InitUserDirectories();
    }
    ~Services() {
        DRI_ShutdownFileSystem();
        nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
        remove(path);
        return 0;
    }
};

Services& TheServices() {
    static Services services;
    return services;
}

void SetBytes(benchmark::State& state, size_t size) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// ---- loading from memory (the text is copied by each reader; destruction included)

void BM_DataManagerLoad(benchmark::State& state) {
    TheServices();
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        DMDatabase database;
        if (!database.LoadFromMemory(text.data(), text.size())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(database.arrays.items);
    }
    SetBytes(state, text.size());
}

void BM_PugixmlLoad(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document document;
        if (!document.load_buffer(text.data(), text.size())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(document.first_child().internal_object());
    }
    SetBytes(state, text.size());
}

void BM_Tinyxml2Load(benchmark::State& state) {
    const std::string& text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        tinyxml2::XMLDocument document;
        if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(document.FirstChild());
    }
    SetBytes(state, text.size());
}

// ---- saving to memory (a new text buffer each time)

DMDatabase* LoadedDatabase(size_t size) {
    TheServices();
    static DMDatabase* small = nullptr;
    static DMDatabase* large = nullptr;
    DMDatabase*& database = size == kSmall ? small : large;
    if (!database) {
        database = new DMDatabase;
        const std::string& text = Text(size);
        database->LoadFromMemory(text.data(), text.size());
    }
    return database;
}

pugi::xml_document* LoadedDocument(size_t size) {
    static pugi::xml_document* small = nullptr;
    static pugi::xml_document* large = nullptr;
    pugi::xml_document*& document = size == kSmall ? small : large;
    if (!document) {
        document = new pugi::xml_document;
        const std::string& text = Text(size);
        document->load_buffer(text.data(), text.size());
    }
    return document;
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

void BM_DatabaseSerialize(benchmark::State& state) {
    const DMDatabase* database = LoadedDatabase(static_cast<size_t>(state.range(0)));
    size_t written = 0;
    for (auto _ : state) {
        dr_buffer_t* buffer = database->SerializeToXml();
        if (!buffer) state.SkipWithError("serialize failed");
        written = buffer ? static_cast<size_t>(buffer->length) : 0;
        benchmark::DoNotOptimize(buffer ? buffer->data : nullptr);
        DR_ReleaseBuffer(buffer);
    }
    SetBytes(state, written);
}

void BM_PugixmlSave(benchmark::State& state) {
    const pugi::xml_document* document = LoadedDocument(static_cast<size_t>(state.range(0)));
    size_t written = 0;
    for (auto _ : state) {
        StringWriter writer;
        document->save(writer, "\t");
        written = writer.text.size();
        benchmark::DoNotOptimize(writer.text.data());
    }
    SetBytes(state, written);
}

// ---- saving to a file, replacing the previous one crash-safely

void BM_DatabaseSaveFile(benchmark::State& state) {
    DMDatabase* database = LoadedDatabase(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        if (!database->SaveToFile("user://bench_save.xml", 0)) state.SkipWithError("save failed");
    }
}

void BM_PugixmlSaveFile(benchmark::State& state) {
    const pugi::xml_document* document = LoadedDocument(static_cast<size_t>(state.range(0)));
    const std::string path = TheServices().user + "/pugi_save.xml";
    const std::string temporary = path + ".tmp";
    for (auto _ : state) {
        if (!document->save_file(temporary.c_str(), "\t")) state.SkipWithError("save failed");
        const int descriptor = open(temporary.c_str(), O_RDONLY);
        if (descriptor < 0 || fsync(descriptor) != 0) state.SkipWithError("fsync failed");
        if (descriptor >= 0) close(descriptor);
        if (rename(temporary.c_str(), path.c_str()) != 0) state.SkipWithError("rename failed");
    }
}

BENCHMARK(BM_DataManagerLoad)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlLoad)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tinyxml2Load)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DatabaseSerialize)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlSave)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DatabaseSaveFile)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlSaveFile)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);

}  // namespace
