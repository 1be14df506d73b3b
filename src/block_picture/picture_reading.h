// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/block_picture.h"
#include "block_picture/block_walk.h"
#include "block_picture/errors.h"

#include <cstdint>
#include <vector>

namespace tintscribe {

// The grid of blocks a picture is read by.
struct BlockGrid {
    std::int64_t columns = 0; // blocks across
    std::int64_t rows = 0; // blocks down
    double pitchX = 0; // pixels from one block to the next, a fraction in a rescaled picture
    double pitchY = 0;
    // For a grid found in the picture: the pixel column of each block column and the pixel row
    // of each block row where the block is read, the top-left of the 2 x 2 pixels nearest its
    // centre (all four of one colour). Empty for the resolution rule's grid, which reads each
    // block at its top-left pixel.
    std::vector<std::int64_t> sampleX;
    std::vector<std::int64_t> sampleY;
};

// How a picture is read, and what it shows about itself.
struct PictureReading {
    // The header as the resolution and offset boxes show it: the resolution the picture was
    // made with (a fraction where the header says so) and the offset.
    HeaderReading header;
    // True: read by the resolution rule, each block at its top-left pixel with a side of
    // header.resolution pixels, as pictures have always been read. False: read by the grid
    // found in the picture itself, each block at its centre.
    bool byRule = true;
    BlockGrid grid;
    std::int64_t count = 0; // the bytes the picture holds
    // Found in the picture, for those who ask: the twips per pixel of the display it was made
    // on (0: not known), and how much it was scaled since (1: not at all; 0: not known, a
    // saturated header does not tell the block side it was made with).
    int madeTwipsPerPixel = kTwipsPerPixel;
    double scale = 1;
    // Where the picture was found inside the one loaded (a screen capture with what was around
    // it): its top-left pixel and its side in pixels. A side of 0: the picture is the whole.
    struct Place {
        std::int64_t x = 0;
        std::int64_t y = 0;
        std::int64_t side = 0;
    } place;

    bool Rescaled() const { return !byRule && scale != 1; }
};

struct FoundReading {
    // BlockSizeZero (the header's resolution rounds to 0, whatever the picture shows),
    // Altered (no reading of the picture is exact, though it shows a grid of blocks) or
    // NoBlockPicture (no reading is exact, and it shows no grid of blocks: a photo, a gradient),
    // PictureCropped (its blocks do not tile it, and the rule's reading runs to its end without an
    // end marker or needs another number of blocks), ShownAtScale (1-pixel blocks smoothed by a
    // display scale), SeveralPictures (a capture that holds more than one picture that reads);
    // None otherwise. The header is filled in either way.
    Error error = Error::None;
    PictureReading reading;
    // SeveralPictures: the pictures a capture holds that read, each placed where it lies, in
    // the capture's reading order (top to bottom, then left to right); `reading` is the first.
    std::vector<PictureReading> pictures;
};

// Finds how a picture is to be read. The resolution rule's reading stands when the picture
// shows nothing wrong with it: its blocks tile the picture, each block larger than a pixel is
// of one colour where it is read, and the blocks after the text repeat the rows they copy.
// Otherwise the block grid is looked for in the picture itself (blocks per side, pitch in
// fractional pixels), and each block is read at its centre with the same checks: that reads
// pictures rescaled after they were made, and pictures made on displays of other densities. A
// picture that fails the checks on every reading is refused as altered. A rule's reading that
// passes the checks but does not tile the picture (a picture cut or padded at its edges) is
// kept when no grid is found and it ends at an end marker inside the picture; otherwise the
// picture was cut.
//
// The search reads the picture at most a few times over.
//
// A picture that is no block picture itself is then looked in for one (FindReadingInCapture,
// capture_search.h): a screen capture of a picture with what was around it.
FoundReading FindReading(const BlockSurface& surface);

// FindReading of the picture as a whole, without looking inside it.
FoundReading FindReadingAsWhole(const BlockSurface& surface);

// A region of a screen capture read as made with 1-pixel blocks came through a screen, whose
// scales smooth such blocks (leaving a picture of a short repeating text nearly as it was) or
// repeat them: its reading (`found`, FindReadingAsWhole of the region) stands only where its end
// marker and fill confirm it; otherwise the region is refused, as shown at a display scale where
// it shows blends.
FoundReading ConfirmedInCapture(const BlockSurface& region, FoundReading found);

} // namespace tintscribe
