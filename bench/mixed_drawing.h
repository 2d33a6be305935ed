// The drawing the save and picture benchmarks share: 249 lines of 80 cells
// whose attributes change often (the blink bit among them), as in real art
// runs of a few cells sharing one, and a quarter of the cells blanks, some of
// them at line ends.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/drawing.h"

inline std::vector<BufferLine> mixed_drawing() {
    std::vector<BufferLine> drawing(buffer_lines);
    std::uint32_t lcg = 12345;
    for (BufferLine& line : drawing) {
        Attr a = 0x07;
        for (Cell& c : line) {
            lcg = lcg * 1103515245u + 12345u;
            const auto r = lcg >> 16;
            if ((r >> 8) % 3 == 0) a = static_cast<Attr>(r >> 4);
            c = Cell{(r & 3) == 0 ? std::uint8_t{' '} : static_cast<std::uint8_t>(0xB0 + (r >> 2) % 0x30), a};
        }
    }
    return drawing;
}
