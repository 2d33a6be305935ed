// The key decoder, fed the bytes that real terminals send for their keys.
#include "term/keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "script_keys.h"

namespace {

// Each chunk is followed by the escape delay passing without another byte.
struct Case {
    // Goes into the failure message only; no check depends on it.
    const char* name;
    // The split into strings is part of the case: bytes in one string arrive together, while two
    // strings have a pause between them. {"\033a"} is thus Alt-A, but {"\033", "a"} is Esc and
    // then the letter.
    std::vector<std::string> chunks;
    // In the order typed; an empty list says that the bytes give no key at all.
    std::vector<KeyCode> want;
};

// Key words as text, so that a failed comparison prints them as the hex words of the tables
// instead of decimal numbers. Each takes four digits and a space: key::up and 1E61h give "4800
// 1E61 ".
std::string hex(const std::vector<KeyCode>& keys) {
    std::string out;
    for (KeyCode k : keys) {
        char word[8];
        std::snprintf(word, sizeof word, "%04X ", k);
        out += word;
    }
    // Both sides of a comparison go through here, so an expected empty list still equals an empty
    // result, and the message shows a word where there would be nothing.
    return out.empty() ? "(none)" : out;
}

// The input bytes in a printable form, for messages only. A space comes out as \x20, since only
// bytes above 32 and below 127 stand for themselves, and " <delay> " marks the pause between two
// chunks.
std::string visible(const std::vector<std::string>& chunks) {
    std::string out;
    for (const auto& chunk : chunks) {
        if (!out.empty()) out += " <delay> ";
        // Unsigned, or a high byte could be widened as a negative number: E1h would then print as
        // \xFFFFFFE1, which does not fit b, instead of \xE1.
        for (unsigned char c : chunk) {
            char b[8];
            std::snprintf(b, sizeof b, c > 32 && c < 127 ? "%c" : "\\x%02X", c);
            out += b;
        }
    }
    return out;
}

// Takes every finished key and leaves the decoder without one. Input still held back is not seen
// here; waiting() tells of that. A mouse key comes out as its word alone, so a test that wants the
// report behind it takes that key by itself first.
std::vector<KeyCode> drain(KeyDecoder& d) {
    std::vector<KeyCode> out;
    while (d.has_key()) out.push_back(d.take_key());
    return out;
}

// Each case gets a decoder of its own, so that nothing held back or queued by one case can reach
// the next. The keys are drained once, after the last chunk: a case fixes their order, not which
// chunk gave them.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        KeyDecoder d;
        for (const auto& chunk : c.chunks) {
            d.feed(chunk);
            d.delay_passed();
        }
        EXPECT_EQ(hex(drain(d)), hex(c.want)) << c.name << ": " << visible(c.chunks);
        // The last delay has to settle everything, also a sequence cut off in the middle or a lone
        // UTF-8 lead byte. Input still held here would swallow or change the next key typed.
        EXPECT_FALSE(d.waiting()) << c.name;
    }
}

// The named key words are the BIOS's, written out here apart from keys.h so
// that a slip there, which the decoder and the editor would share, shows.
TEST(KeyWords, AreTheWordsTheBiosGives) {
    // A key word has the scan code in its high byte and the character in its low one: Esc is scan
    // code 01h with character 1Bh, 011Bh. Keys without a character have 0 there, as Up, 4800h.
    // Alt-S is asked for with a capital, since the letter's case must not matter.
    const struct {
        const char* name;
        KeyCode named, bios;
    } cases[] = {
        {"Esc", key::esc, 0x011B},        {"Enter", key::enter, 0x1C0D},   {"Backspace", key::backspace, 0x0E08},
        {"Tab", key::tab, 0x0F09},        {"Shift-Tab", key::shift_tab, 0x0F00}, {"Space", key::space, 0x3920},
        {"Up", key::up, 0x4800},          {"Down", key::down, 0x5000},     {"Left", key::left, 0x4B00},
        {"Right", key::right, 0x4D00},    {"Home", key::home, 0x4700},     {"End", key::end, 0x4F00},
        {"PgUp", key::pgup, 0x4900},      {"PgDn", key::pgdn, 0x5100},     {"Ins", key::ins, 0x5200},
        {"Del", key::del, 0x5300},        {"F1", key::f(1), 0x3B00},       {"F10", key::f(10), 0x4400},
        {"F11", key::f(11), 0x8500},      {"F12", key::f(12), 0x8600},     {"Alt-A", key::alt('a'), 0x1E00},
        {"Alt-S", key::alt('S'), 0x1F00}, {"Alt-L", key::alt('l'), 0x2600}, {"Alt-Z", key::alt('z'), 0x2C00},
    };
    for (const auto& c : cases) EXPECT_EQ(c.named, c.bios) << c.name;
    // There and back for all twelve, across the jump in the codes: F10 is 4400h, but F11 is 8500h,
    // so a plain subtraction from F1's code would fail for the last two.
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(key::f_number(key::f(n)), n);
    // Zero is the answer for a key that is no F-key.
    EXPECT_EQ(key::f_number(key::alt('f')), 0);
    // These three are the low bytes of the key words above: 1C0Dh ends in 0Dh, which is 13, 011Bh
    // in 1Bh, 27, and 0E08h in 8.
    EXPECT_EQ(key::enter_char, 13);
    EXPECT_EQ(key::esc_char, 27);
    EXPECT_EQ(key::backspace_char, 8);
}

