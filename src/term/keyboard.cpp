#include "term/keyboard.h"

#include <algorithm>

#include "keys.h"
#include "term/cp437.h"

namespace {

constexpr std::uint8_t esc = 0x1B;

// Shift, Alt and Ctrl as bits, in the order of xterm's modifier parameter
// (1 + the bits; Meta, 8, counts as Alt).
constexpr int mod_shift = 1, mod_alt = 2, mod_ctrl = 4;
int xterm_modifiers(int parameter) {
    if (parameter < 2) return 0;
    const int bits = parameter - 1;
    return (bits & 7) | (bits & 8 ? mod_alt : 0);
}

// F1-F12, plain or with a modifier: the BIOS has a code for each of F1-F10
// with Shift (54h on), Ctrl (5Eh on) and Alt (68h on), and for F11 and F12
// (85h, then 87h, 89h and 8Bh on), and takes Alt before Ctrl before Shift.
// The program acts on F1-F10 alone, so a shifted one must not pass for them.
KeyCode function_key(int n, int modifiers = 0) {
    if (modifiers == 0) return key::f(n);
    const int which = modifiers & mod_alt ? 3 : modifiers & mod_ctrl ? 2 : modifiers & mod_shift ? 1 : 0;
    constexpr std::uint8_t low[] = {0x3B, 0x54, 0x5E, 0x68}, high[] = {0x85, 0x87, 0x89, 0x8B};
    const int scan = n <= 10 ? low[which] + n - 1 : high[which] + n - 11;
    return static_cast<KeyCode>(scan << 8);
}

// A byte as a key typed on its own. Control bytes are the Ctrl-letters and
// keep the letter's scan code, except those the PC has a key of its own for.
// LF is Ctrl-J: terminals send CR for Enter, and a drawing may hold byte 10.
KeyCode plain_key(std::uint8_t c) {
    switch (c) {
    case 0: return 0x0300;  // Ctrl-@: the BIOS gives it no character
    case 8:
    case 127: return key::backspace;
    case 9: return key::tab;
    case 13: return key::enter;
    case esc: return key::esc;
    case 28: return 0x2B1C;  // Ctrl-backslash
    case 29: return 0x1B1D;  // Ctrl-]
    case 30: return 0x071E;  // Ctrl-^
    case 31: return 0x0C1F;  // Ctrl-_
    default: break;
    }
    if (c < 27) return make_key(ascii_scan['a' + c - 1], c);
    return make_key(ascii_scan[c & 0x7F], c);
}

// Alt with a key: character 0 and a scan code. The digit row's Alt codes
// were given numbers of their own (Alt-1 is 78h ... Alt-= 83h) because their
// plain scan codes collide with other extended keys. Alt with a control key
// the BIOS has no code for gives the key itself.
KeyCode alt_key(std::uint8_t c) {
    switch (c) {
    case 8:
    case 127: return make_key(key_scan(key::backspace), 0);
    case 9: return 0xA500;  // Alt-Tab has a scan code of its own
    case 13: return make_key(key_scan(key::enter), 0);
    case esc: return make_key(key_scan(key::esc), 0);
    case ' ': return key::space;
    default: break;
    }
    if (c < 32 || c > 126) return plain_key(c);
    const std::uint8_t scan = ascii_scan[c];
    if (scan >= 0x02 && scan <= 0x0D) return make_key(static_cast<std::uint8_t>(scan + 0x76), 0);
    return make_key(scan, 0);
}

// A high byte that is not part of a UTF-8 character: the terminal's 8-bit
// meta, the character with its top bit set.
KeyCode meta_key(std::uint8_t b) { return alt_key(b & 0x7F); }

// No key has a parameter anywhere near this; a larger number, however many
// digits it runs to, stands for itself and makes the sequence no key.
constexpr int param_limit = 9999;

// First numeric parameter of a control sequence; -1 when there is none.
// Saturates at param_limit + 1.
int first_param(const std::uint8_t* p, std::size_t n) {
    int value = -1;
    for (std::size_t i = 0; i < n && p[i] >= '0' && p[i] <= '9'; ++i)
        value = std::min((value < 0 ? 0 : value * 10) + (p[i] - '0'), param_limit + 1);
    return value;
}

// Any parameter beyond the limit (ESC [ 4294967299 ~ is not Del, nor
// ESC [ 1 ; 99999999999 A Up).
bool param_too_big(const std::uint8_t* p, std::size_t n) {
    int value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            value = 0;
            continue;
        }
        value = std::min(value * 10 + (p[i] - '0'), param_limit + 1);
        if (value > param_limit) return true;
    }
    return false;
}

