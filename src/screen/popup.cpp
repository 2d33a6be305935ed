#include "screen/popup.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "screen/console.h"

namespace {

constexpr int ring_size = 5;

std::array<ScreenImage, ring_size> popup_save{};
std::array<WindowInfo, ring_size> popup_info{};
std::uint8_t popup_depth = 0;

// Beyond the ring's own state: how many pop-ups are really open, so that a
// fifth open or a stray close can be refused.
int open_count = 0;
int refused_opens = 0;
struct Rect {
    int left, top, right, bottom;
};

// The frame as clipped to the screen; a frame that sticks out is drawn and
// saved only where it lies on the screen.
Rect frame_rect(int left, int top, int width, int height) {
    return Rect{std::max(left - 1, 1), std::max(top - 1, 1), std::min(left + width + 1, screen_cols),
                std::min(top + height + 1, screen_rows)};
}

bool has_cells(const Rect& r) { return r.left <= r.right && r.top <= r.bottom; }

// Writing the screen's last cell with putch would scroll the whole screen.
void frame_char(int col, int row, std::uint8_t ch) {
    if (col < 1 || col > screen_cols || row < 1 || row > screen_rows) return;
    gotoxy(col, row);
    if (col == screen_cols && row == screen_rows)
        putch_in_place(ch);
    else
        putch(ch);
}

int shown_color(int text_color) { return text_color == 0 ? 15 : text_color; }

void open_slot(int left, int top, int width, int height, const char* title, int text_color, int back_color,
                int title_back) {
    textcolor(text_color);
    textbackground(back_color);
    popup_depth = popup_depth == ring_size - 1 ? 0 : popup_depth + 1;
    const Rect r = frame_rect(left, top, width, height);
    if (has_cells(r)) gettext(r.left, r.top, r.right, r.bottom, popup_save[popup_depth].data());
    gettextinfo(&popup_info[popup_depth]);
    ++open_count;

    enter_whole_screen();
    for (int c = left; c <= left + width; ++c) {
        frame_char(c, top - 1, 205);
        frame_char(c, top + height + 1, 205);
    }
    for (int row = top; row <= top + height; ++row) {
        frame_char(left - 1, row, 186);
        frame_char(left + width + 1, row, 186);
    }
    frame_char(left - 1, top - 1, 201);
    frame_char(left + width + 1, top - 1, 187);
    frame_char(left - 1, top + height + 1, 200);
    frame_char(left + width + 1, top + height + 1, 188);

    textbackground(title_back);
    const int length = static_cast<int>(std::strlen(title));
    const int shown = std::max(0, length <= width ? length : width - 1);
    const int start = left + width / 2 - shown / 2;
    for (int i = 0; i < shown; ++i) frame_char(start + i, top - 1, static_cast<std::uint8_t>(title[i]));

    textbackground(back_color);
    const Rect inside{left, top, std::min(left + width, screen_cols), std::min(top + height, screen_rows)};
    // An inside wholly off the screen is no window; clearing would then wipe
    // the whole screen instead.
    if (inside.left >= 1 && inside.top >= 1 && has_cells(inside)) {
        window(inside.left, inside.top, inside.right, inside.bottom);
        clrscr();
    }
    textcolor(shown_color(text_color));
}

void close_slot(int left, int top, int width, int height, int text_color, int back_color) {
    textcolor(text_color);
    textbackground(back_color);
    const Rect r = frame_rect(left, top, width, height);
    if (has_cells(r)) puttext(r.left, r.top, r.right, r.bottom, popup_save[popup_depth].data());
    const WindowInfo& info = popup_info[popup_depth];
    window(info.left, info.top, info.right, info.bottom);
    popup_depth = popup_depth == 0 ? ring_size - 1 : popup_depth - 1;
    --open_count;
    textcolor(shown_color(text_color));
}

}  // namespace

void popup(int left, int top, int width, int height, const char* title, int text_color, int back_color,
           int title_back) {
    if (title && *title) {
        // The ring holds four open pop-ups: a fifth would take slot 0, where
        // the depth rests with none open, and a sixth would overwrite the
        // outermost one's slot. It is refused, and so is the close that pairs
        // with it (Popup.FifthOpenAndStrayCloseAreRefusedSafely).
        if (open_count == ring_size - 1) {
            ++refused_opens;
            return;
        }
        open_slot(left, top, width, height, title, text_color, back_color, title_back);
    } else if (refused_opens > 0) {
        --refused_opens;
    } else if (open_count > 0) {
        close_slot(left, top, width, height, text_color, back_color);
    }
}

int popups_open() { return open_count; }

void open_popup(const PopupBox& box, const char* title, int text_color, int back_color, int title_back) {
    popup(box.left, box.top, box.width, box.height, title, text_color, back_color, title_back);
}

void close_popup(const PopupBox& box, int text_color, int back_color) {
    popup(box.left, box.top, box.width, box.height, "", text_color, back_color, 0);
}