// The scan code names the key on a US keyboard, so characters that share a key share the high
// byte: 'a' and 'A' both have 1Eh, '1' and '!' both 02h. Shift shows in the character alone.
TEST(KeyDecoder, TypedCharactersCarryTheirPcScanCodes) {
    check({
        {"a", {"a"}, {0x1E61}},
        {"A", {"A"}, {0x1E41}},
        {"z", {"z"}, {0x2C7A}},
        {"q", {"q"}, {0x1071}},
        {"m", {"m"}, {0x326D}},
        {"1", {"1"}, {0x0231}},
        {"0", {"0"}, {0x0B30}},
        {"exclamation mark", {"!"}, {0x0221}},
        {"space", {" "}, {key::space}},
        {"slash", {"/"}, {0x352F}},
        {"question mark", {"?"}, {0x353F}},
        {"tilde", {"~"}, {0x297E}},
        {"backslash", {"\\"}, {0x2B5C}},
        {"quote", {"'"}, {0x2827}},
        {"several at once", {"hi!"}, {0x2368, 0x1769, 0x0221}},
    });
}

// A Ctrl-letter keeps its control byte as the character and takes the letter's scan code: 01h on
// the A key is 1E01h. Enter, Tab and Backspace share bytes with Ctrl-M, Ctrl-I and Ctrl-H and win
// over them. LF must stay apart from Enter, and both 08h and 7Fh are Backspace.
TEST(KeyDecoder, ControlBytesAreThePcKeysOrCtrlLetters) {
    check({
        {"Enter is CR", {"\r"}, {key::enter}},
        {"LF is Ctrl-J, a byte a drawing may hold", {"\n"}, {0x240A}},
        {"Tab", {"\t"}, {0x0F09}},
        {"DEL is Backspace", {"\x7f"}, {key::backspace}},
        {"BS is Backspace", {"\b"}, {key::backspace}},
        {"Ctrl-A", {"\x01"}, {0x1E01}},
        {"Ctrl-C arrives as a byte", {"\x03"}, {0x2E03}},
        {"Ctrl-Q", {"\x11"}, {0x1011}},
        {"Ctrl-S", {"\x13"}, {0x1F13}},
        {"Ctrl-Z", {"\x1a"}, {0x2C1A}},
        {"Ctrl-G", {"\x07"}, {0x2207}},
        {"Ctrl-@ (NUL)", {std::string(1, '\0')}, {0x0300}},
        {"Ctrl-backslash", {"\x1c"}, {0x2B1C}},
    });
}

// Shift, Ctrl and Alt are dropped from an arrow, in whichever way the terminal tells them: a
// second parameter, a lower-case final byte, or an ESC in front. In the last form the first ESC
// must not come out as an Esc key of its own.
TEST(KeyDecoder, ArrowsInEveryTerminalsForm) {
    check({
        {"xterm normal cursor mode", {"\033[A\033[B\033[C\033[D"}, {key::up, key::down, key::right, key::left}},
        {"application cursor mode", {"\033OA\033OB\033OC\033OD"}, {key::up, key::down, key::right, key::left}},
        {"xterm with Ctrl", {"\033[1;5A\033[1;5D"}, {key::up, key::left}},
        {"xterm with Shift", {"\033[1;2B"}, {key::down}},
        {"rxvt Shift-arrows", {"\033[a\033[c"}, {key::up, key::right}},
        {"rxvt Ctrl-arrows", {"\033Ob\033Od"}, {key::down, key::left}},
        {"rxvt Alt-arrow is ESC before the sequence", {"\033\033[A"}, {key::up}},
    });
}

