// The PC's colours as RGB and the 256-colour palette terminals share: header
// only, so that every layer has the one table (the reader, for the extended
// colours files hold; the front end, for the colours it sends; the tools).
#pragma once

#include <array>

#include "types.h"

inline constexpr std::array<unsigned, 16> pc_rgb = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                                                    0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff,
                                                    0xff5555, 0xff55ff, 0xffff55, 0xffffff};

// The RGB colour (0xRRGGBB) of entry `index` (0..255) of the 256-colour
// palette: 0..15 are the ANSI colours, taken as the PC colour of the same
// meaning; then the 6x6x6 cube (levels 0, 95, 135, 175, 215, 255) and the 24
// greys 8 + 10i, which are the same in every terminal.
constexpr unsigned palette256_rgb(int index) {
    if (index < 16) return pc_rgb[static_cast<unsigned>(ansi_digit(index) + (index & 8))];
    if (index >= 232) {
        const unsigned grey = 8 + 10 * static_cast<unsigned>(index - 232);
        return grey << 16 | grey << 8 | grey;
    }
    constexpr unsigned levels[6] = {0, 95, 135, 175, 215, 255};
    const int cube = index - 16;
    return levels[cube / 36] << 16 | levels[cube / 6 % 6] << 8 | levels[cube % 6];
}

constexpr int squared_distance(unsigned a, unsigned b) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The PC colour (0..15, or one of the eight dark ones 0..7 when `colours`
// is 8) nearest to an RGB colour: the least squared distance, ties to the
// lower number.
constexpr int nearest_pc_colour(unsigned rgb, int colours) {
    int best = 0;
    for (int pc = 1; pc < colours; ++pc)
        if (squared_distance(rgb, pc_rgb[static_cast<unsigned>(pc)]) <
            squared_distance(rgb, pc_rgb[static_cast<unsigned>(best)]))
            best = pc;
    return best;
}
constexpr int nearest_pc_colour(int r, int g, int b, int colours) {
    return nearest_pc_colour(static_cast<unsigned>(r) << 16 | static_cast<unsigned>(g) << 8 | static_cast<unsigned>(b),
                             colours);
}
