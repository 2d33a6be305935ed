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

void put_glyphs(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) put_glyph(static_cast<std::uint8_t>(s[i]));
}

bool notice_up = false;
bool prompt_line_used = false;
constexpr PopupBox error_box{20, 15, 30, 2};
constexpr std::size_t error_box_cols = error_box.width + 1;

// The line input: the field shown from (column, row), then keys until Enter
// (true) or Esc (false, `text` left empty); the text keeps the case it is
// typed in.
bool edit_line(int column, int row, int max_len, char* text) {
    int count = static_cast<int>(strnlen(text, max_len));
    show_field(column, row, max_len, text);
    gotoxy(column + count, row);
    // Whole keys, not getch's characters: an extended key (an arrow, a
    // function key) would reach the text as a 0 and its scan code, a name
    // the user never saw. Such keys do nothing here.
    const auto next_char = [] {
        for (;;) {
            const int c = key_char(read_key());
            if (c != 0) return c;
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

// How much of a reason fits in `room` columns: all of it, or up to its last
// blank that fits, so that no word is cut (a single long word is cut).
std::size_t fitting(const char* reason, std::size_t room) {
    const std::size_t n = std::strlen(reason);
    if (n <= room) return n;
    for (std::size_t i = room; i > 0; --i)
        if (reason[i] == ' ') return i;
    return room;
}

// Below the message: "name: reason" on one row where it fits; else the name
// on one row and the reason on the next, a long name losing its start (its
// end says which file it is).
void put_error_detail(const char* name, const char* reason) {
    const std::size_t name_len = std::strlen(name), reason_len = std::strlen(reason);
    gotoxy(1, 2);
    if (name_len > 0 && name_len + 2 + reason_len <= error_box_cols) {
        put_glyphs(name, name_len);
        put_glyphs(": ", 2);
        put_glyphs(reason, reason_len);
        return;
    }
    if (name_len > 0) {
        constexpr std::size_t kept = error_box_cols - 4;  // room for "..." and the colon
        if (name_len + 1 > error_box_cols) {
            put_glyphs("...", 3);
            put_glyphs(name + name_len - kept, kept);
        } else {
            put_glyphs(name, name_len);
        }
        put_glyph(':');
        gotoxy(1, 3);
    }
    put_glyphs(reason, fitting(reason, error_box_cols));
}

}  // namespace

void show_field(int column, int row, int max_len, const char* text) {
    const int count = static_cast<int>(strnlen(text, max_len));
    gotoxy(column, row);
    textcolor(14);
    put_glyphs(text, static_cast<std::size_t>(count));
    for (int i = count; i < max_len; ++i) put_glyph('_');
}

int getch_upper() { return upper_case(getch()); }

void show_prompt(const char* message) {
    prompt_line_used = true;
    enter_whole_screen();
    gotoxy(1, prompt_row);
    textcolor(15);
    textbackground(1);
    clreol();
    put_clipped(message);
}

// Drawn as glyphs, as the name field shows them: a notice may name a file
// whose typed name holds a control byte.
void show_notice(const char* message) {
    show_prompt("");
    put_glyphs(message, strnlen(message, screen_cols));
    notice_up = true;
}

bool notice_waiting() { return notice_up; }

void notice_key_taken() { notice_up = false; }

void notice_read() { notice_up = prompt_line_used = false; }

bool prompt_line_left_over() {
    const bool used = prompt_line_used;
    prompt_line_used = false;
    return used;
}

std::uint8_t ask_yes_no() {
    put_clipped("(Y/N)");
    int answer;
    do {
        answer = getch_upper();
        if (answer == key::esc_char) answer = 'N';
    } while (answer != 'Y' && answer != 'N');
    put_clipped(answer == 'Y' ? "Y" : "N");
    return answer == 'Y' ? 1 : 0;
}

bool read_line(int column, int row, int max_len, char* text) {
    prompt_line_used = true;
    return edit_line(column, row, max_len, text);
}

bool read_text(int column, int row, int max_len, char* text) { return edit_line(column, row, max_len, text); }

void show_error(const char* message) { show_error(message, "", ""); }

void show_error(const char* message, const char* name, const char* reason) {
    open_popup(error_box, "ERROR", pc::magenta, pc::red, pc::white);
    textcolor(pc::white);
    put_clipped(message);
    if (*name || *reason) put_error_detail(name, reason);
    getch();
    close_popup(error_box, pc::red, pc::yellow);
}