// Home and End each have several numbers before the tilde, 1 or 7 and 4 or 8. rxvt puts $ or ^ in
// the tilde's place for Shift and Ctrl, so these must end a sequence too. Keypad digits are the
// digit plus 40h: 'p' is 70h, which gives '0', 30h.
TEST(KeyDecoder, EditingKeysInEveryTerminalsForm) {
    check({
        {"xterm Home/End", {"\033[H\033[F"}, {key::home, key::end}},
        {"xterm application Home/End", {"\033OH\033OF"}, {key::home, key::end}},
        {"tmux, screen and the Linux console Home/End", {"\033[1~\033[4~"}, {key::home, key::end}},
        {"rxvt Home/End", {"\033[7~\033[8~"}, {key::home, key::end}},
        {"rxvt shifted Home/End", {"\033[7$\033[8^"}, {key::home, key::end}},
        {"Ins/Del", {"\033[2~\033[3~"}, {key::ins, key::del}},
        {"Del with Ctrl", {"\033[3;5~"}, {key::del}},
        {"PgUp/PgDn", {"\033[5~\033[6~"}, {0x4900, 0x5100}},
        {"Shift-Tab", {"\033[Z"}, {0x0F00}},
        {"application keypad Enter and digits", {"\033OM\033Op\033Oy"}, {key::enter, 0x0B30, 0x0A39}},
    });
}

// The tilde numbers are not in step with the keys: F5 is 15, F6 is 17, F10 is 21 and F11 is 23. In
// the Linux console's form the second '[' is not a final byte; taken as one, it would leave the
// 'A' behind as a typed letter.
TEST(KeyDecoder, FunctionKeysInEveryTerminalsForm) {
    check({
        {"xterm F1-F4", {"\033OP\033OQ\033OR\033OS"}, {key::f(1), key::f(2), key::f(3), key::f(4)}},
        {"xterm F5-F10 with the gaps in the numbering",
         {"\033[15~\033[17~\033[18~\033[19~\033[20~\033[21~"},
         {key::f(5), key::f(6), key::f(7), key::f(8), key::f(9), key::f(10)}},
        {"VT220 and rxvt F1-F5", {"\033[11~\033[12~\033[13~\033[14~\033[15~"}, {key::f(1), key::f(2), key::f(3), key::f(4), key::f(5)}},
        {"Linux console F1-F5", {"\033[[A\033[[B\033[[C\033[[D\033[[E"}, {key::f(1), key::f(2), key::f(3), key::f(4), key::f(5)}},
        {"F11 and F12", {"\033[23~\033[24~"}, {key::f(11), key::f(12)}},
    });
}

// The BIOS gives F1-F12 with Shift, Ctrl or Alt codes of their own (Shift-F1
// 5400h, Ctrl-F1 5E00h, Alt-F1 6800h; F11 and F12 from 8500h on), taking Alt
// before Ctrl before Shift. The program acts on F1-F10 alone: a shifted one
// must not write a character as F1 would.
TEST(KeyDecoder, ModifiedFunctionKeysAreThePcsOwnCodes) {
    // xterm's modifier parameter is one more than the sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. So
    // 7 is Ctrl with Alt, and Alt wins: 6800h for F1 plus one key is 6900h. In rxvt's ESC[25^ the
    // number already means Shift-F3 and the ^ adds Ctrl, which wins: 6000h.
    check({
        {"xterm Shift-F1 and Ctrl-F3", {"\033[1;2P\033[1;5R"}, {0x5400, 0x6000}},
        {"xterm Alt-F4, and Ctrl-Alt-F2 as Alt", {"\033[1;3S\033[1;7Q"}, {0x6B00, 0x6900}},
        {"xterm Meta-F1 counts as Alt", {"\033[1;9P"}, {0x6800}},
        {"xterm Shift-F5 and Shift-F10", {"\033[15;2~\033[21;2~"}, {0x5800, 0x5D00}},
        {"xterm Ctrl-F11 and Shift-F12", {"\033[23;5~\033[24;2~"}, {0x8900, 0x8800}},
        {"old xterm and qterminal: Shift-F1 and Ctrl-F2", {"\033O2P\033O5Q"}, {0x5400, 0x5F00}},
        {"rxvt, PuTTY and the Linux console: Shift-F3 to Shift-F10 as F13 to F20",
         {"\033[25~\033[26~\033[28~\033[29~\033[31~\033[32~\033[33~\033[34~"},
         {0x5600, 0x5700, 0x5800, 0x5900, 0x5A00, 0x5B00, 0x5C00, 0x5D00}},
        {"rxvt Ctrl-F6, Shift-F11, and Ctrl-Shift-F3 as Ctrl", {"\033[17^\033[23$\033[25^"}, {0x6300, 0x8700, 0x6000}},
        {"the editing keys stay plain", {"\033[3;5~\033[5;2~\033[2^"}, {key::del, key::pgup, key::ins}},
        {"no F-key between F20 and the gaps", {"\033[27~\033[30~\033[35~" "a"}, {0x1E61}},
    });
}

