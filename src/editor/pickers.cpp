/*
 * Changes fg_color and bg_color in place, the colours the editor sets before each key. Each picker
 * loops: swatches are redrawn from the current value, then an arrow key alters it at once. A key
 * that carries a character, Esc included, ends the loop and keeps the value reached.
 */
#include "editor/pickers.h"

#include "editor/drawing.h"
#include "keys.h"
#include "screen/console.h"
#include "screen/popup.h"

namespace {

constexpr int full_block = 219;

// One swatch: three blocks in `color`, the middle one an X when chosen. The
// X of light grey would vanish on the grey inside, so it is drawn white.
void swatch(int color, bool chosen) {
    textcolor(color);
    putch(full_block);
    if (chosen) {
        // The mask drops the blink bit, so 135 counts as light grey too.
        if ((color & 15) == 7) textcolor(15);
        putch('X');
        textcolor(color);
    } else {
        putch(full_block);
    }
    putch(full_block);
}

KeyCode read_picker_key() {
    KeyCode k;
    do k = read_key();
    while (k == 0);
    last_key = k;
    return k;
}

}  // namespace

void pick_foreground() {
    popup(15, 10, 50, 5, "Foreground Color", 0, 15, 15);
    for (;;) {
        gotoxy(1, 1);
        // The trailing spaces wipe digits left by a longer number, as when 128 becomes 0.
        cprintf("color:%i    \r\n\r\n", fg_color);
        for (int k = 0; k < 16; ++k) swatch(k, k == fg_color);
        cprintf("\r\n\r\n");
        for (int k = 0; k < 16; ++k) swatch(128 + k, 128 + k == fg_color);

        const KeyCode k = read_picker_key();
        if (key_char(k) != 0) {
            popup(15, 10, 50, 5, "", 0, 15, 15);
            return;
        }
        const bool blinking = fg_color >= 128;
        switch (k) {
        case key::up:
        case key::down:
            // Eight-bit wrap makes this a toggle for both keys: 15 becomes 143, and 143 + 128 =
            // 271 becomes 15.
            fg_color = static_cast<std::uint8_t>(fg_color + 128);
            break;
        case key::left:
            if (fg_color != (blinking ? 128 : 0)) --fg_color;
            break;
        case key::right:
            if (fg_color != (blinking ? 143 : 15)) ++fg_color;
            break;
        default:
            break;
        }
    }
}

void pick_background() {
    popup(30, 10, 25, 5, "Background Color", 0, 15, 15);
    for (;;) {
        gotoxy(1, 1);
        for (int k = 0; k < 8; ++k) swatch(k, k == bg_color);

        const KeyCode k = read_picker_key();
        if (key_char(k) != 0) {
            popup(30, 10, 25, 5, "", 0, 15, 15);
            return;
        }
        // Stopping at 0 keeps the unsigned value from wrapping to 255.
        if (k == key::left && bg_color > 0) --bg_color;
        if (k == key::right && bg_color < 7) ++bg_color;
    }
}
