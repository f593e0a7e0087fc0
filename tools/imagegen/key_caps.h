// The pictures of keys and buttons shown inside texts: flat key caps labelled in a small built-in
// pixel font, a mouse, and gamepad buttons, sticks, shoulders and triggers as flat coloured shapes.
#pragma once

#include <string>
#include <vector>

#include "tools/imagegen/pixel_source.h"

namespace ImageGen {

enum { kKeyHeight = 24 };

// Labels may hold A-Z, 0-9, spaces and the four arrows below; other characters are left blank.
constexpr char kArrowUp = '\x18', kArrowDown = '\x19', kArrowRight = '\x1a', kArrowLeft = '\x1b';

// A key cap kKeyHeight high and at least as wide: one character is drawn large, longer labels small.
Image DrawKeyCap(const std::string& label);

struct ButtonPicture {
    std::string name;  // below "controller-art/", e.g. "gamepad/button-a.png"
    Image image;
};

// Every key and button picture the button markup names.
std::vector<ButtonPicture> DrawButtonPictures();

}  // namespace ImageGen
