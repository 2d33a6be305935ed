// The prompt line (row 25), the yes/no question, single-line input and the
// error box.
#pragma once

#include <cstdint>

#include "types.h"

// The prompt line is the screen's last row; while the editor runs it is the
// status line.
constexpr int prompt_row = screen_rows;
// A file name typed there has up to 70 characters.
constexpr int file_name_chars = 70;

// An ASCII letter in upper case, every other byte as it is: the answers on
// the prompt line and a block's commands take either case.
constexpr int upper_case(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }
// Waits for a key as getch does; a lower-case letter comes in upper case.
int getch_upper();
void show_prompt(const char* message);
// A message on the prompt line that stays until the next key, whoever reads
// it: the editor leaves its status line off row 25 until then.
void show_notice(const char* message);
bool notice_waiting();
// The key wait that followed has ended (read_key).
void notice_key_taken();
// No notice waits and row 25 holds nothing of a prompt: the state of a run
// just begun, for a harness that runs the program again in one process.
void notice_read();
// True once after a prompt, a notice or a name field has written on row 25:
// the status line that takes the row back blanks what they leave right of it.
bool prompt_line_left_over();
// Y or N, in either case; Esc answers N.
std::uint8_t ask_yes_no();
// Edits `text` in place at (column, row) of the current window, keeping the
// case it is typed in; `text` holds at least max_len + 1 bytes. False when
// Esc ended it (the text is then empty), true on Enter.
bool read_line(int column, int row, int max_len, char* text);
// The field as read_line shows it before a key is typed: the text, then
// underscores to max_len, in yellow on the background in force.
void show_field(int column, int row, int max_len, const char* text);
// read_line for a field that is not on the prompt line (a pop-up's).
bool read_text(int column, int row, int max_len, char* text);
void show_error(const char* message);
// The box with a second line naming what failed and why
// ("art/logo.ans: no such folder"), the name cut at its start and the
// reason at a word where they do not fit; an empty name leaves the reason
// alone.
void show_error(const char* message, const char* name, const char* reason);