// What the delay makes of held input depends on how far it got. ESC alone is Esc, ESC with only
// '[' or 'O' after it is an Alt key, and a sequence that has gone further is dropped, so that its
// pieces are not typed into the drawing.
TEST(KeyDecoder, LoneEscIsToldFromAltPrefixAndSequencesByTheDelay) {
    check({
        {"lone Esc", {"\033"}, {key::esc}},
        {"Esc, a pause, then a letter", {"\033", "a"}, {key::esc, 0x1E61}},
        {"ESC and a letter together are Alt", {"\033a"}, {key::alt('a')}},
        {"Alt with a capital is the same key", {"\033S"}, {key::alt('s')}},
        {"Esc pressed twice", {"\033\033"}, {key::esc, key::esc}},
        {"Esc twice, then Alt-x", {"\033\033x"}, {key::esc, key::alt('x')}},
        {"Esc, a pause, then an arrow", {"\033", "\033[A"}, {key::esc, key::up}},
        {"ESC [ alone is Alt-[", {"\033["}, {0x1A00}},
        {"ESC O alone is Alt-O", {"\033O"}, {key::alt('o')}},
        {"a sequence cut off by the delay is dropped", {"\033[1;", "x"}, {0x2D78}},
        {"Linux console prefix cut off", {"\033[[", "x"}, {0x2D78}},
    });
}

// The high byte is the key's usual scan code, but for the row of digits, which runs from 7800h for
// Alt-1 to 8100h for Alt-0 and on to '-' and '='. In the literals an octal escape ends after three
// digits, so "\0331" is ESC and then '1'.
TEST(KeyDecoder, AltKeysGiveCharacterZeroAndThePcScanCode) {
    check({
        {"Alt-letters the editor uses", {"\033i\033d\033c\033h\033f\033b\033s\033l"},
         {key::alt('i'), key::alt('d'), key::alt('c'), key::alt('h'), key::alt('f'), key::alt('b'), key::alt('s'),
          key::alt('l')}},
        {"Alt-Q and Alt-M", {"\033q\033m"}, {0x1000, 0x3200}},
        {"Alt-digits have codes of their own", {"\0331\0330\033-\033="}, {0x7800, 0x8100, 0x8200, 0x8300}},
        {"Alt-Enter and Alt-Backspace", {"\033\r\033\x7f"}, {0x1C00, 0x0E00}},
        {"Alt-Space keeps its character", {"\033 "}, {0x3920}},
        {"Alt-punctuation", {"\033,\033;"}, {0x3300, 0x2700}},
    });
}

