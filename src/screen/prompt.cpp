#include "screen/prompt.h"

#include <cstring>

#include "keys.h"
#include "screen/console.h"
#include "screen/popup.h"

namespace {

// Writes text at the cursor, but never lets the window scroll: a message that
// does not fit is cut where the window ends, so the prompt line and the
// error box can't push the drawing beneath them off the screen.
void put_clipped(const char* s) {
    while (*s && putch_within_window(static_cast<unsigned char>(*s++))) {
    }
}

// A typed byte is shown as its glyph and the cursor steps right. Going through
// putch would turn a typed Ctrl-G, Ctrl-J or Ctrl-M into a bell or a cursor
// move, leaving the field and the text out of step (and a line feed on the
// prompt line would scroll the whole screen).
void put_glyph(std::uint8_t ch) {
    putch_in_place(ch);
    gotoxy(wherex() + 1, wherey());
}

bool notice_up = false;
constexpr PopupBox error_box{20, 15, 30, 2};

int upper_case(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// The line input: the field shown from (column, row), then keys until Enter
// (true) or Esc (false, `text` left empty). Typed letters come in upper case
// where `upper` says so.
bool edit_line(int column, int row, int max_len, char* text, bool upper) {
    int count = static_cast<int>(strnlen(text, max_len));
    show_field(column, row, max_len, text);
    gotoxy(column + count, row);
    // Whole keys, not getch's characters: an extended key (an arrow, a
    // function key) would reach the text as a 0 and its scan code, a name
    // the user never saw. Such keys do nothing here.
    const auto next_char = [upper] {
        for (;;) {
            const int c = key_char(read_key());
            if (c != 0) return upper ? upper_case(c) : c;
        }
    };
    for (int c = next_char(); c != key::enter_char; c = next_char()) {
        if (c == key::esc_char) {
            text[0] = 0;
            return false;
        }
        if (c == key::backspace_char) {
            if (count > 0) {
                gotoxy(wherex() - 1, wherey());
                put_glyph('_');
                gotoxy(wherex() - 1, wherey());
                --count;
            }
        } else if (count < max_len) {
            put_glyph(static_cast<std::uint8_t>(c));
            text[count++] = static_cast<char>(c);
        }
    }
    text[count] = 0;
    return true;
}

}  // namespace

void show_field(int column, int row, int max_len, const char* text) {
    const int count = static_cast<int>(strnlen(text, max_len));
    gotoxy(column, row);
    textcolor(14);
    for (int i = 0; i < count; ++i) put_glyph(static_cast<std::uint8_t>(text[i]));
    for (int i = count; i < max_len; ++i) put_glyph('_');
}

int getch_upper() { return upper_case(getch()); }

void show_prompt(const char* message) {
    enter_whole_screen();
    gotoxy(1, prompt_row);
    textcolor(15);
    textbackground(1);
    clreol();
    put_clipped(message);
}

void show_notice(const char* message) {
    show_prompt(message);
    notice_up = true;
}

bool notice_waiting() { return notice_up; }
void notice_read() { notice_up = false; }

std::uint8_t ask_yes_no() {
    put_clipped("(Y/N)");
    int answer;
    do answer = getch_upper();
    while (answer != 'Y' && answer != 'N');
    put_clipped(answer == 'Y' ? "Y" : "N");
    return answer == 'Y' ? 1 : 0;
}

void read_line(int column, int row, int max_len, char* text) { edit_line(column, row, max_len, text, true); }

bool read_text(int column, int row, int max_len, char* text) { return edit_line(column, row, max_len, text, false); }

void show_error(const char* message) {
    open_popup(error_box, "ERROR", pc::magenta, pc::red, pc::white);
    textcolor(pc::white);
    put_clipped(message);
    getch();
    close_popup(error_box, pc::red, pc::yellow);
}
