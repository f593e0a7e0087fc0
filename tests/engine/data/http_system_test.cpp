// The "http://" back end against a small server on 127.0.0.1 that the tests start
// themselves: downloads land in the cache once, whole, and scripts and databases are refused.
#include "engine/data/http_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/data/file_system.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/support/loopback_server.h"

namespace {

using fs_test::DirectoryNames;
using fs_test::Exists;
using fs_test::ReadNative;
using fs_test::Reports;
using fs_test::WriteNative;

using test_support::LoopbackServer;

LoopbackServer::Handler Always(const std::string& bytes, bool reset = false) {
    return LoopbackServer::Always(bytes, reset);
}

std::string Ok(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class HttpSystemTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        cache = user + "/cache";
        saved_developer_ = DRI_Engine.developer_mode;
        saved_level_ = DRI_Engine.logging_verbose_level;
        DRI_Engine.developer_mode = true;
        DRI_Engine.logging_verbose_level = 0;
        DRI_PlatformSetNoPopups(true);
        DRI_LogState.enabled = 1;
        log_start_ = DRI_LogState.entries.Count();
    }

    void TearDown() override {
        DRI_LogState.enabled = 0;
        DRI_Engine.developer_mode = saved_developer_;
        DRI_Engine.logging_verbose_level = saved_level_;
        fs_test::FileSystemTest::TearDown();
    }

    DRFileSystem::System* Http() { return DRI_FileSystems[DRI_SCHEME_HTTP]; }

    // The file's content read through the system, then closed where it belongs;
    // "<null>" when nothing opened.
    std::string OpenAndRead(const std::string& url) {
        DRFileSystem::File* file = Http()->OpenFile(DRI_SCHEME_HTTP, url.c_str(), DRI_FILE_KIND_READ);
        if (!file) return "<null>";
        EXPECT_EQ(DRI_SCHEME_CACHE, file->scheme_index);
        std::string content(static_cast<size_t>(file->size), '\0');
        if (!content.empty()) content.resize(file->Read(&content[0], content.size()));
        EXPECT_TRUE(DRI_FileSystems[file->scheme_index]->CloseFile(file->scheme_index, file));
        return content;
    }

    int LogCount(const std::string& text) const {
        int count = 0;
        for (int i = log_start_; i < DRI_LogState.entries.Count(); i++) {
            const char* line = DRI_LogState.entries[i].text;
            if (line && strstr(line, text.c_str())) count++;
        }
        return count;
    }

    std::string cache;

private:
    bool saved_developer_ = false;
    int32_t saved_level_ = 0;
    int log_start_ = 0;
};

TEST_F(HttpSystemTest, TheSchemeIsServedAfterStartUp) {
    EXPECT_NE(nullptr, dynamic_cast<DRFileSystem::HTTPSystem*>(Http()));
}

TEST_F(HttpSystemTest, CacheNames) {
    struct Case {
        const char* url;
        const char* cache_path;
    } cases[] = {
        {"http://host/a/b.txt", "cache://http___host_a_b.txt"},
        {"http://127.0.0.1:8080/x-y_z.bin?q=1&r", "cache://http___127.0.0.1_8080_x-y_z.bin_q_1_r"},
        {"http://h/\xc3\xa9 ~", "cache://http___h_____"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.cache_path, DRI_HTTPCachePath(c.url).c_str()) << c.url;
}

TEST_F(HttpSystemTest, AFileIsDownloadedOnceIntoTheCache) {
    std::string content(5000, '\0');
    for (size_t i = 0; i < content.size(); i++) content[i] = static_cast<char>(i * 31);
    LoopbackServer server(Always(Ok(content)));
    const std::string url = server.Url("/data/level.bin");
    EXPECT_EQ(content, OpenAndRead(url));
    EXPECT_EQ(content, OpenAndRead(url));
    EXPECT_EQ(1, server.Connections());

    const std::string name = DRI_HTTPCachePath(url.c_str()).c_str() + strlen("cache://");
    EXPECT_EQ(std::vector<std::string>{name}, DirectoryNames(cache)) << "the cache file alone, nothing temporary";
    EXPECT_EQ(content, ReadNative(cache + "/" + name));
    EXPECT_EQ(1, LogCount("File System: downloading file '" + url + "'..."));
    EXPECT_EQ(1, LogCount("File System: downloading file '" + url + "' completed (5000 bytes)."));
    EXPECT_TRUE(Http()->FileExists(DRI_SCHEME_HTTP, url.c_str()));
    EXPECT_EQ(1, server.Connections());
}

TEST_F(HttpSystemTest, FileExistsDownloadsAndKeepsTheFile) {
    LoopbackServer server(Always(Ok("kept")));
    const std::string url = server.Url("/k.txt");
    EXPECT_TRUE(Http()->FileExists(DRI_SCHEME_HTTP, url.c_str()));
    EXPECT_EQ(1, server.Connections());
    EXPECT_EQ("kept", OpenAndRead(url));
    EXPECT_EQ(1, server.Connections());
}

TEST_F(HttpSystemTest, AFailedDownloadLeavesNothingInTheCache) {
    struct Case {
        const char* name;
        std::string response;
        bool reset;
        const char* log;
        std::string endless;  // sent over and over after the response, up to past the file cap
    } cases[] = {
        {"not found", "HTTP/1.0 404 Not Found\r\n\r\nmissing", false, "(status 404).", ""},
        {"short body", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly this", false, "(status -8).", ""},
        {"reset in the body", "HTTP/1.0 200 OK\r\n\r\npart of a bo", true, "(status -12).", ""},
        {"closed at once", "", false, "(status -9).", ""},
        {"no HTTP reply", "SSH-2.0-Server\r\n\r\n", false, "(status -14).", ""},
        {"endless body", "HTTP/1.0 200 OK\r\n\r\n", false, "(status -12).", std::string(65536, 'e')},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&c](int) {
            LoopbackServer::Reply reply;
            reply.bytes = c.response;
            reply.reset = c.reset;
            reply.endless = c.endless;
            reply.endless_limit = DRI_HTTP_FILE_MAX_BYTES + (size_t{4} << 20);
            return reply;
        });
        const std::string url = server.Url("/f.bin");
        EXPECT_EQ("<null>", OpenAndRead(url)) << c.name;
        EXPECT_FALSE(Http()->FileExists(DRI_SCHEME_HTTP, url.c_str())) << c.name;
        EXPECT_TRUE(DirectoryNames(cache).empty()) << c.name;
        EXPECT_EQ(2, server.Connections()) << c.name << ": nothing cached, so asked again";
        EXPECT_EQ(2, LogCount("File System: failed to download file '" + url + "' " + c.log)) << c.name;
    }
}

