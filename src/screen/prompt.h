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

// Waits for a key as getch does; a lower-case letter comes in upper case,
// as the answers and the names typed on the prompt line are.
int getch_upper();
void show_prompt(const char* message);
// A message on the prompt line that stays until the next key: the editor
// leaves its status line off row 25 until a key has been read.
void show_notice(const char* message);
bool notice_waiting();
void notice_read();
std::uint8_t ask_yes_no();
// Edits `text` in place at (column, row) of the current window; `text` holds
// at least max_len + 1 bytes. Esc leaves it empty.
void read_line(int column, int row, int max_len, char* text);
// The field as read_line shows it before a key is typed: the text, then
// underscores to max_len, in yellow on the background in force.
void show_field(int column, int row, int max_len, const char* text);
// The same field for text kept as typed (code page 437 bytes, no upper
// case). Returns false for Esc, which leaves `text` empty.
bool read_text(int column, int row, int max_len, char* text);
void show_error(const char* message);
