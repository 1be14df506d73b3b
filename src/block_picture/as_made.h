// SPDX-License-Identifier: MIT
#pragma once

#include "block_picture/picture_pixels.h"

#include <cstdint>
#include <optional>
#include <vector>

// A picture held against the picture the encoder makes of what it reads: the strongest
// confirmation a reading can have, since the encoder's picture follows from the bytes, the block
// side and the offset alone (but for the header's density and the one filler value after a
// marker in green, which other makers may choose otherwise).
namespace tintscribe::reading {

// How a picture compares with the one made of the bytes the resolution rule reads in it.
enum class AsMade {
    // Pixel for pixel that picture: every block of one colour, the header one the encoder makes
    // for this block side, the fill repeating its rows, the picture as many blocks a side as the
    // text needs (or, where the text ends at a marker inside it, cut by less than a block at the
    // right and bottom or padded below, which leaves every block's top-left pixel, and the order
    // they are read in, as they were).
    Exact,
    // Blocks of one colour, a header made for this block side and a fill that repeats its rows,
    // but not as many blocks a side as the text needs: cut, or padded, by a block or more.
    OtherSize,
    // Some pixel differs: a block not of one colour, a fill that does not repeat its rows, a
    // header the encoder does not make for this block side.
    Differs,
};

// Compares the picture with the one made of the `count` bytes read by the resolution rule with
// blocks of `side` pixels. Looks at every pixel once (and stops at the first that differs).
AsMade CompareAsMade(Pixels& pixels, std::int64_t side, std::int64_t count);

// A picture enlarged by nearest neighbour by a whole factor, or one of 1-pixel blocks by any
// factor, reads as made (its blocks of the header's side), of a text whose blocks repeat: each
// block column of the smaller picture once or twice (or k and k + 1 times), alike across and
// down. `columns` and `rows` are the block columns and rows each first of its repeats: the
// smaller picture's. Found only where the repeated columns and rows carry something (more than
// one colour along them): in a picture whose blocks are all of one colour, repeated columns are
// what its text makes, not a scale.
struct NearestSource {
    std::vector<std::int64_t> columns;
    std::vector<std::int64_t> rows;
    std::int64_t carrying = 0; // repeated columns and rows of more than one colour
};
std::optional<NearestSource> NearestEnlargement(Pixels& pixels, std::int64_t side);

} // namespace tintscribe::reading