TEST_F(HttpSystemTest, ACacheFileThatCannotBeWrittenIsNotServed) {
    LoopbackServer server(Always(Ok("content")));
    ASSERT_EQ(0, rmdir(cache.c_str()));
    EXPECT_EQ("<null>", OpenAndRead(server.Url("/w.bin")));
    EXPECT_FALSE(Exists(cache));
}

TEST_F(HttpSystemTest, ScriptsAndDatabasesAreNeverLoadedFromRemotePaths) {
    LoopbackServer server(Always(Ok("print(1)")));
    struct Case {
        const char* path;
        bool refused;
    } cases[] = {
        {"/game.nut", true},     {"/GAME.NUT", true},      {"/prog.xml", true},  {"/a/items.csv", true},
        {"/a.xml?v=2", true},    {"/a.csv#top", true},     {"/a.Xml", true},     {"/a.nuts", false},
        {"/a.xml.bin", false},   {"/xml", false},          {"/a.png?x=.nut", false},
    };
    int expected_connections = 0;
    for (const Case& c : cases) {
        const std::string url = server.Url(c.path);
        EXPECT_EQ(c.refused, DRI_IsRefusedRemoteFile(url.c_str())) << c.path;
        EXPECT_EQ(c.refused ? "<null>" : "print(1)", OpenAndRead(url)) << c.path;
        EXPECT_EQ(!c.refused, Http()->FileExists(DRI_SCHEME_HTTP, url.c_str())) << c.path;
        if (!c.refused) expected_connections++;
        EXPECT_EQ(expected_connections, server.Connections()) << c.path;
        EXPECT_EQ(c.refused ? 2 : 0, LogCount("File System: refusing to load '" + url + "'")) << c.path;
    }
    // A copy already in the cache is refused all the same.
    const std::string url = server.Url("/cached.nut");
    WriteNative(cache + "/" + (DRI_HTTPCachePath(url.c_str()).c_str() + strlen("cache://")), "print(2)");
    EXPECT_EQ("<null>", OpenAndRead(url));
    EXPECT_FALSE(Http()->FileExists(DRI_SCHEME_HTTP, url.c_str()));
    // Through the file system as well, without any network.
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("http://example/script.nut", "rb"));
    EXPECT_FALSE(DR_FileSystem_FileExists("http://example/data.xml"));
    EXPECT_EQ(1, LogCount("File System: refusing to load 'http://example/script.nut'"));
}

TEST_F(HttpSystemTest, OnlyReadingIsOffered) {
    LoopbackServer server(Always(Ok("x")));
    for (int kind : {int{DRI_FILE_KIND_APPEND}, int{DRI_FILE_KIND_WRITE}, int{DRI_FILE_KIND_CREATE_NEW}, 7}) {
        EXPECT_EQ(nullptr, Http()->OpenFile(DRI_SCHEME_HTTP, server.Url("/a.bin").c_str(), kind)) << kind;
    }
    EXPECT_EQ(0, server.Connections());
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("http://example/a.bin", "wb"));
    EXPECT_FALSE(Http()->CloseFile(DRI_SCHEME_HTTP, nullptr));
    EXPECT_FALSE(Http()->DeleteFile(DRI_SCHEME_HTTP, "http://example/a.bin"));
    EXPECT_FALSE(Http()->CreateDirectory(DRI_SCHEME_HTTP, "http://example/d"));
    EXPECT_FALSE(Http()->Mount(DRI_SCHEME_HTTP, 0));
}

TEST_F(HttpSystemTest, ACachedFileIsServedThroughTheFileSystem) {
    WriteNative(cache + "/http___example_pics_a.png", "cached bytes");
    EXPECT_TRUE(DR_FileSystem_FileExists("http://example/pics/a.png"));
    EXPECT_EQ("cached bytes", fs_test::ReadVirtual("http://example/pics/a.png"));
    EXPECT_EQ(0, LogCount("downloading"));
}

TEST_F(HttpSystemTest, ListingAndDescribingAreReported) {
    Array<String> wildcards;
    Array<String> results;
    Http()->FindFiles(DRI_SCHEME_HTTP, "http://example/", "http://example", wildcards, false, &results);
    EXPECT_EQ(0, results.Count());
    dr_file_info_t info{};
    EXPECT_FALSE(Http()->GetFileInfo(DRI_SCHEME_HTTP, "http://example/a.bin", &info));
    EXPECT_EQ(1, fs_test::CountReports("File System: FindFiles() is not implemented for files in 'http://' on HTTP."));
    EXPECT_EQ(1,
              fs_test::CountReports("File System: GetFileInfo() is not implemented for files in 'http://' on HTTP."));
}

}  // namespace
