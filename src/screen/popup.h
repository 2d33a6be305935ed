// Framed pop-up windows that save what they cover and put it back on close.
#pragma once

// A non-empty title opens a pop-up whose inside spans columns left..left+width
// and rows top..top+height; an empty title closes the most recent one.
void popup(int left, int top, int width, int height, const char* title, int text_color, int back_color,
           int title_back);

// Number of pop-ups open right now (0 to 4).
int popups_open();

// Where a pop-up stands: its inside spans columns left..left+width and rows
// top..top+height (the frame one cell further out).
struct PopupBox {
    int left, top, width, height;
};
// popup with a box's geometry: opening with a title, closing (the colours
// then those in force after it).
void open_popup(const PopupBox& box, const char* title, int text_color, int back_color, int title_back);
void close_popup(const PopupBox& box, int text_color, int back_color);
