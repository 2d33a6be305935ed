/*
 * Edits a copy of the record's three texts in a pop-up, driven by one table of fields, and writes
 * the copy back only if no field was cancelled.
 */
#include "editor/signing.h"

#include "ansi/trailer.h"
#include "editor/history.h"
#include "screen/console.h"
#include "screen/popup.h"
#include "screen/prompt.h"

namespace {

constexpr PopupBox signing_box{17, 9, 45, 4};
// The fields stand one column right of the longest label, "Author:".
constexpr int label_col = 2, field_col = 10, hint_row = 5;

struct Field {
    const char* label;
    int row;
    int max_len;
    char* text;
};

}  // namespace

void sign_drawing(Drawing& d) {
    Signature s = trailer_signature(d.trailer);
    // The rows point into `s`, so what is typed lands there and `d.trailer` stays untouched until
    // the end.
    const Field fields[] = {
        {"Title:", 1, title_bytes, s.title.data()},
        {"Author:", 2, author_bytes, s.author.data()},
        {"Group:", 3, group_bytes, s.group.data()},
    };
    open_popup(signing_box, "Sign the drawing", pc::white, pc::blue, pc::cyan);
    for (const Field& f : fields) {
        textcolor(pc::white);
        gotoxy(label_col, f.row);
        cputs(f.label);
        show_field(field_col, f.row, f.max_len, f.text);
    }
    textcolor(pc::light_cyan);
    gotoxy(label_col, hint_row);
    cputs("Enter: next line, keeps all  Esc: cancel");
    bool kept = true;
    for (const Field& f : fields)
        if (!read_text(field_col, f.row, f.max_len, f.text)) {
            // Esc in a later field also drops the earlier ones, which only `s` holds.
            kept = false;
            break;
        }
    close_popup(signing_box, pc::white, pc::blue);
    // The signing's one change to the drawing, a step to take back.
    if (kept) {
        // Must come before sign_trailer: the step keeps the trailer as it is now, for undo to
        // restore.
        begin_drawing_step(d);
        sign_trailer(d.trailer, s, today());
        end_step(d);
    }
}