// A valid UTF-8 character found in code page 437 gives its byte with scan code 0; one not found
// there gives nothing. Bytes that form no valid character are read one by one as Alt with the high
// bit taken off: E1h is 61h, Alt-A. So the surrogate ED A0 80 becomes Alt-M, the space and NUL.
// The literals are split before an "a" because it would count as a digit of the hex escape.
TEST(KeyDecoder, HighBytesAreUtf8WhenValidAndMetaOtherwise) {
    check({
        {"meta-a alone (a UTF-8 lead byte that gets no continuation)", {"\xE1"}, {key::alt('a')}},
        {"meta-a followed by a letter", {"\xE1x"}, {key::alt('a'), 0x2D78}},
        {"meta-s", {"\xF3"}, {key::alt('s')}},
        {"meta-A, never a UTF-8 lead", {"\xC1"}, {key::alt('a')}},
        {"meta-z, never a UTF-8 lead", {"\xFA"}, {key::alt('z')}},
        {"meta-1, a stray continuation byte", {"\xB1"}, {0x7800}},
        {"overlong lead C0 is meta-@", {"\xC0\x80"}, {0x7900, 0x0300}},
        {"é is code page 437's byte 130", {"\xC3\xA9"}, {0x0082}},
        {"a lead byte left alone past the delay was meta", {"\xC3", "\xA9"}, {key::alt('c'), 0x8100}},
        {"light shade", {"\xE2\x96\x91"}, {0x00B0}},
        {"full block", {"\xE2\x96\x88"}, {0x00DB}},
        {"smiley is byte 1", {"\xE2\x98\xBA"}, {0x0001}},
        {"house is byte 127", {"\xE2\x8C\x82"}, {0x007F}},
        {"no-break space is byte 255", {"\xC2\xA0"}, {0x00FF}},
        {"Greek beta types sharp s", {"\xCE\xB2"}, {0x00E1}},
        {"euro sign: not in code page 437", {"\xE2\x82\xAC" "a"}, {0x1E61}},
        {"a four-byte emoji: not in code page 437", {"\xF0\x9F\x98\x80" "a"}, {0x1E61}},
        {"surrogate half is no character", {"\xED\xA0\x80"}, {key::alt('m'), 0x3920, 0x0300}},
    });
}

// The 'a' after a sequence shows where the swallowing stops: a byte too few would type a piece of
// it, one too many would lose the letter. The large numbers are chosen for what a 32-bit wrap
// would make of them: 4294967299 would become 3, the number of Del, and 4294967297 would become 1.
TEST(KeyDecoder, SequencesThatAreNoKeyAreSwallowedWhole) {
    check({
        {"bracketed paste marks", {"\033[200~hi\033[201~"}, {0x2368, 0x1769}},
        {"focus in and out", {"\033[I\033[O"}, {}},
        {"device attributes reply", {"\033[?1;2c" "a"}, {0x1E61}},
        {"unknown tilde key", {"\033[99~" "a"}, {0x1E61}},
        {"unknown SS3 final", {"\033OX" "a"}, {0x1E61}},
        {"unknown Linux console key", {"\033[[Z" "a"}, {0x1E61}},
        {"a mouse report in the old form, its three bytes", {"\033[M !!" "a"}, {0x1E61}},
        {"an old-form report cut off", {"\033[M !"}, {}},
        {"a runaway parameter list", {"\033[" + std::string(100, '1') + "~" "a"}, {0x1E61}},
        {"a sequence broken off by a new ESC", {"\033[1\033[A"}, {key::up}},
        {"a number past int that wraps to Del", {"\033[4294967299~" "a"}, {0x1E61}},
        {"a number that overflows int", {"\033[99999999999999999~" "a"}, {0x1E61}},
        {"a huge modifier on an arrow", {"\033[1;4294967297A" "a"}, {0x1E61}},
        {"just past the largest parameter a key has room for", {"\033[10003~" "a"}, {0x1E61}},
    });
}

// Looks at the state straight after the feed, with no delay passed. Two ESCs still wait, since an
// rxvt Alt-arrow may follow, while E1h before an 'x' does not: the 'x' already shows that it was
// no UTF-8 lead byte.
TEST(KeyDecoder, HoldsBackOnlyUnfinishedInput) {
    struct Hold {
        const char* bytes;
        bool waiting;
    };
    const Hold cases[] = {
        {"a", false},          {"\033", true},     {"\033[", true},  {"\033[1;5", true}, {"\033[1;5A", false},
        {"\033O", true},       {"\033[[", true},   {"\033a", false}, {"\xC3", true},     {"\xC3\xA9", false},
        {"\xE2\x96", true},    {"\xE1x", false},   {"\xC1", false},  {"\033\033", true}, {"\033\033[", true},
    };
    for (const Hold& h : cases) {
        KeyDecoder d;
        d.feed(h.bytes);
        EXPECT_EQ(d.waiting(), h.waiting) << visible({h.bytes});
    }
}

