/*
 * Feeds output bytes to libvterm and reads back the screen they produce. Cells, row text and the
 * cursor are fetched from libvterm at each call, while cursor visibility, the alternate screen and
 * the mouse mode arrive through a callback and are kept in the object. libvterm holds the object's
 * address for that callback, so the object must stay where it was built.
 */
#include "vterm_screen.h"

#include <vterm.h>

#include "term/cp437.h"

struct VtermCallbacks {
    static int settermprop(VTermProp prop, VTermValue* val, void* user) {
        auto* self = static_cast<VtermScreen*>(user);
        // The value is a union, so the member read has to match the property.
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = val->boolean;
        if (prop == VTERM_PROP_ALTSCREEN) self->altscreen_ = val->boolean;
        if (prop == VTERM_PROP_MOUSE) self->mouse_ = val->number;
        return 1;
    }
};

namespace {

// libvterm keeps a pointer to this table, not a copy, so it needs static lifetime; null entries
// are skipped.
const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks cb{};
    cb.settermprop = VtermCallbacks::settermprop;
    return cb;
}();

void colour(const VTermColor& c, bool is_fg, bool& rgb, int& index, std::uint32_t& value) {
    rgb = false;
    index = -1;
    value = 0;
    // Tested first because a default colour also carries an indexed or RGB type and would
    // otherwise be reported as that.
    if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        index = c.indexed.idx;
        return;
    }
    rgb = true;
    value = static_cast<std::uint32_t>(c.rgb.red) << 16 | static_cast<std::uint32_t>(c.rgb.green) << 8 | c.rgb.blue;
}

}  // namespace

VtermScreen::VtermScreen(int rows, int cols) : vt_(vterm_new(rows, cols)), rows_(rows), cols_(cols) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // Without an alternate buffer libvterm refuses the switch, and altscreen_ would stay false.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

void VtermScreen::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
}

VtermCell VtermScreen::cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    VtermCell out;
    out.ch = c.chars[0] ? c.chars[0] : U' ';
    out.bold = c.attrs.bold;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    colour(c.fg, true, out.fg_rgb, out.fg, out.fg_value);
    colour(c.bg, false, out.bg_rgb, out.bg, out.bg_value);
    return out;
}

std::string VtermScreen::text(int row) const {
    std::string out;
    std::size_t kept = 0;
    for (int col = 0; col < cols_; ++col) {
        const char32_t ch = cell(row, col).ch;
        append_utf8(out, ch);
        // Counts bytes, not columns, up to the last non-blank: "a b" and two blanks keeps 3, a
        // blank row keeps 0.
        if (ch != U' ') kept = out.size();
    }
    out.resize(kept);
    return out;
}

bool VtermScreen::contains(std::string_view text) const {
    for (int row = 0; row < rows_; ++row)
        if (this->text(row).find(text) != std::string::npos) return true;
    return false;
}

int VtermScreen::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int VtermScreen::cursor_col() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}
