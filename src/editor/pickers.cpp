#include "editor/pickers.h"

#include "keys.h"
#include "screen/console.h"
#include "screen/popup.h"

namespace {

constexpr int full_block = 219;
constexpr PopupBox foreground_box{15, 10, 50, 5}, background_box{30, 10, 25, 5};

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

KeyCode read_picker_key(Drawing& d) {
    KeyCode k;
    do k = read_key();
    while (k == 0);
    d.last_key = k;
    return k;
}

}  // namespace

void pick_foreground(Drawing& d) {
    open_popup(foreground_box, "Foreground Color", pc::black, pc::white, pc::white);
    bios_show_cursor(false);
    for (;;) {
        gotoxy(1, 1);
        cprintf("color:%i    \r\n\r\n", d.fg_color);
        for (int k = 0; k < 16; ++k) swatch(k, k == d.fg_color);
        cprintf("\r\n\r\n");
        for (int k = 0; k < 16; ++k) swatch(128 + k, 128 + k == d.fg_color);

        const KeyCode k = read_picker_key(d);
        if (key_char(k) != 0) {
            close_popup(foreground_box, pc::black, pc::white);
            bios_show_cursor(true);
            return;
        }
        const bool blinking = d.fg_color >= 128;
        switch (k) {
        case key::up:
        case key::down:
            d.fg_color = static_cast<std::uint8_t>(d.fg_color + 128);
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
    open_popup(background_box, "Background Color", pc::black, pc::white, pc::white);
    bios_show_cursor(false);
    for (;;) {
        gotoxy(1, 1);
        for (int k = 0; k < 8; ++k) swatch(k, k == d.bg_color);

        const KeyCode k = read_picker_key(d);
        if (key_char(k) != 0) {
            close_popup(background_box, pc::black, pc::white);
            bios_show_cursor(true);
            return;
        }
        if (k == key::left && d.bg_color > 0) --d.bg_color;
        if (k == key::right && d.bg_color < 7) ++d.bg_color;
    }
}
