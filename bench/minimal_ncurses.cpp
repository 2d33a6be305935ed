// The floor the terminal library sets: the least an ncursesw program does to
// put a full 80x25 screen up, coloured glyphs in every cell, and wait for a
// key. pty_driver runs it beside glyphmere and compares the two.
#define NCURSES_NOMACROS
#include <curses.h>

#include <clocale>

int main() {
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    const wchar_t shade[2] = {L'\u2591', 0};
    cchar_t cell;
    setcchar(&cell, shade, A_NORMAL, 1, nullptr);
    // add_wchnstr neither moves the cursor nor wraps, so the bottom right
    // cell does not scroll the screen.
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) mvwadd_wchnstr(stdscr, row, col, &cell, 1);
    wrefresh(stdscr);
    wgetch(stdscr);
    endwin();
}