// The number after the first ';' of a control sequence's parameters; -1
// when there is none.
int second_param(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == ';') return first_param(p + i + 1, n - i - 1);
    return -1;
}

// The VT220 editing and function keys, ESC [ n ~, and rxvt's forms of them
// with the modifier in the final byte ($ shift, ^ ctrl, @ both). Modifiers
// carried as a second parameter (ESC [ 3 ; 5 ~) give the plain editing key
// and the function key with that modifier. 25 to 34 are the VT220's F13 to
// F20, which rxvt, PuTTY and the Linux console send for Shift-F3 to
// Shift-F10 (their Shift-F1 and Shift-F2 are 23 and 24, which are F11 and
// F12 in xterm and cannot be told from them).
int tilde_key(int n, int modifiers) {
    switch (n) {
    case 1:
    case 7: return key::home;  // 1 in tmux, screen and the Linux console; 7 in rxvt
    case 2: return key::ins;
    case 3: return key::del;
    case 4:
    case 8: return key::end;
    case 5: return key::pgup;
    case 6: return key::pgdn;
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10, modifiers);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11, modifiers);
    case 23: case 24: return function_key(n - 12, modifiers);
    case 25: case 26: return function_key(n - 22, modifiers | mod_shift);
    case 28: case 29: return function_key(n - 23, modifiers | mod_shift);
    case 31: case 32: case 33: case 34: return function_key(n - 24, modifiers | mod_shift);
    default: return -1;
    }
}

int rxvt_modifiers(std::uint8_t final_byte) {
    switch (final_byte) {
    case '$': return mod_shift;
    case '^': return mod_ctrl;
    case '@': return mod_ctrl | mod_shift;
    default: return 0;
    }
}

// Final byte of ESC [ ... : the key, or -1 for a sequence that is no key
// (focus reports, bracketed-paste marks, replies to queries) and is dropped.
int csi_key(const std::uint8_t* params, std::size_t n, std::uint8_t final_byte) {
    if (n > 0 && params[0] >= '<' && params[0] <= '?') return -1;  // private: replies, mouse
    if (param_too_big(params, n)) return -1;
    switch (final_byte) {
    case 'A': return key::up;
    case 'B': return key::down;
    case 'C': return key::right;
    case 'D': return key::left;
    case 'H': return key::home;
    case 'F': return key::end;
    case 'P': case 'Q': case 'R': case 'S':  // xterm's modified F1-F4, ESC [ 1 ; 2 P
        return function_key(final_byte - 'P' + 1, xterm_modifiers(second_param(params, n)));
    case 'Z': return key::shift_tab;
    case '~': case '$': case '^': case '@':
        return tilde_key(first_param(params, n), xterm_modifiers(second_param(params, n)) | rxvt_modifiers(final_byte));
    // rxvt's shifted arrows.
    case 'a': return n == 0 ? key::up : -1;
    case 'b': return n == 0 ? key::down : -1;
    case 'c': return n == 0 ? key::right : -1;
    case 'd': return n == 0 ? key::left : -1;
    default: return -1;
    }
}

// Final byte of ESC O ...: application cursor mode, xterm's F1-F4 (old
// xterm, qterminal and cool-retro-term put a modifier before the final:
// ESC O 2 P is Shift-F1), rxvt's Ctrl-arrows (a-d) and the application
// keypad (j-y stand for * + , - . / and the digits).
int ss3_key(std::uint8_t final_byte, int modifiers) {
    switch (final_byte) {
    case 'A': case 'a': return key::up;
    case 'B': case 'b': return key::down;
    case 'C': case 'c': return key::right;
    case 'D': case 'd': return key::left;
    case 'H': return key::home;
    case 'F': return key::end;
    case 'P': case 'Q': case 'R': case 'S': return function_key(final_byte - 'P' + 1, modifiers);
    case 'M': return key::enter;
    default: break;
    }
    if (final_byte >= 'j' && final_byte <= 'y') return plain_key("*+,-./0123456789"[final_byte - 'j']);
    return -1;
}

// What the front of the held bytes comes to. consumed 0: more bytes are needed.
struct Parse {
    std::size_t consumed;
    int key;  // -1: the bytes are dropped without a key
    MouseEvent mouse{};  // for key::mouse
};
constexpr Parse need_more{0, -1};

