#include "ansi/picture_export.h"

#include <array>
#include <cerrno>

#include "ansi/drawing_picture.h"
#include "ansi/picture_name.h"
#include "disk/file_out.h"
#include "disk/name_case.h"
#include "disk/text_out.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/prompt.h"

namespace {

constexpr char label[] = "Picture: ";
// The field's 70 characters after the label end in column 79: the cursor
// after the last one typed stays on the row.
constexpr int field_column = sizeof label;
static_assert(field_column - 1 + file_name_chars < screen_cols);

// The prompt line back to blank, for the status line to be drawn over.
void clear_prompt_row() {
    enter_whole_screen();
    textcolor(pc::white);
    textbackground(pc::black);
    gotoxy(1, prompt_row);
    clreol();
}

// Writes the picture under the typed name, found on disk as a save finds
// its file (every folder past case, and a file already there).
Picture write_named(const Drawing& d, const char* typed) {
    char on_disk[path_bytes], found[path_bytes];
    if (const int not_found = find_name_to_write(typed, on_disk, found, path_bytes)) {
        Picture failed;
        failed.error = not_found;
        return failed;
    }
    return write_drawing_picture(d, found);
}

}  // namespace

void export_picture(Drawing& d) {
    show_prompt(label);
    // A name too long to take .png in the field leaves the field empty.
    std::array<char, file_name_chars + 1> name{};
    default_picture_name(d.name.data(), name.data(), name.size());
    read_line(field_column, prompt_row, file_name_chars, name.data());
    if (!name[0]) {
        clear_prompt_row();
        return;
    }
    const Picture p = write_named(d, name.data());
    if (p.error == 0) {
        char text[128];
        TextOut t(text, sizeof text);
        t.add("Wrote ").add(name.data()).add(" (").add_number(static_cast<unsigned long long>(p.width));
        t.add(" x ").add_number(static_cast<unsigned long long>(p.height)).add(" pixels)");
        show_notice(text);
        return;
    }
    // Even the old picture could not be put back: the user learns where its
    // one whole copy is once the terminal is theirs again.
    if (*p.old_content_kept) {
        static char line[2 * path_bytes + 128];
        TextOut t(line, sizeof line);
        t.add("glyphmere: writing the picture ").add_escaped(name.data());
        t.add(" failed and its old content could not be put back; it is kept whole in ");
        t.add_escaped(p.old_content_kept).add("\n");
        say_on_the_way_out(line);
    }
    show_error(error_text(p.error));
    clear_prompt_row();
}
