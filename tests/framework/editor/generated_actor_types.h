// Many valid actor types made in code, for the tools that go over every actor-type file (the
// actor type editor's validate-all and resave-all): each type has an AI, a renderer, a file
// name, hit points above zero, dampening in range and no animations, so the framework's
// validation finds nothing in it. They come as (res-relative path, file text) pairs for the
// in-memory files of the in-process tests and for the files a bench run writes into its res
// copy, or written under a temporary directory that is removed with its owner.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace generated_actor_types {

// The folder below the res root the types are made in unless another is given.
inline const char* DefaultFolder() { return "actors/generated"; }

// The file name of the type of that index in the folder: "<folder>/type-007.xml".
inline std::string FileName(int index, const std::string& folder = DefaultFolder()) {
    char name[32];
    snprintf(name, sizeof name, "type-%03d.xml", index);
    return folder + "/" + name;
}

// The text of the valid type of that index. The values change with the index so that no two
// files are alike; the AI is "Null" and the renderer "Null" or "Model" (a cube), both of which
// the program registers.
inline std::string Text(int index) {
    const bool with_model = index % 2 == 1;
    const char* colliders[] = {
        ("\t\t<node id=\"type\" value=\"CYLINDER\"/>\n\t\t<node id=\"radius_xy\" value=\"20\"/>\n"
         "\t\t<node id=\"min_z\" value=\"-30\"/>\n\t\t<node id=\"max_z\" value=\"0\"/>\n"),
        "\t\t<node id=\"type\" value=\"SPHERE\"/>\n\t\t<node id=\"radius\" value=\"12\"/>\n",
        "\t\t<node id=\"type\" value=\"NONE\"/>\n",
    };
    std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\n";
    text += "\t<array id=\"INFO\">\n\t\t<node id=\"version\" value=\"1\"/>\n\t\t<node id=\"name\" value=\"Generated " +
            std::to_string(index) + "\"/>\n\t</array>\n\n";
    text += "\t<array id=\"ATTRIBUTES\">\n\t\t<node id=\"actor_flags\" value=\"STATIC,SOLID\"/>\n";
    text += "\t\t<node id=\"max_hit_points\" value=\"" + std::to_string(10 + index) + "\"/>\n";
    text += "\t\t<node id=\"mass\" value=\"" + std::to_string(50 + 5 * index) + "\"/>\n";
    text += "\t\t<node id=\"dampening_factor_on_ground\" value=\"" + std::to_string(index % 20) + "\"/>\n";
    text += "\t\t<node id=\"friend_group\" value=\"NEUTRAL\"/>\n\t</array>\n\n";
    text += "\t<array id=\"AI_PARAMETERS\" ai=\"Null\">\n\t</array>\n\n";
    text += "\t<array id=\"RENDERER_PARAMETERS\">\n";
    text += with_model
                ? "\t\t<node id=\"renderer\" value=\"Model\"/>\n\t\t<node id=\"model\" value=\"models/cube.model\"/>\n"
                : "\t\t<node id=\"renderer\" value=\"Null\"/>\n";
    text += "\t</array>\n\n";
    text += std::string("\t<array id=\"COLLIDER\">\n") + colliders[index % 3] + "\t</array>\n\n</root>\n";
    return text;
}

// count valid types in the folder, in index order.
inline std::vector<std::pair<std::string, std::string>> Files(int count, const std::string& folder = DefaultFolder()) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < count; i++) files.emplace_back(FileName(i, folder), Text(i));
    return files;
}

// count valid types written below a fresh temporary directory ("<root>/<folder>/type-000.xml",
// ...); the directory and everything in it are removed when the object goes.
class TemporaryActorTypes {
public:
    explicit TemporaryActorTypes(int count, const std::string& folder = DefaultFolder()) {
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() / ("generated-actor-types-" + std::to_string(random()));
        for (const auto& file : Files(count, folder)) {
            const std::filesystem::path path = root_ / file.first;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << file.second;
            names_.push_back(file.first);
        }
    }
    ~TemporaryActorTypes() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TemporaryActorTypes(const TemporaryActorTypes&) = delete;
    TemporaryActorTypes& operator=(const TemporaryActorTypes&) = delete;

    // The directory the types are under, as a search path would name it.
    const std::filesystem::path& Root() const { return root_; }
    // The types' file names (res-relative, which are also their ids), in index order.
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::filesystem::path root_;
    std::vector<std::string> names_;
};

}  // namespace generated_actor_types
