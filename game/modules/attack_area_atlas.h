// One texture for the images the attack areas are drawn with, so that a shape's fill and its
// outline go into the same batch instead of flushing it at every change of image. The atlas is made once from the loaded images' own pixels; each image keeps a part of
// it with a border of its edge pixels copied outwards, so that filtering near a part's edge
// reads what clamping at the image's edge reads, and a shape looks the same drawn from the
// atlas as from its image. A last part is plain white, for the filled rectangles that would
// otherwise switch to the renderer's white texture.
#pragma once

#include <cstdint>

struct dr_bitmap_t;

// Where the images lie in an atlas: each part's left, top, width and height in pixels.
struct AttackAreaAtlasLayout {
    static const int kMaxParts = 3;
    // Pixels copied out from each part's edges; linear filtering reads at most one.
    static const int kBorder = 2;
    int width = 0, height = 0;
    int count = 0;
    int part[kMaxParts][4] = {};
};

// The layout of images of the sizes side by side, each inside its border, in the smallest
// power-of-two texture that holds them. False for no image, too many, or an empty one.
bool LayOutAttackAreaAtlas(const int (*sizes)[2], int count, AttackAreaAtlasLayout* layout);

// Fills width x height RGBA pixels (zeroed first) from the images' pixels (rows top to bottom,
// each image its own width wide): each part gets its image, and its border the nearest edge
// pixel of the image.
void FillAttackAreaAtlas(const AttackAreaAtlasLayout& layout, const uint32_t* const* images, uint32_t* pixels);

// Packs the filled and the outline image into the atlas, with a white part after them, at
// every game start (the atlas is one bitmap of the registry, made the first
// time and filled again after; the registry uploads it again when the renderer starts again).
// Without a started renderer, or when an image's file cannot be read, nothing is packed and the
// shapes keep drawing from the loaded images and the renderer's white.
void PackAttackAreaBitmaps(dr_bitmap_t* filled, dr_bitmap_t* outline);

// What to draw the filled (0) or the outline (1) shapes with in this frame: the image's part of
// the atlas while the atlas can be drawn, otherwise the loaded image given to the packing.
dr_bitmap_t* AttackAreaBitmap(int which);
// The middle of the atlas's white part as a bitmap one pixel wide whose texture coordinates do
// not move over what is drawn with it (a rectangle drawn as a part of it reads white
// everywhere, as the renderer's white texture does); null while the atlas cannot be drawn.
dr_bitmap_t* AttackAreaWhite();
// The same for an image by address: its part of the atlas when it is one of the packed images
// (and the atlas can be drawn), otherwise the image itself.
dr_bitmap_t* AttackAreaBitmapFor(dr_bitmap_t* image);
