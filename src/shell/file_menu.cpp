/*
 * Runs the pop-up menu that loads or saves a drawing. file_menu redraws its three lines whenever a
 * key sets the highlight, and waits for Enter or a left click to choose one. Loading and saving
 * run with the box closed; it then opens again with the same line highlighted, and only the last
 * line leaves the loop.
 */
#include "ansi/reader.h"
#include "ansi/writer.h"
#include "editor/mouse.h"
#include "keys.h"
#include "screen/console.h"
#include "screen/popup.h"
#include "shell/app.h"

namespace {
constexpr const char* lines[3] = {"Load(ALT-L)", "Save(ALT-S", "Return To Editing"};
constexpr std::uint8_t return_line = 2;
constexpr PopupBox files_box{20, 4, 20, 5};

// Relies on cyan being in force on entry: the caller sets it for the first line, and each call
// puts it back for the next.
void file_menu_item(std::uint8_t index, std::uint8_t selected, const char* text) {
    if (index == selected) textcolor(pc::white);
    cputs(text);
    textcolor(pc::cyan);
    clreol();
    cprintf("\r\n");
}

// The line a left click chose, anywhere on its row of the inside; -1 when
// the key is no such click.
int line_clicked(KeyCode k) {
    const auto at = left_click(k);
    if (!at || at->col < files_box.left || at->col > files_box.left + files_box.width) return -1;
    const int line = at->row - files_box.top;
    return line >= 0 && line <= return_line ? line : -1;
}

}  // namespace

void file_menu(Drawing& d) {
    std::uint8_t selected = 0;
    for (;;) {
        open_popup(files_box, "FILES", pc::light_blue, pc::blue, pc::cyan);
        bool chosen = false;
        while (!chosen) {
            textbackground(pc::blue);
            textcolor(pc::cyan);
            gotoxy(1, 1);
            for (std::uint8_t i = 0; i < 3; ++i) file_menu_item(i, selected, lines[i]);
            for (;;) {
                const KeyCode k = read_key();
                d.last_key = k;
                if (k == key::up) {
                    // Tested before subtracting, since 0 - 1 would be stored as 255 in a
                    // std::uint8_t.
                    selected = selected == 0 ? return_line : selected - 1;
                    break;
                }
                if (k == key::down) {
                    selected = selected == return_line ? 0 : selected + 1;
                    break;
                }
                if (key_char(k) == key::enter_char) {
                    chosen = true;
                    break;
                }
                if (const int line = line_clicked(k); line >= 0) {
                    selected = static_cast<std::uint8_t>(line);
                    chosen = true;
                    break;
                }
                if (key_char(k) == key::esc_char) {
                    // Nothing is chosen yet: the menu is redrawn with the last line highlighted
                    // and waits for another key.
                    selected = return_line;
                    break;
                }
            }
        }
        if (selected == return_line) {
            close_popup(files_box, pc::blue, pc::green);
            enter_whole_screen();
            return;
        }
        close_popup(files_box, pc::light_blue, pc::blue);
        if (selected == 0)
            load_ansi(d);
        else
            save_ansi(d);
    }
}