bool parameter_byte(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool final_byte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// An SGR mouse report's parameters, "<b;x;y" (from the '<'), and its final
// byte: M for a press, a drag or the wheel, m for a release. The button
// number's low two bits are the button (0 left, 1 middle, 2 right), 4 Shift,
// 8 Alt, 16 Ctrl, 32 a motion, 64 the wheel (0 up, 1 down), 128 the extra
// buttons. Motion without a button, the wheel sideways, the extra buttons
// and anything malformed are no key.
Parse mouse_report(const std::uint8_t* p, std::size_t n, std::uint8_t final_byte, std::size_t consumed) {
    const Parse none{consumed, -1};
    int values[3] = {0, 0, 0};
    std::size_t i = 1;  // past '<'
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && (i >= n || p[i++] != ';')) return none;
        if (i >= n || p[i] < '0' || p[i] > '9') return none;
        for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i)
            values[k] = std::min(values[k] * 10 + (p[i] - '0'), param_limit + 1);
    }
    if (i != n) return none;
    const int b = values[0], button = b & 3;
    MouseEvent m{};
    m.button = static_cast<std::uint8_t>(button);
    m.modifiers = static_cast<std::uint8_t>((b & 4 ? mouse_shift : 0) | (b & 8 ? mouse_alt : 0) |
                                            (b & 16 ? mouse_ctrl : 0));
    m.col = values[1];
    m.row = values[2];
    const bool release = final_byte == 'm';
    if (b & 128) return none;
    if (b & 64) {
        if (release || button > 1) return none;
        m.action = button == 0 ? MouseEvent::Action::wheel_up : MouseEvent::Action::wheel_down;
        m.button = 0;
    } else if (button == 3) {
        return none;
    } else if (b & 32) {
        if (release) return none;
        m.action = MouseEvent::Action::drag;
    } else {
        m.action = release ? MouseEvent::Action::release : MouseEvent::Action::press;
    }
    return {consumed, key::mouse, m};
}

