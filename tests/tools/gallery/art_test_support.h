// What the art checks share: the project's actor type files read as plain text (their model,
// their animations and the clips those name), PNG pictures read back, and the brightness and
// difference measures the picture checks use.
#pragma once

#include <png.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace art_test {

namespace fs = std::filesystem;

inline fs::path SourceRes() { return fs::path(GLOOMKIN_SOURCE_DIR) / "res"; }

inline std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The value of attribute name="..." in the element text, or empty.
inline std::string Attribute(const std::string& element, const std::string& name) {
    const std::string key = " " + name + "=\"";
    size_t at = element.find(key);
    if (at == std::string::npos) {
        // An attribute on the element's first line after the tag's name, or after a line break.
        for (const char* before : {"\t", "\n"}) {
            at = element.find(std::string(before) + name + "=\"");
            if (at != std::string::npos) break;
        }
        if (at == std::string::npos) return "";
    }
    const size_t start = element.find('"', at) + 1;
    const size_t end = element.find('"', start);
    return end == std::string::npos ? "" : element.substr(start, end - start);
}

// The elements "<node ... />" of the array with that id, comments left out.
inline std::vector<std::string> ArrayNodes(const std::string& text, const std::string& array_id,
                                           std::string* array_element = nullptr) {
    std::vector<std::string> nodes;
    const size_t array = text.find("<array id=\"" + array_id + "\"");
    if (array == std::string::npos) return nodes;
    const size_t array_end = text.find("</array>", array);
    const size_t open_end = text.find('>', array);
    if (array_element) *array_element = text.substr(array, open_end - array);
    size_t at = open_end;
    while (true) {
        const size_t comment = text.find("<!--", at);
        const size_t node = text.find("<node", at);
        if (node == std::string::npos || node > array_end) break;
        if (comment != std::string::npos && comment < node) {
            at = text.find("-->", comment) + 3;
            continue;
        }
        const size_t end = text.find("/>", node);
        nodes.push_back(text.substr(node, end - node));
        at = end;
    }
    return nodes;
}

// One animation of an actor type: its id and the clip file it names (empty for none).
struct Animation {
    std::string id;
    std::string clip;
};

// An actor type file: its path below res/, the renderer, the model and the animations (its own
// after those of its templates, an own one replacing a template's of the same id).
struct ActorTypeFile {
    std::string path;
    std::string renderer;
    std::string model;
    std::vector<Animation> animations;

    const Animation* Find(const std::string& id) const {
        for (const Animation& animation : animations) {
            if (animation.id == id) return &animation;
        }
        return nullptr;
    }
};

inline std::vector<Animation> ReadAnimations(const std::string& text, int depth = 0) {
    std::string array;
    const std::vector<std::string> nodes = ArrayNodes(text, "ANIMATIONS", &array);
    std::vector<Animation> animations;
    const std::string templates = Attribute(array, "templates");
    if (!templates.empty() && depth < 4) {
        std::stringstream list(templates);
        std::string name;
        while (std::getline(list, name, ',')) {
            for (const Animation& animation : ReadAnimations(ReadText(SourceRes() / name), depth + 1))
                animations.push_back(animation);
        }
    }
    for (const std::string& node : nodes) {
        Animation animation{Attribute(node, "id"), Attribute(node, "skeleton_animation")};
        auto same = std::find_if(animations.begin(), animations.end(),
                                 [&](const Animation& a) { return a.id == animation.id; });
        if (same != animations.end()) {
            if (animation.clip.empty()) animation.clip = same->clip;
            *same = animation;
        } else {
            animations.push_back(animation);
        }
    }
    return animations;
}

inline ActorTypeFile ReadActorType(const std::string& path) {
    const std::string text = ReadText(SourceRes() / path);
    ActorTypeFile type;
    type.path = path;
    for (const std::string& node : ArrayNodes(text, "RENDERER_PARAMETERS")) {
        if (Attribute(node, "id") == "renderer") type.renderer = Attribute(node, "value");
        if (Attribute(node, "id") == "model") type.model = Attribute(node, "value");
    }
    type.animations = ReadAnimations(text);
    return type;
}

// Every actor type under res/actors, the tests' own folder and the animation sets (templates,
// not types) aside, by path.
inline std::vector<std::string> ActorTypePaths() {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(SourceRes() / "actors")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
        const std::string path = fs::relative(entry.path(), SourceRes()).generic_string();
        if (path.rfind("actors/test/", 0) == 0 || path.rfind("actors/animation-sets/", 0) == 0) continue;
        paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A picture: RGB, rows top first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    // Rec. 601 luma of a pixel, 0..255.
    float Luma(int x, int y) const {
        const uint8_t* p = At(x, y);
        return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
};

inline bool ReadPng(const fs::path& path, Picture* picture) {
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

// The pixels of the rectangle whose colour differs from the other picture's by more than the
// threshold (the sum of the three channels' differences).
inline int CountDiffering(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1, int threshold) {
    int count = 0;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > threshold) count++;
        }
    }
    return count;
}

}  // namespace art_test
