// A reference terminal emulator (libvterm) for tests that speak to the
// program through a pseudo-terminal of their own, or to the renderer
// directly: bytes in, the screen it would show out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

struct VtermCell {
    char32_t ch = U' ';
    bool bold = false, blink = false, reverse = false;
    // Colours as sent: an index (-1 the terminal's default), or an RGB value
    // when rgb is set.
    bool fg_rgb = false, bg_rgb = false;
    int fg = -1, bg = -1;
    std::uint32_t fg_value = 0, bg_value = 0;
};

class VtermScreen {
public:
    VtermScreen(int rows, int cols);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int cols);
    // Counted from 0.
    VtermCell cell(int row, int col) const;
    std::string text(int row) const;  // the row as UTF-8, trailing blanks dropped
    bool contains(std::string_view text) const;
    int cursor_row() const;
    int cursor_col() const;
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen() const { return altscreen_; }
    // The mouse reporting asked for: 0 none, 1 clicks, 2 drags as well, 3
    // every motion (libvterm's numbers).
    int mouse_mode() const { return mouse_; }
    int rows() const { return rows_; }
    int cols() const { return cols_; }

private:
    VTerm* vt_;
    VTermScreen* screen_;
    int rows_, cols_;
    bool cursor_visible_ = true, altscreen_ = false;
    int mouse_ = 0;
    friend struct VtermCallbacks;
};
