#include "ansi/drawing_picture.h"

#include <algorithm>
#include <vector>

#include "ansi/art.h"

int picture_line_count(const Drawing& d) { return last_line_written(d) + 1; }

Picture write_drawing_picture(const Drawing& d, const char* target) {
    const int count = picture_line_count(d);
    // The lines as they are now, a pending blank carried out, in one piece
    // as the picture is drawn from them.
    std::vector<BufferLine> lines(static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        const Cell* line = live_line(d, n);
        std::copy(line, line + screen_cols, lines[static_cast<std::size_t>(n)].begin());
    }
    return write_picture(lines.data(), count, d.ice, target);
}
