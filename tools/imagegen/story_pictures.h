// The pictures of the opening story's pages, drawn by code: one per page, in reading order, each
// the same size and opaque. imagegen-story writes them as PNGs below res/.
#pragma once

#include <string>
#include <vector>

#include "tools/imagegen/pixel_source.h"

namespace ImageGen {

constexpr int kStoryPictureWidth = 448;
constexpr int kStoryPictureHeight = 256;

struct StoryPicture {
    std::string path;  // below res/, e.g. "images/story/lanterns.png"
    Image image;
};

// Every page's picture, in reading order.
std::vector<StoryPicture> DrawStoryPictures();

}  // namespace ImageGen
