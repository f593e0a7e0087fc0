// The generated art is reproducible: scripts/generate-art.sh, run with the tools of this build
// into a fresh folder, writes every file byte for byte as it is committed in res/.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"
#include "tests/tools/gallery/art_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(GeneratedArtRunTest, TheScriptWritesTheCommittedFiles) {
    const fs::path build = gloomkin_child_run::BuildDirectory();
    ASSERT_FALSE(build.empty()) << "the gloomkin executable and res/ are not beside the tests";
    char pattern[] = "/tmp/gloomkin-art-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const fs::path out = fs::path(pattern) / "res";
    const std::string command = "sh '" + std::string(GLOOMKIN_SOURCE_DIR) + "/scripts/generate-art.sh' '" +
                                out.string() + "' '" + build.string() + "' > '" + pattern + "/output.txt' 2>&1";
    const int status = system(command.c_str());
    const std::string output = art_test::ReadText(fs::path(pattern) / "output.txt");
    EXPECT_EQ(0, status) << output;

    std::vector<std::string> written, differing;
    if (fs::is_directory(out)) {
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
            if (!entry.is_regular_file()) continue;
            const std::string path = fs::relative(entry.path(), out).generic_string();
            written.push_back(path);
            const fs::path committed = art_test::SourceRes() / path;
            if (!fs::exists(committed)) {
                differing.push_back(path + " (not in res/)");
            } else if (art_test::ReadText(entry.path()) != art_test::ReadText(committed)) {
                differing.push_back(path);
            }
        }
    }
    std::error_code error;
    fs::remove_all(pattern, error);
    EXPECT_GT(written.size(), 10u) << "the script wrote almost nothing:\n" << output;
    std::string list;
    for (const std::string& path : differing) list += "\n  res/" + path;
    EXPECT_TRUE(differing.empty()) << differing.size() << " of " << written.size()
                                   << " generated file(s) differ from the committed ones (run scripts/generate-art.sh res):"
                                   << list;
}

}  // namespace