// A sequence that arrives in two reads gives its key only once it is whole,
// wherever the cut falls, and the first piece waits without a key.
TEST(KeyDecoder, SequencesSplitAcrossReadsJoinUp) {
    struct Whole {
        std::string bytes;
        KeyCode key;
    };
    const Whole cases[] = {
        {"\033[A", key::up},       {"\033OP", key::f(1)},        {"\033[15~", key::f(5)},     {"\033[[A", key::f(1)},
        {"\033[1;5A", key::up},    {"\033[3;5~", key::del},      {"\033a", key::alt('a')},    {"\033\033[A", key::up},
        {"\xC3\xA9", 0x0082}, {"\xE2\x96\x91", 0x00B0},
    };
    // The cut runs from 1 to one less than the length, so neither piece is empty. No delay passes
    // between the two feeds; with one, the first piece would be settled by itself, and a lone ESC
    // would become the Esc key.
    for (const Whole& w : cases)
        for (std::size_t cut = 1; cut < w.bytes.size(); ++cut) {
            KeyDecoder d;
            d.feed(std::string_view(w.bytes).substr(0, cut));
            EXPECT_FALSE(d.has_key()) << visible({w.bytes}) << " cut after " << cut << " bytes";
            EXPECT_TRUE(d.waiting()) << visible({w.bytes}) << " cut after " << cut << " bytes";
            d.feed(std::string_view(w.bytes).substr(cut));
            EXPECT_EQ(hex(drain(d)), hex({w.key})) << visible({w.bytes}) << " cut after " << cut << " bytes";
        }
}

// SGR mouse reports (ESC [ < button ; column ; row, M or m) are key::mouse,
// with the report behind it, the column and row as the terminal counts
// them: presses and releases of each button, drags (motion with a button
// held), the wheel, the modifiers, coordinates past the old form's 223.
// Reports of nothing the program asked for, or not well formed, are no key.
TEST(KeyDecoder, SgrMouseReportsAreTheMouseKeyWithTheReportBehindIt) {
    using A = MouseEvent::Action;
    struct Report {
        const char* name;
        std::string bytes;
        // Empty for input that must vanish without a key.
        std::vector<MouseEvent> reports;  // in order, each a key::mouse
    };
    // The first number is a sum: the low two bits are the button, 4 is Shift, 8 Alt, 16 Ctrl, 32
    // motion and 64 the wheel. So 28 is the left button with all three modifiers, 34 a drag with
    // the right one, and 81 the wheel down with Ctrl. 35 is motion with button bits 3, which means
    // none. A number too long is held at 10000 instead of wrapping round to a place on the screen.
    const Report cases[] = {
        {"left press", "\033[<0;1;1M", {{A::press, 0, 0, 1, 1}}},
        {"left release", "\033[<0;12;5m", {{A::release, 0, 0, 12, 5}}},
        {"middle press", "\033[<1;3;4M", {{A::press, 1, 0, 3, 4}}},
        {"right press and release", "\033[<2;80;25M\033[<2;80;25m",
         {{A::press, 2, 0, 80, 25}, {A::release, 2, 0, 80, 25}}},
        {"a drag with the left button", "\033[<32;10;7M\033[<32;11;7M", {{A::drag, 0, 0, 10, 7}, {A::drag, 0, 0, 11, 7}}},
        {"a drag with the right button", "\033[<34;9;2M", {{A::drag, 2, 0, 9, 2}}},
        {"wheel up", "\033[<64;40;12M", {{A::wheel_up, 0, 0, 40, 12}}},
        {"wheel down", "\033[<65;40;12M", {{A::wheel_down, 0, 0, 40, 12}}},
        {"Shift, Alt, Ctrl", "\033[<28;2;3M", {{A::press, 0, mouse_shift | mouse_alt | mouse_ctrl, 2, 3}}},
        {"Shift on a release", "\033[<6;2;3m", {{A::release, 2, mouse_shift, 2, 3}}},
        {"Ctrl with the wheel", "\033[<81;1;1M", {{A::wheel_down, 0, mouse_ctrl, 1, 1}}},
        {"Alt with a drag", "\033[<40;5;5M", {{A::drag, 0, mouse_alt, 5, 5}}},
        {"past the old form's 223", "\033[<0;224;300M", {{A::press, 0, 0, 224, 300}}},
        {"far past it", "\033[<0;2000;9999M", {{A::press, 0, 0, 2000, 9999}}},
        {"a number too long for any screen", "\033[<0;123456789012;3M", {{A::press, 0, 0, 10000, 3}}},
        {"motion without a button", "\033[<35;5;5M", {}},
        {"the wheel sideways", "\033[<66;5;5M\033[<67;5;5M", {}},
        {"an extra button", "\033[<128;5;5M\033[<129;5;5m", {}},
        {"a release of no button", "\033[<3;5;5m", {}},
        {"a wheel's release", "\033[<64;5;5m", {}},
        {"two numbers", "\033[<0;5M", {}},
        {"four numbers", "\033[<0;5;5;5M", {}},
        {"an empty number", "\033[<0;;5M", {}},
        {"colons", "\033[<0:5:5M", {}},
        {"another final byte", "\033[<0;5;5X", {}},
        {"no '<'", "\033[0;5;5M", {}},
    };
    for (const Report& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + visible({c.bytes}));
        KeyDecoder d;
        // The letter comes in the same feed, with no delay between, so the report must end by its
        // own final byte.
        d.feed(c.bytes + "a");
        EXPECT_FALSE(d.waiting());
        for (const MouseEvent& want : c.reports) {
            ASSERT_TRUE(d.has_key());
            // The key is taken before its report is read: mouse_report() belongs to the mouse key
            // taken last, which matters where a case has two.
            ASSERT_EQ(d.take_key(), key::mouse);
            EXPECT_EQ(d.mouse_report(), want);
        }
        // Nothing of the report is typed: the next key is the 'a' after it.
        EXPECT_EQ(hex(drain(d)), hex({0x1E61}));
    }
}

