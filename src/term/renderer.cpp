#include "term/renderer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "term/cp437.h"

namespace {

int rows_shown(const TerminalView& v) { return v.rows >= screen_rows ? screen_rows : least_rows; }

// One frame's work: the view it brings up to date and the bytes it sends.
class Frame {
public:
    // video holds the rows to show from its top, rows of them; the cursor's
    // place among them counts from 1 (0: no cursor shown).
    Frame(TerminalView& view, const ShownImage& video, int rows, int cursor_col, int cursor_row,
          const Capabilities& caps)
        : v_(view), video_(video), c_(caps), rows_(rows), cursor_col_(cursor_col), cursor_row_(cursor_row) {}
    void present();
    std::string take() { return std::move(out_); }

private:
    void set_attr(ShownAttr a);
    ShownAttr for_blank(ShownAttr a) const;
    void reset_attr();
    void move_to(int row, int col);
    std::string motion(int row, int col) const;
    void put_cell(int row, int col, ShownCell c);
    void scroll_moved_rows();
    void paint_row(int row);
    void show_cursor(bool visible);
    void note_final_cursor();
    void step_to_final_cursor_first();
    void show_notice();

    TerminalView& v_;
    const ShownImage& video_;
    const Capabilities& c_;
    const int rows_;
    const int cursor_col_, cursor_row_;
    // Where the cursor goes at the end of the frame, and where in the output
    // it was passed (to be saved there), with the attribute then in force.
    int final_row_ = -1, final_col_ = -1;
    std::size_t save_at_ = std::string::npos;
    int save_attr_ = -1;
    std::string out_;
};

// The terminal's normal attribute and colours, as before the program.
void Frame::reset_attr() {
    out_ += c_.op;
    out_ += c_.sgr0;
    v_.attr = -2;
}

// A blank shows no foreground: written in the foreground already in force,
// it costs no colour change (an RGB one is some 19 bytes).
bool is_blank(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

ShownAttr Frame::for_blank(ShownAttr a) const {
    return v_.attr >= 0 ? static_cast<ShownAttr>((a & ~0x0F) | (v_.attr & 0x0F)) : a;
}

void Frame::set_attr(ShownAttr a) {
    if (v_.attr == a) return;
    out_ += c_.attr_change(v_.attr, a);
    v_.attr = a;
}

// The cheapest way the terminal has from the cursor to (row, col): an
// absolute move, or relative steps (possibly after a carriage return or
// home), or writing over cells that already show what they should.
std::string Frame::motion(int row, int col) const {
    std::string best = c_.cup(row, col);
    if (v_.row < 0 || v_.col < 0) return best;
    const auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    // Keeps in `way` the shorter of it and s.
    const auto shorter = [](std::string& way, const std::string& s) {
        if (s.size() < way.size()) way = s;
    };
    // An option that cannot be taken is a string too long to be the cheapest.
    const std::string none(64, '\x7f');
    // Along one axis: single steps (up to `most` of them), one counted move,
    // or an absolute one.
    const auto along = [&](int from, int to, int most, const std::string& forth1, const std::string& back1,
                           const ParamCap& forth, const ParamCap& back, const ParamCap& absolute) {
        std::string way = none;
        const int n = std::abs(to - from);
        const std::string& step = to > from ? forth1 : back1;
        const ParamCap& many = to > from ? forth : back;
        if (!step.empty() && n <= most) shorter(way, repeat(step, n));
        if (many) shorter(way, many(n));
        if (absolute) shorter(way, absolute(to));
        return way;
    };
    const auto vertical = [&](int from, int to) {
        if (from == to) return std::string();
        return along(from, to, 4, c_.cud1, c_.cuu1, c_.cud, c_.cuu, c_.vpa);
    };
    const auto horizontal = [&](int from, int to, bool over) {
        if (from == to) return std::string();
        std::string h = along(from, to, 8, c_.cuf1, c_.cub1, c_.cuf, c_.cub, c_.hpa);
        const int n = std::abs(to - from);
        // Writing the cells in between again costs their glyphs, when they
        // are known and in the attribute in force.
        if (over && to > from && n <= 8 && row < rows_ && to <= screen_cols && !v_.row_unknown[row]) {
            std::string w;
            const ShownImage& video = video_;
            for (int c = from; c < to; ++c) {
                const ShownCell cell = v_.cells[row * screen_cols + c];
                if (!(cell == video[row * screen_cols + c]) || cell.attr != v_.attr) {
                    w = none;
                    break;
                }
                append_utf8(w, cp437_glyph(cell.ch));
            }
            shorter(h, w);
        }
        return h;
    };
    const std::string down = vertical(v_.row, row), across = horizontal(0, col, true);
    shorter(best, down + horizontal(v_.col, col, true));
    if (!c_.cr.empty()) shorter(best, c_.cr + down + across);
    if (!c_.home.empty()) shorter(best, c_.home + vertical(0, row) + across);
    return best;
}

void Frame::move_to(int row, int col) {
    if (row == v_.row && col == v_.col) return;
    out_ += motion(row, col);
    v_.row = row;
    v_.col = col;
}

void Frame::put_cell(int row, int col, ShownCell c) {
    const bool last_cell = row == v_.rows - 1 && col == v_.cols - 1;
    // Where writing the bottom right cell would scroll the screen, automatic
    // margins are turned off for it; a terminal that cannot goes without it.
    if (last_cell && c_.am && !c_.xenl && (c_.rmam.empty() || c_.smam.empty())) return;
    move_to(row, col);
    set_attr(is_blank(c.ch) ? for_blank(c.attr) : c.attr);
    if (last_cell && c_.am && !c_.xenl) out_ += c_.rmam;
    append_utf8(out_, cp437_glyph(c.ch));
    if (last_cell && c_.am && !c_.xenl) out_ += c_.smam;
    v_.cells[row * screen_cols + col] = c;
    // At the right margin the cursor is left in the margin, or wrapped, or
    // waiting to wrap, by terminal; it is found again by an absolute move.
    // A place saved before it is given up too: some terminals keep waiting
    // to wrap after the place is restored, so the next glyph there would
    // land on the row below.
    if (++v_.col >= v_.cols) {
        v_.row = v_.col = -1;
        save_at_ = std::string::npos;
    }
    note_final_cursor();
}

// Rows that moved up or down by one (the drawing window scrolled, a line
// inserted or deleted) are moved on the terminal too, by scrolling a region,
// instead of being written again.
void Frame::scroll_moved_rows() {
    if (!c_.csr || !v_.valid) return;
    const ShownImage& video = video_;
    const auto same = [&](int video_row, int shown_row) {
        return !v_.row_unknown[shown_row] &&
               std::equal(video.begin() + video_row * screen_cols, video.begin() + (video_row + 1) * screen_cols,
                          v_.cells.begin() + shown_row * screen_cols);
    };
    // Runs of rows that each show what the row below (up) or above (down)
    // shows now; the run that saves writing the most rows wins.
    int best_saved = 0, best_len = 0, best_top = 0, best_dir = 0;
    for (int dir : {1, -1}) {
        int run = 0, saved = 0;
        for (int r = 0; r <= rows_; ++r) {
            const int from = r + dir;
            if (r < rows_ && from >= 0 && from < rows_ && same(r, from)) {
                ++run;
                saved += !same(r, r);
                continue;
            }
            if (saved > best_saved) best_saved = saved, best_len = run, best_top = r - run, best_dir = dir;
            run = saved = 0;
        }
    }
    // Scrolling costs two region settings and a move; one row is not worth it.
    if (best_saved < 2) return;
    // Up: rows top+1..bottom come to top..bottom-1 and row bottom is new.
    const int top = best_dir > 0 ? best_top : best_top - 1;
    const int bottom = top + best_len;
    out_ += c_.csr(top, bottom);
    v_.row = v_.col = -1;  // setting the region may move the cursor
    move_to(best_dir > 0 ? bottom : top, 0);
    out_ += best_dir > 0 ? c_.ind : c_.ri;
    out_ += c_.csr(0, v_.rows - 1);
    v_.row = v_.col = -1;
    const auto row_begin = [&](int r) { return v_.cells.begin() + r * screen_cols; };
    if (best_dir > 0) {
        std::copy(row_begin(top + 1), row_begin(bottom + 1), row_begin(top));
        v_.row_unknown[bottom] = true;
    } else {
        std::copy_backward(row_begin(top), row_begin(bottom), row_begin(bottom + 1));
        v_.row_unknown[top] = true;
    }
}

void Frame::paint_row(int row) {
    const ShownImage& video = video_;
    const ShownCell* want = &video[row * screen_cols];
    const ShownCell* have = &v_.cells[row * screen_cols];
    const bool unknown = v_.row_unknown[row];
    const auto changed = [&](int col) { return unknown || !(want[col] == have[col]); };

    // Blanks in one attribute to the end of the row are cleared with el where
    // the terminal erases in the background colour and the row ends at the
    // terminal's edge (beyond it el would colour the terminal's own cells).
    int tail = screen_cols;
    const ShownCell last = want[screen_cols - 1];
    const auto blank = [](ShownCell c) { return c.ch == ' ' || c.ch == 0; };
    if (c_.bce && c_.colours != ColourMode::none && !c_.el.empty() && v_.cols == screen_cols && blank(last)) {
        while (tail > 0 && blank(want[tail - 1]) && want[tail - 1].attr == last.attr) --tail;
        int changes = 0;
        for (int col = tail; col < screen_cols; ++col) changes += changed(col);
        if (changes <= static_cast<int>(c_.el.size()) + 1) tail = screen_cols;
    }
    for (int col = 0; col < tail; ++col)
        if (changed(col)) put_cell(row, col, want[col]);
    if (tail < screen_cols) {
        move_to(row, tail);
        set_attr(for_blank(last.attr));
        out_ += c_.el;
        note_final_cursor();
        std::copy(want + tail, want + screen_cols, v_.cells.begin() + row * screen_cols + tail);
    }
    v_.row_unknown[row] = false;
}

void Frame::show_cursor(bool visible) {
    const int want = visible ? 1 : 0;
    if (v_.cursor_visible == want) return;
    out_ += visible ? c_.cnorm : c_.civis;
    v_.cursor_visible = want;
}

void Frame::present() {
    if (too_small(v_)) {
        if (!v_.notice_shown) show_notice();
        return;
    }
    if (!v_.valid) {
        // Start afresh: whatever the terminal showed (the notice, a resize,
        // the shell before the program) is cleared in its normal colours.
        reset_attr();
        out_ += c_.clear;
        v_.row = v_.col = c_.clear.empty() ? -1 : 0;
        v_.row_unknown.fill(true);
        v_.notice_shown = false;
    }
    scroll_moved_rows();
    const int col = cursor_col_, row = cursor_row_;
    const bool on_screen = col >= 1 && col <= screen_cols && row >= 1 && row <= rows_;
    final_row_ = on_screen ? row - 1 : -1;
    final_col_ = on_screen ? col - 1 : -1;
    save_at_ = std::string::npos;
    if (on_screen && !c_.sc.empty() && !c_.rc.empty()) {
        note_final_cursor();
        if (save_at_ == std::string::npos) step_to_final_cursor_first();
    }
    for (int r = 0; r < rows_; ++r) paint_row(r);
    v_.valid = true;
    if (on_screen) {
        const std::string back = motion(final_row_, final_col_);
        // Restoring the cursor restores the attribute saved with it; only
        // where that is the one in force anyway is the saving a saving.
        if (save_at_ != std::string::npos && save_attr_ == v_.attr && !c_.sc.empty() && !c_.rc.empty() &&
            c_.sc.size() + c_.rc.size() < back.size()) {
            out_.insert(save_at_, c_.sc);
            out_ += c_.rc;
        } else {
            out_ += back;
        }
        v_.row = final_row_;
        v_.col = final_col_;
    }
    show_cursor(on_screen);
}

// The cursor's place at the end of a present is often passed on the way (a
// typed character leaves it just right of the cell written) while the
// changes end elsewhere (the status line). Saving it there (sc) and
// restoring it at the end (rc) costs 4 bytes on most terminals, where the
// way back is an absolute move of 6 or 7. The last time it is passed counts.
void Frame::note_final_cursor() {
    if (v_.row == final_row_ && v_.col == final_col_ && v_.row >= 0) {
        save_at_ = out_.size();
        save_attr_ = v_.attr;
    }
}

// When the cursor only steps (a cursor key) and the changes are elsewhere,
// taking that step first and saving the place is cheaper than the way back
// from the last change.
void Frame::step_to_final_cursor_first() {
    if (v_.row < 0 || v_.col < 0) return;
    const ShownImage& video = video_;
    const auto changed = [&](int i) { return v_.row_unknown[i / screen_cols] || !(v_.cells[i] == video[i]); };
    int last = screen_cols * rows_ - 1;
    while (last >= 0 && !changed(last)) --last;
    const int target = final_row_ * screen_cols + final_col_;
    // Nothing to paint, or the painting passes the place anyway, or ends in
    // another attribute than the one that would be saved.
    if (last < 0 || (final_col_ > 0 && changed(target - 1)) || video[last].attr != v_.attr) return;
    const std::string step = motion(final_row_, final_col_);
    const int row = v_.row, col = v_.col;
    v_.row = last / screen_cols;
    v_.col = last % screen_cols + 1;
    if (v_.col >= v_.cols) v_.row = v_.col = -1;
    const std::size_t back = motion(final_row_, final_col_).size();
    v_.row = row;
    v_.col = col;
    if (step.size() + c_.sc.size() + c_.rc.size() >= back) return;
    move_to(final_row_, final_col_);
    note_final_cursor();
}

// Shown instead of a garbled screen; video memory is not touched, and the
// next present on a large enough terminal draws all of it again. The way out
// is part of it: a terminal that cannot be made larger must not trap the user.
void Frame::show_notice() {
    const std::string need = "Glyphmere needs a terminal of at least 80x" + std::to_string(least_rows) + ";";
    const std::string have = "this one is " + std::to_string(v_.cols) + "x" + std::to_string(v_.rows) + ".";
    const std::string way_out = "Enlarge it, or leave with Esc or Ctrl-C (a drawing is kept as glyphmere.save).";
    const std::size_t width = static_cast<std::size_t>(v_.cols);
    // The size on one line where it fits, else a line per clause; each
    // clause word-wrapped, the way out apart below.
    std::vector<std::string> clauses = need.size() + 1 + have.size() <= width
                                           ? std::vector<std::string>{need + " " + have}
                                           : std::vector<std::string>{need, have};
    clauses.push_back("");
    clauses.push_back(way_out);
    std::vector<std::string> lines;
    for (const std::string& clause : clauses) {
        std::string line;
        std::size_t pos = 0;
        while (pos < clause.size()) {
            std::size_t end = clause.find(' ', pos);
            if (end == std::string::npos) end = clause.size();
            const std::string word = clause.substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        lines.push_back(line);
    }
    reset_attr();
    out_ += c_.clear;
    const int top = std::max(0, (v_.rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < v_.rows; ++i) {
        if (lines[i].empty()) continue;
        const int left = std::max(0, (v_.cols - static_cast<int>(lines[i].size())) / 2);
        out_ += c_.cup(top + static_cast<int>(i), left);
        out_ += lines[i].substr(0, static_cast<std::size_t>(v_.cols - left));
    }
    v_.row = v_.col = -1;
    show_cursor(false);
    v_.notice_shown = true;
    v_.valid = false;
}

}  // namespace

ScreenPlace screen_place(const TerminalView& view, int terminal_col, int terminal_row) {
    if (!view.valid || too_small(view) || terminal_col < 1 || terminal_col > screen_cols || terminal_row < 1 ||
        terminal_row > rows_shown(view))
        return {};
    const bool below_spare = view.spare_row > 0 && terminal_row >= view.spare_row;
    return {terminal_col, below_spare ? terminal_row + 1 : terminal_row};
}

bool blinks_by_hand(const ScreenImage& video, bool blink, const Capabilities& caps) {
    if (!blink || caps.look_of(shown_blink).blink) return false;
    return std::any_of(video.begin(), video.end(), [](Cell c) { return (c.attr & blink_bit) != 0; });
}

std::string render_frame(TerminalView& view, const PcScreen& screen, bool blink_shown, const Capabilities& caps) {
    const int rows = rows_shown(view);
    const ScreenImage& video = screen.video;
    int cursor_col = screen.cursor_shown ? screen.cursor_col : 0;
    int cursor_row = screen.cursor_shown ? screen.cursor_row : 0;
    // The cells as the terminal is to show them, from the top: on a terminal
    // one row short the spare row is left out and the rows below it move up
    // a row (a cursor on it is hidden).
    ShownImage shown;
    const int spare = rows < screen_rows ? std::clamp(screen.spare_row, 1, screen_rows) - 1 : screen_rows;
    for (int r = 0, to = 0; r < screen_rows; ++r) {
        if (r == spare) continue;
        for (int col = 0; col < screen_cols; ++col) {
            const Cell c = video[r * screen_cols + col];
            shown[to * screen_cols + col] = ShownCell{c.ch, shown_attr(c.attr, screen.blink)};
        }
        ++to;
    }
    view.spare_row = spare < screen_rows ? spare + 1 : 0;
    if (spare < screen_rows) {
        std::fill(shown.end() - screen_cols, shown.end(), ShownCell{' ', 0x07});
        if (cursor_row == spare + 1) cursor_col = cursor_row = 0;
        else if (cursor_row > spare + 1) --cursor_row;
    }
    // Blinking the terminal cannot do is done here: in the hidden half of
    // the period such a cell shows its background only.
    if (!blink_shown && !caps.look_of(shown_blink).blink)
        for (ShownCell& c : shown)
            if (c.attr & shown_blink) c.ch = ' ';
    Frame f(view, shown, rows, cursor_col, cursor_row, caps);
    f.present();
    return f.take();
}
