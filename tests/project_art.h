// The art files the project's content names: the models, clips, shadows and textures of its
// actor types and item types, for tests that load that content from an in-memory res/.
#pragma once

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/project_resources.h"

// The res/ files these names give and, after them, every model, clip, shadow and texture their
// text names, and those that the named files name in turn (a model names its textures), each
// once in the order met. A sandbox that copies them all loads the content as the program does,
// whatever art the content names today.
inline std::vector<std::string> ProjectResourcesNamedBy(const std::vector<std::string>& names) {
    static const std::regex named("(models|shadows|textures)/[A-Za-z0-9_./-]+\\.(model|anim|png|jpg)");
    std::vector<std::string> all;
    for (const std::string& name : names) {
        if (std::find(all.begin(), all.end(), name) == all.end()) all.push_back(name);
    }
    for (size_t i = 0; i < all.size(); i++) {
        const std::string name = all[i];
        const size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
        if (extension == ".png" || extension == ".jpg") continue;  // pictures name nothing
        const std::string text = ProjectResource(name.c_str());
        for (std::sregex_iterator at(text.begin(), text.end(), named), end; at != end; ++at) {
            if (std::find(all.begin(), all.end(), at->str()) == all.end()) all.push_back(at->str());
        }
    }
    return all;
}
