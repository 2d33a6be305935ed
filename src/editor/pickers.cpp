#include "editor/pickers.h"

#include "editor/mouse.h"
#include "keys.h"
#include "screen/console.h"
#include "screen/popup.h"

namespace {

constexpr int full_block = 219;
constexpr PopupBox foreground_box{15, 10, 50, 5}, background_box{30, 10, 25, 5};
// In iCE colours: the foreground picker without its blinking row, and the
// background picker with room for sixteen swatches.
constexpr PopupBox steady_foreground_box{15, 10, 50, 3}, ice_background_box{15, 10, 50, 5};
constexpr Attr inside_back = pc::light_grey << 4;

// One swatch: three blocks in `color`, the middle one an X when chosen. The
// X of light grey would vanish on the grey inside, so it is drawn white.
void swatch(int color, bool chosen) {
    textcolor(color);
    putch(full_block);
    if (chosen) {
        if ((color & 15) == pc::light_grey) textcolor(pc::white);
        putch('X');
        textcolor(color);
    } else {
        putch(full_block);
    }
    putch(full_block);
}

// A bright background (8-15) as a drawing has it in iCE colours: blanks on
// the dark form with the blink bit, which is then the bright half. Its X
// stands on the grey inside in the colour itself, as on the other swatches.
void bright_background_swatch(int color, bool chosen) {
    const Attr bright = static_cast<Attr>(blink_bit | (color & 7) << 4 | color);
    textattr(bright);
    putch(' ');
    if (chosen) {
        textattr(inside_back | color);
        putch('X');
        textattr(bright);
    } else {
        putch(' ');
    }
    putch(' ');
    textattr(inside_back | color);
}

// The swatch a left click chose, of the `count` on row `row` of the
// inside; -1 when the key is no such click.
int swatch_clicked(KeyCode k, const PopupBox& box, int row, int count) {
    const auto at = left_click(k);
    if (!at || at->row != box.top + row - 1 || at->col < box.left || at->col >= box.left + 3 * count) return -1;
    return (at->col - box.left) / 3;
}

}  // namespace

void pick_foreground(Drawing& d) {
    // In iCE colours the blink bit is the background's bright half, which
    // the background picker chooses: a blinking row would be a second way
    // to set it, and one that shows as nothing but steady blocks.
    const bool blinking_row = !d.ice;
    const PopupBox& box = blinking_row ? foreground_box : steady_foreground_box;
    open_popup(box, "Foreground Color", pc::black, pc::white, pc::white);
    bios_show_cursor(false);
    for (;;) {
        gotoxy(1, 1);
        cprintf("color:%i    \r\n\r\n", d.fg_color);
        for (int k = 0; k < 16; ++k) swatch(k, k == d.fg_color);
        if (blinking_row) {
            cprintf("\r\n\r\n");
            for (int k = 0; k < 16; ++k) swatch(128 + k, 128 + k == d.fg_color);
        }

        const KeyCode k = read_drawing_key(d);
        const int steady = swatch_clicked(k, box, 3, 16);
        const int blinking_clicked = blinking_row ? swatch_clicked(k, box, 5, 16) : -1;
        if (steady >= 0) d.fg_color = static_cast<std::uint8_t>(steady);
        if (blinking_clicked >= 0) d.fg_color = static_cast<std::uint8_t>(128 + blinking_clicked);
        if (key_char(k) != 0 || steady >= 0 || blinking_clicked >= 0) {
            close_popup(box, pc::black, pc::white);
            bios_show_cursor(true);
            return;
        }
        const bool blinking = d.fg_color >= 128;
        switch (k) {
        case key::up:
        case key::down:
            if (blinking_row) d.fg_color = static_cast<std::uint8_t>(d.fg_color + 128);
            break;
        case key::left:
            if (d.fg_color != (blinking ? 128 : 0)) --d.fg_color;
            break;
        case key::right:
            if (d.fg_color != (blinking ? 143 : 15)) ++d.fg_color;
            break;
        default:
            break;
        }
    }
}

void pick_background(Drawing& d) {
    // In iCE colours the eight bright backgrounds follow the dark ones.
    const int colours = d.ice ? 16 : 8;
    const PopupBox& box = d.ice ? ice_background_box : background_box;
    open_popup(box, "Background Color", pc::black, pc::white, pc::white);
    bios_show_cursor(false);
    for (;;) {
        gotoxy(1, 1);
        for (int k = 0; k < colours; ++k) {
            if (k < 8)
                swatch(k, k == d.bg_color);
            else
                bright_background_swatch(k, k == d.bg_color);
        }

        const KeyCode k = read_drawing_key(d);
        const int clicked = swatch_clicked(k, box, 1, colours);
        if (clicked >= 0) d.bg_color = static_cast<std::uint8_t>(clicked);
        if (key_char(k) != 0 || clicked >= 0) {
            close_popup(box, pc::black, pc::white);
            bios_show_cursor(true);
            return;
        }
        if (k == key::left && d.bg_color > 0) --d.bg_color;
        if (k == key::right && d.bg_color < colours - 1) ++d.bg_color;
    }
}

void pick_up_colours(Drawing& d, int line, int col) {
    const Attr a = live_line(d, line)[col - 1].attr;
    // In iCE colours the blink bit is the background's bright half.
    d.fg_color = static_cast<std::uint8_t>(d.ice ? a & 0x0F : a & (0x0F | blink_bit));
    d.bg_color = static_cast<std::uint8_t>(d.ice ? a >> 4 : (a >> 4) & 7);
}
