// Every file the content names is there: the models, pictures and clips that the actor types,
// stages, prefabs, items, ground tiles, effects and the other files of res/ name, and the ground
// tiles the stages' cells use.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/gallery/art_test_support.h"

namespace {

namespace fs = std::filesystem;
using art_test::SourceRes;

// The content files whose references are checked: the XML files of res/, the tests' own folders
// (actors/test, and the stages the tests load, which name broken files on purpose) aside.
bool IsCheckedFile(const std::string& path) {
    static const char* const kSkipped[] = {"actors/test/", "stages/ci/", "ci/"};
    for (const char* prefix : kSkipped) {
        if (path.rfind(prefix, 0) == 0) return false;
    }
    return true;
}

// The file types a reference names by its extension.
const char* const kReferenceExtensions[] = {".model", ".anim", ".png", ".jpg", ".bms"};

bool HasReferenceExtension(const std::string& value) {
    for (const char* extension : kReferenceExtensions) {
        const size_t length = strlen(extension);
        if (value.size() > length && value.compare(value.size() - length, length, extension) == 0) return true;
    }
    return false;
}

// Whether a referenced file is there, from res/ or from the naming file's own folder (fonts
// and models name their pictures beside them): the file itself, or for a ".bms" (a picture the
// engine converts on first use) its ".png" or ".jpg" source.
bool Exists(const std::string& reference, const fs::path& folder) {
    std::string path = reference;
    if (path.rfind("res://", 0) == 0) path = path.substr(6);
    for (const fs::path& base : {SourceRes(), SourceRes() / folder}) {
        if (fs::exists(base / path)) return true;
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".bms") == 0) {
            const std::string stem = path.substr(0, path.size() - 4);
            if (fs::exists(base / (stem + ".png")) || fs::exists(base / (stem + ".jpg"))) return true;
        }
    }
    return false;
}

// The quoted values of a text that look like file references: a path with a known extension,
// no spaces, no braces (key value lists and scripts' formats are not file names).
std::vector<std::string> QuotedReferences(const std::string& text) {
    std::vector<std::string> references;
    size_t at = 0;
    while ((at = text.find('"', at)) != std::string::npos) {
        const size_t end = text.find('"', at + 1);
        if (end == std::string::npos) break;
        const std::string value = text.substr(at + 1, end - at - 1);
        at = end + 1;
        if (value.empty() || value.size() > 200 || value.find_first_of(" {}|%<>,*") != std::string::npos) continue;
        // A list of files, as the particle effects' pictures are given.
        std::stringstream list(value);
        std::string item;
        while (std::getline(list, item, ';')) {
            if (HasReferenceExtension(item)) references.push_back(item);
        }
    }
    return references;
}

TEST(ContentReferencesTest, EveryModelPictureAndClipTheContentNamesExists) {
    std::map<std::string, std::set<std::string>> missing;  // reference -> files naming it
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(SourceRes())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        const std::string path = fs::relative(entry.path(), SourceRes()).generic_string();
        if (!IsCheckedFile(path)) continue;
        for (const std::string& reference : QuotedReferences(art_test::ReadText(entry.path()))) {
            checked++;
            if (!Exists(reference, fs::path(path).parent_path())) missing[reference].insert(path);
        }
    }
    EXPECT_GT(checked, 100) << "too few references found: is res/ there?";
    std::string list;
    for (const auto& reference : missing) {
        list += "\n  " + reference.first + " (named in " + *reference.second.begin();
        if (reference.second.size() > 1) list += " and " + std::to_string(reference.second.size() - 1) + " more";
        list += ")";
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " named file(s) missing:" << list;
}

// The stages' cells: each ground tile a cell names is a ground tile file (whose pictures the
// check above covers).
TEST(ContentReferencesTest, EveryGroundTileTheStagesUseExists) {
    std::map<std::string, std::string> missing;  // tile -> a stage using it
    std::set<std::string> used;
    for (const auto& entry : fs::recursive_directory_iterator(SourceRes() / "stages")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        const std::string path = fs::relative(entry.path(), SourceRes()).generic_string();
        if (!IsCheckedFile(path)) continue;
        for (const std::string& cell : art_test::ArrayNodes(art_test::ReadText(entry.path()), "CELLS")) {
            const std::string tile = art_test::Attribute(cell, "type");
            if (tile.empty() || used.count(tile)) continue;
            used.insert(tile);
            if (!fs::exists(SourceRes() / "ground-tiles" / (tile + ".xml"))) missing[tile] = path;
        }
    }
    EXPECT_FALSE(used.empty()) << "no stage cell names a ground tile";
    std::string list;
    for (const auto& tile : missing) list += "\n  ground-tiles/" + tile.first + ".xml (used in " + tile.second + ")";
    EXPECT_TRUE(missing.empty()) << missing.size() << " ground tile(s) missing:" << list;
}

}  // namespace