// A report cut anywhere by the reads it arrives in is one report, and
// waits without a key until it is whole; keys typed around reports keep
// their places.
TEST(KeyDecoder, MouseReportsSplitAcrossReadsJoinUpAmongKeys) {
    const std::string report = "\033[<34;123;45M";
    for (std::size_t cut = 1; cut < report.size(); ++cut) {
        KeyDecoder d;
        // The 'x' must come out at once although the bytes behind it are unfinished: waiting holds
        // back the report, not the keys before it.
        d.feed("x" + report.substr(0, cut));
        EXPECT_EQ(hex(drain(d)), hex({0x2D78})) << "cut after " << cut;
        EXPECT_TRUE(d.waiting()) << "cut after " << cut;
        d.feed(report.substr(cut) + "y");
        ASSERT_EQ(d.take_key(), key::mouse) << "cut after " << cut;
        EXPECT_EQ(d.mouse_report(), (MouseEvent{MouseEvent::Action::drag, 2, 0, 123, 45}));
        EXPECT_EQ(hex(drain(d)), hex({0x1579}));
    }
}

// Long work takes the Esc and Ctrl-C typed meanwhile out of the keys not yet
// taken; every other key stays, in order, mouse reports with their own.
TEST(KeyDecoder, TakingKeysOutLeavesTheOthersInOrder) {
    KeyDecoder d;
    d.feed("a\033[<0;7;8M\003b");
    d.feed("\033");
    // Without this pause the ESC would join the next feed to make ESC ESC [ A, the Alt-arrow form,
    // and there would be no Esc key to take out.
    d.delay_passed();
    d.feed("\033[Ac");
    // One call removes both words wherever they stand in the queue, and the result says whether it
    // found any; the second call therefore finds nothing.
    EXPECT_TRUE(d.take_out(key::esc, 0x2E03));
    EXPECT_FALSE(d.take_out(key::esc, 0x2E03)) << "taken out twice";
    EXPECT_EQ(d.take_key(), 0x1E61);
    EXPECT_EQ(d.take_key(), key::mouse);
    EXPECT_EQ(d.mouse_report(), (MouseEvent{MouseEvent::Action::press, 0, 0, 7, 8}));
    // The 'c' stays although it has the same scan code as Ctrl-C: 2E63h and 2E03h differ only in
    // the character, so the whole word has to match.
    EXPECT_EQ(hex(drain(d)), hex({0x3062, key::up, 0x2E63}));
}

TEST(KeyDecoder, KeysAreTakenInTheOrderTyped) {
    KeyDecoder d;
    // Letters and a sequence in one read: the arrow must neither overtake the 'x' nor take the 'y'
    // into its sequence.
    d.feed("x\033[Ay");
    ASSERT_TRUE(d.has_key());
    EXPECT_EQ(d.take_key(), 0x2D78);
    EXPECT_EQ(d.take_key(), key::up);
    EXPECT_EQ(d.take_key(), 0x1579);
    EXPECT_FALSE(d.has_key());
}

}  // namespace
