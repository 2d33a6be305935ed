/*
 * Reads a terminal capture in one forward pass, keeping a single pen as its state. Text bytes are
 * decoded and handed to the glyph callback with the pen as it then stands. A sequence ending in
 * "m" is split into numbers, which change the pen in order, so a glyph sees just the changes that
 * came before it.
 */
#include "tmux_capture.h"

#include <cstddef>
#include <vector>

#include "term/cp437.h"

namespace {

std::vector<int> numbers(std::string_view params) {
    std::vector<int> out;
    int value = 0;
    for (const char c : params) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
        } else if (c == ';' || c == ':') {
            out.push_back(value);
            value = 0;
        }
    }
    // The last number has no separator after it, so it is added here. Empty text thus gives a
    // single 0, which makes ESC [ m a reset.
    out.push_back(value);
    return out;
}

// The colour after a 38 or 48 at p[i]: "5;n" or "2;r;g;b", else the
// terminal's default. Leaves i on the colour's last number.
CaptureColour extended_colour(const std::vector<int>& p, std::size_t& i) {
    CaptureColour c;
    // For "1;38;5;208", i goes from 1 to 3, and the caller's ++i then steps past the 208 instead
    // of reading it as a code.
    if (i + 2 < p.size() && p[i + 1] == 5) {
        c.kind = CaptureColour::indexed, c.index = p[i + 2];
        i += 2;
    } else if (i + 4 < p.size() && p[i + 1] == 2) {
        c.kind = CaptureColour::direct, c.r = p[i + 2], c.g = p[i + 3], c.b = p[i + 4];
        i += 4;
    }
    return c;
}

CaptureColour standard(int index) { return CaptureColour{CaptureColour::standard, index}; }

}  // namespace

void apply_sgr(CapturePen& pen, std::string_view params) {
    const std::vector<int> p = numbers(params);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int n = p[i];
        // A reset drops what earlier numbers set, but later ones still count: "1;0;31" leaves
        // plain red, not bold.
        if (n == 0) pen = CapturePen{};
        else if (n == 1) pen.bold = true;
        else if (n == 5 || n == 6) pen.blink = true;
        else if (n == 7) pen.reverse = true;
        else if (n == 22) pen.bold = false;
        else if (n == 25) pen.blink = false;
        else if (n == 27) pen.reverse = false;
        else if (n >= 30 && n <= 37) pen.fg = standard(n - 30);
        else if (n == 38) pen.fg = extended_colour(p, i);
        else if (n == 39) pen.fg = CaptureColour{};
        else if (n >= 40 && n <= 47) pen.bg = standard(n - 40);
        else if (n == 48) pen.bg = extended_colour(p, i);
        else if (n == 49) pen.bg = CaptureColour{};
        else if (n >= 90 && n <= 97) pen.fg = standard(n - 90 + 8);
        else if (n >= 100 && n <= 107) pen.bg = standard(n - 100 + 8);
    }
}

bool walk_capture(std::string_view captured, const std::function<bool(const CapturePen&, char32_t)>& glyph,
                  const std::function<bool()>& line_end) {
    CapturePen pen;
    std::size_t i = 0;
    while (i < captured.size()) {
        const char c = captured[i];
        if (c == '\n') {
            ++i;
            // Text after the last newline gets no line_end call, so a caller that needs whole rows
            // must check for leftover cells.
            if (!line_end()) return false;
            continue;
        }
        if (c == '\033') {
            ++i;
            if (i < captured.size() && captured[i] == '[') {
                const std::size_t start = ++i;
                while (i < captured.size() && !(captured[i] >= 0x40 && captured[i] <= 0x7E)) ++i;
                if (i < captured.size() && captured[i] == 'm') apply_sgr(pen, captured.substr(start, i - start));
                // Steps over the final byte. In a sequence cut short, i ends past the size, which
                // the loop's test takes as the end.
                ++i;
            } else if (i < captured.size() && captured[i] == ']') {  // OSC, to BEL or ST
                while (i < captured.size() && captured[i] != '\a' && captured.substr(i, 2) != "\033\\") ++i;
                // BEL is one byte, ST two.
                i += (i < captured.size() && captured[i] == '\a') ? 1 : 2;
            } else {
                ++i;
            }
            continue;
        }
        if (!glyph(pen, next_code_point(captured, i))) return false;
    }
    return true;
}
