#include "shell/app.h"

#include <string>

#include "ansi/reader.h"
#include "editor/editor.h"
#include "editor/mouse.h"
#include "keys.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/help.h"
#include "screen/popup.h"
#include "screen/prompt.h"

namespace {

constexpr const char* title_line =
    "Tarnwick:Glyphmere                   (C) 2026 The Glyphmere authors, MIT licence";
static_assert(std::char_traits<char>::length(title_line) == 80);

constexpr const char* menu_items[6] = {
    "   Glyphmere                   ", "  File   ", "  Edit   ", "   Draw   ", "   Options   ", "  Exit  ",
};
constexpr int exit_item = 5;
constexpr int menu_bar_row = title_row + 1;
constexpr PopupBox about_box_at{10, 10, 30, 7};
constexpr int draw_item = 3;

constexpr int menu_width() {
    int w = 0;
    for (const char* s : menu_items) w += static_cast<int>(std::char_traits<char>::length(s));
    return w;
}
static_assert(menu_width() == 80, "the menu bar fills row 2 exactly");

// The item whose text stands in column `col` of the menu bar.
int item_at(int col) {
    int right = 0;
    for (int i = 0; i < exit_item; ++i) {
        right += static_cast<int>(std::char_traits<char>::length(menu_items[i]));
        if (col <= right) return i;
    }
    return exit_item;
}

[[noreturn]] void farewell() {
    textcolor(15);
    textbackground(0);
    clrscr();
    cputs("Thankyou for supporting Tarnwick");
    end_program(0);
}

void about_box() {
    open_popup(about_box_at, "Tarnwick", pc::blue, pc::white, pc::red);
    textcolor(pc::white);
    cputs("        From Tarnwick\r\n");
    cputs("       Glyphmere\r\n");
    cputs(" (C) 2026 authors, MIT licence\r\n");
    cputs("\r\n");
    textcolor(pc::magenta);
    cputs("The Lantern Room BBS\r\n");
    cputs("Node 1: 555-0142, 24 hours\r\n");
    cputs("17 Harrow Quay, Suite 4\r\n");
    cputs("Port Ellery, ME 04101");
    getch();
    close_popup(about_box_at, pc::black, pc::black);
}

void draw_menu_bar(int selected) {
    gotoxy(1, title_row);
    textbackground(1);
    textcolor(15);
    cputs(title_line);
    for (int i = 0; i < 6; ++i) {
        textbackground(i == selected ? 4 : 2);
        cputs(menu_items[i]);
    }
    textbackground(2);
}

// Exit with changes that are in no file asks first on the prompt line; N
// (or Esc) puts the row back and leaves everything as it was.
bool may_exit(const Drawing& d) {
    if (!drawing_unsaved(d)) return true;
    BufferLine row;
    gettext(1, prompt_row, screen_cols, prompt_row, row.data());
    show_prompt("The drawing is not saved. Exit anyway? ");
    const bool yes = ask_yes_no();
    puttext(1, prompt_row, screen_cols, prompt_row, row.data());
    return yes;
}

}  // namespace

int menu_bar(Drawing& d) {
    int selected = 0;
    for (;;) {
        draw_menu_bar(selected);
        for (;;) {
            const KeyCode k = read_key();
            d.last_key = k;
            if (key_char(k) == key::enter_char) return selected;
            // A click on an item is the highlight moved there and Enter.
            if (const auto at = left_click(k); at && at->row == menu_bar_row) {
                const int item = item_at(at->col);
                draw_menu_bar(item);
                return item;
            }
            if (key_char(k) == key::esc_char) return draw_item;
            if (k == key::left) {
                selected = selected == 0 ? exit_item : selected - 1;
                break;
            }
            if (k == key::right) {
                selected = selected == exit_item ? 0 : selected + 1;
                break;
            }
        }
    }
}

void app_main(Drawing& d, const char* file) {
    // A file named on the command line goes straight to the editor, as an
    // editor opens the file it is given; the start-up pages are for a start
    // without one.
    if (!file) {
        show_help_page(0);
        getch();
        show_help_page(2);
        getch();
    }
    textbackground(0);
    textcolor(15);
    clrscr();
    // Kept on purpose, the system's way: the buffer is blanked from the cleared screen (pinned by
    // StartUp.ShowsPageZeroThenPageTwoThenBlankScreenAndBlankBuffer).
    for (int n = 0; n < buffer_lines; ++n) gettext(1, title_row, screen_cols, title_row, line_to_change(d, n).data());
    if (file) {
        draw_menu_bar(0);
        load_file_at_start(d, file);
        edit_screen(d);
    }
    for (;;) {
        const int item = menu_bar(d);
        if (item == exit_item && may_exit(d)) break;
        if (item == 0) about_box();
        if (item == 1) file_menu(d);
        if (item == draw_item) edit_screen(d);
    }
    farewell();
}