Parse parse_csi(const std::uint8_t* p, std::size_t n, bool at_end) {
    if (n == 2) return at_end ? Parse{2, alt_key('[')} : need_more;
    if (p[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A ... ESC [ [ E
        if (n == 3) return at_end ? Parse{3, -1} : need_more;
        return {4, p[3] >= 'A' && p[3] <= 'E' ? key::f(p[3] - 'A' + 1) : -1};
    }
    // A mouse report in the old form, ESC [ M and three bytes, from a
    // terminal that knows the reporting asked for but not its SGR form: its
    // bytes are no typed characters.
    if (p[2] == 'M') {
        if (n < 6) return at_end ? Parse{n, -1} : need_more;
        return {6, -1};
    }
    std::size_t i = 2;
    bool digits_only = true;
    while (i < n && parameter_byte(p[i])) {
        // rxvt ends shifted editing keys with '$', which is an intermediate
        // byte in ECMA-48; after plain digits it can only be rxvt's final.
        if (p[i] == '$' && i > 2 && digits_only) break;
        if (p[i] < '0' || p[i] > '9') digits_only = false;
        ++i;
    }
    if (i == n) return at_end ? Parse{n, -1} : need_more;
    // A control or non-ASCII byte breaks the sequence off: drop what came of it.
    if (p[i] != '$' && !final_byte(p[i])) return {i, -1};
    if (p[2] == '<' && (p[i] == 'M' || p[i] == 'm')) return mouse_report(p + 2, i - 2, p[i], i + 1);
    return {i + 1, csi_key(p + 2, i - 2, p[i])};
}

Parse parse_ss3(const std::uint8_t* p, std::size_t n, bool at_end) {
    if (n == 2) return at_end ? Parse{2, alt_key('O')} : need_more;
    std::size_t i = 2;
    while (i < n && p[i] >= 0x30 && p[i] <= 0x3F) ++i;  // old xterm: ESC O 5 P
    if (i == n) return at_end ? Parse{n, -1} : need_more;
    if (!final_byte(p[i])) return {i, -1};
    return {i + 1, ss3_key(p[i], xterm_modifiers(first_param(p + 2, i - 2)))};
}

// A byte of 80h or above. Valid UTF-8 is a character, which counts as typed
// when code page 437 has it; a byte that cannot start or continue valid UTF-8
// is 8-bit meta. A lead byte waits for its continuation bytes; when they do
// not come (another byte, or the delay), it was meta after all.
Parse parse_utf8(const std::uint8_t* p, std::size_t n, bool at_end) {
    const std::uint8_t b = p[0];
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;  // overlong
        if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;  // overlong
        if (b == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
        return {1, meta_key(b)};
    }
    char32_t code_point = b & (0x7F >> len);
    for (std::size_t i = 1; i < len; ++i) {
        if (i == n) return at_end ? Parse{1, meta_key(b)} : need_more;
        if (p[i] < lo || p[i] > hi) return {1, meta_key(b)};
        lo = 0x80, hi = 0xBF;
        code_point = (code_point << 6) | (p[i] & 0x3F);
    }
    const int byte = cp437_from_unicode(code_point);
    return {len, byte < 0 ? -1 : make_key(0, static_cast<std::uint8_t>(byte))};
}

Parse parse(const std::uint8_t* p, std::size_t n, bool at_end);

Parse parse_escape(const std::uint8_t* p, std::size_t n, bool at_end) {
    if (n == 1) return at_end ? Parse{1, key::esc} : need_more;
    switch (p[1]) {
    case '[': return parse_csi(p, n, at_end);
    case 'O': return parse_ss3(p, n, at_end);
    case esc:
        // ESC ESC [ A is rxvt's Alt-Up: the key, without an Esc before it.
        // Any other second ESC starts afresh, so that Esc pressed twice is
        // Esc twice.
        if (n == 2) return at_end ? Parse{1, key::esc} : need_more;
        if (p[2] == '[' || p[2] == 'O') {
            const Parse inner = parse_escape(p + 1, n - 1, at_end);
            return inner.consumed ? Parse{inner.consumed + 1, inner.key} : need_more;
        }
        return {1, key::esc};
    default: break;
    }
    if (p[1] < 0x80) return {2, alt_key(p[1])};
    // Alt with a character beyond ASCII: the BIOS has no Alt code for it.
    const Parse inner = parse_utf8(p + 1, n - 1, at_end);
    return inner.consumed ? Parse{inner.consumed + 1, inner.key} : need_more;
}

Parse parse(const std::uint8_t* p, std::size_t n, bool at_end) {
    if (p[0] == esc) return parse_escape(p, n, at_end);
    if (p[0] < 0x80) return {1, plain_key(p[0])};
    return parse_utf8(p, n, at_end);
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte) {
    if (skipping_) {
        if (final_byte(byte)) {
            skipping_ = false;
            return;
        }
        if (parameter_byte(byte)) return;
        skipping_ = false;  // a control or high byte ends the runaway sequence
    }
    held_bytes_[held_++] = byte;
    decode(false);
    if (held_ == hold_capacity) {
        held_ = 0;
        skipping_ = true;
    }
}

void KeyDecoder::feed(std::string_view bytes) {
    for (char c : bytes) feed(static_cast<std::uint8_t>(c));
}

void KeyDecoder::delay_passed() {
    skipping_ = false;
    decode(true);
}

KeyCode KeyDecoder::take_key() {
    if (count_ == 0) return 0;
    const Queued q = queue_[first_];
    first_ = (first_ + 1) % queue_capacity;
    --count_;
    if (q.key == key::mouse) taken_mouse_ = q.mouse;
    return q.key;
}

bool KeyDecoder::take_out(KeyCode a, KeyCode b) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const Queued q = queue_[(first_ + i) % queue_capacity];
        if (q.key != a && q.key != b) queue_[(first_ + kept++) % queue_capacity] = q;
    }
    const bool found = kept < count_;
    count_ = kept;
    return found;
}

void KeyDecoder::push(KeyCode key, const MouseEvent& mouse) {
    if (count_ == queue_capacity) return;  // cannot happen with the reads the front end makes
    queue_[(first_ + count_) % queue_capacity] = Queued{key, mouse};
    ++count_;
}

void KeyDecoder::decode(bool at_end) {
    std::size_t start = 0;
    while (start < held_) {
        const Parse r = parse(held_bytes_.data() + start, held_ - start, at_end);
        if (r.consumed == 0) break;
        if (r.key >= 0) push(static_cast<KeyCode>(r.key), r.mouse);
        start += r.consumed;
    }
    for (std::size_t i = start; i < held_; ++i) held_bytes_[i - start] = held_bytes_[i];
    held_ -= start;
}
