#include "ansi/encoder.h"

namespace {

// Collects the parameters of one SGR sequence.
struct Params {
    std::uint8_t* out;
    std::size_t len = 0;
    void add(int n) {
        if (len == 0) {
            out[len++] = 0x1B;
            out[len++] = '[';
        } else {
            out[len++] = ';';
        }
        if (n >= 10) out[len++] = static_cast<std::uint8_t>('0' + n / 10);
        out[len++] = static_cast<std::uint8_t>('0' + n % 10);
    }
};

int wwiv_digit(Attr a) {
    for (int d = 0; d < 8; ++d)
        if (wwiv_color_attrs[d] == a) return d;
    return -1;
}

}  // namespace

int last_kept_column(const Cell* cells, bool ice) {
    int last = screen_cols;
    while (last > 1 && is_trimmed_blank(cells[last - 1], ice)) --last;
    return last;
}

std::size_t encode_color(SgrState& s, Attr a, std::uint8_t lead_in, std::uint8_t* out) {
    const std::uint8_t blink = (a >> 7) & 1, bold = (a >> 3) & 1, fg = a & 7, bg = (a >> 4) & 7;
    std::size_t len = 0;
    const bool news = a != s.attr;
    const int digit = lead_in != wwiv_off && news ? wwiv_digit(a) : -1;
    if (digit >= 0) {
        out[len++] = lead_in;
        out[len++] = static_cast<std::uint8_t>('0' + digit);
        s.after_wwiv = 1;
    } else {
        if (news && s.after_wwiv) s.blink = s.bold = s.fg = s.bg = sgr_unset;
        if (news) s.after_wwiv = 0;
        Params p{out};
        if (blink != s.blink) {
            if (blink) {
                p.add(5);
            } else {
                // 0 resets everything on the terminal, so all of it is news.
                p.add(0);
                s.bold = s.fg = s.bg = sgr_unset;
            }
        }
        if (bold != s.bold) {
            if (bold) {
                p.add(1);
            } else {
                p.add(0);
                s.fg = s.bg = sgr_unset;
                if (blink) p.add(5);
            }
        }
        if (fg != s.fg) p.add(30 + ansi_digit_map[fg] - '0');
        if (bg != s.bg) p.add(40 + ansi_digit_map[bg] - '0');
        if (p.len > 0) out[p.len++] = 'm';
        len = p.len;
    }
    s.blink = blink;
    s.bold = bold;
    s.fg = fg;
    s.bg = bg;
    s.attr = a;
    return len;
}

std::size_t encode_whole_color(Attr a, std::uint8_t* out) {
    Params p{out};
    p.add(0);
    if (a & 0x08) p.add(1);
    if (a & 0x80) p.add(5);
    p.add(30 + ansi_digit(a));
    p.add(40 + ansi_digit(a >> 4));
    out[p.len++] = 'm';
    return p.len;
}

std::size_t encode_line(SgrState& state, const Cell* cells, int last_kept, std::uint8_t lead_in,
                        std::uint8_t* out) {
    std::size_t len = 0;
    for (int c = 0; c < last_kept; ++c) {
        // A digit straight after a heart or an arrow would make the two a
        // WWIV colour code when the file is read: a colour change in
        // between, stated in full, keeps them apart.
        const std::uint8_t ch = cells[c].ch;
        if (state.after_lead_in && ch >= '0' && ch <= '8') {
            state.attr = sgr_no_attr;
            state.bold = state.fg = state.bg = sgr_unset;
        }
        len += encode_color(state, cells[c].attr, lead_in, out + len);
        out[len++] = ch;
        state.after_lead_in = ch == wwiv_ctrl_c || ch == wwiv_ctrl_p;
    }
    // A WWIV file sends every component again on the next line, but keeps the
    // attribute, so a colour run that goes on across the line end gets SGR,
    // not a second WWIV code. Blink counts as off only where the reader is
    // known to have it off; a board may reset it at the line end, a reader
    // does not, so otherwise it is sent again too.
    if (lead_in != wwiv_off) {
        state.blink = state.blink == 0 && !state.after_wwiv ? 0 : sgr_unset;
        state.bold = state.fg = state.bg = sgr_unset;
    }
    // A line that fills column 80 ends on the terminal's own wrap.
    if (last_kept != screen_cols) {
        out[len++] = '\r';
        out[len++] = '\n';
        state.after_lead_in = 0;
    }
    return len;
}
