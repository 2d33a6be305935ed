#include "ansi/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ansi/escape.h"
#include "ansi/name_case.h"
#include "ansi/writer.h"
#include "editor/drawing.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/prompt.h"

std::array<std::uint8_t, 80> esc_buf{};
std::uint8_t esc_len = 0;
std::uint8_t wwiv_pending = 0;

namespace {

// The ESC, the "[" and 77 more bytes, with room left for the closing 0.
constexpr std::uint8_t esc_full = esc_buf.size() - 1;

constexpr std::uint8_t ctrl_c = 3, ctrl_p = 16, esc = 27;

// The file passes through this block; nothing is allocated for a load.
std::array<std::uint8_t, 64 * 1024> file_block;

constexpr int name_len = 70;

bool is_final(std::uint8_t b) { return b >= 'A' && b <= 127 && b != '['; }

// feed_char's steps, kept inline so the load loop pays no call per byte.
inline void feed(std::uint8_t byte) {
    // Most bytes of real art are glyphs outside any sequence or colour code;
    // every byte above ESC that arrives then has nothing to do but be drawn.
    if (byte > esc && esc_len == 0 && !wwiv_pending) {
        putch(byte);
        return;
    }
    if (wwiv_pending) {
        wwiv_pending = 0;
        if (byte >= '0' && byte <= '7')
            textattr(wwiv_color_attrs[byte - '0']);
        else if (byte == '8')
            textattr(wwiv_color_attrs[0]);  // "8" is light grey, as "0" is
        return;
    }
    if (byte == ctrl_c || byte == ctrl_p) {
        wwiv_pending = 1;
        return;
    }
    if (esc_len != 0) {
        if (byte == 0) return;
        // A full esc_buf takes no more bytes, but the sequence still runs to
        // its final byte, the way a terminal swallows an over-long control
        // sequence. run_escape then finds a last stored byte that is no
        // command (a final byte would have ended the sequence) and does
        // nothing but end it.
        if (esc_len < esc_full) {
            esc_buf[esc_len++] = byte;
            esc_buf[esc_len] = 0;
        }
        if (is_final(byte) || esc_buf[1] != '[') run_escape();
        return;
    }
    if (byte == esc) {
        esc_buf[0] = esc;
        esc_buf[1] = 0;
        esc_len = 1;
        return;
    }
    if (byte != 0) putch(byte);
}

// The editor's cursor is taken from the screen and the view follows it. After
// this the cursor is on row 22 of the load window at the lowest, so the byte
// that follows can take it down to row 23 but never scroll the load window
// itself: the next call moves it back up.
void follow_load_cursor() {
    cur_y = static_cast<std::int16_t>(wherey());
    cur_x = static_cast<std::int16_t>(wherex());
    follow_cursor();
    gotoxy(cur_x, cur_y);
}

// The same for every byte of the file, where it has to be cheap. follow_cursor
// reads only cur_y, and puts the cursor back where it stands unless it moved
// the row, so cur_x is taken and the cursor set only when the row changed;
// follow_load_cursor after the last byte leaves cur_x as the screen has it.
inline void follow_load_cursor_fast() {
    const auto row = static_cast<std::int16_t>(wherey());
    cur_y = row;
    follow_cursor();
    if (cur_y != row) {
        cur_x = static_cast<std::int16_t>(wherex());
        gotoxy(cur_x, cur_y);
    }
}

void feed_block(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        follow_load_cursor_fast();
        feed(bytes[i]);
    }
}

// How opening the named file for a load went.
enum class Opened { file, not_found, not_regular };

// Opens without blocking (a FIFO would wait in open for a writer for ever)
// and takes only a regular file: a FIFO, a device or a directory is refused,
// and the descriptor is put back to blocking reads for the file itself.
// The typed name is upper case; a name that is not there as typed is looked
// for again ignoring case, so that art.ans can be loaded at all.
Opened open_load_file(const char* name, int& fd) {
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    fd = *name ? open(name, flags) : -1;
    if (fd < 0 && errno == ENOENT) {
        char found[name_len + 1];
        if (find_name_any_case(name, found, sizeof found)) fd = open(found, flags);
    }
    if (fd < 0) return Opened::not_found;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        fd = -1;
        return Opened::not_regular;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Opened::file;
}

}  // namespace

void feed_char(std::uint8_t byte) { feed(byte); }

void load_bytes(const std::uint8_t* bytes, std::size_t count) {
    feed_block(bytes, count);
    follow_load_cursor();
}

void load_ansi() {
    clear_drawing();
    window(1, 1, 80, 25);
    gotoxy(1, 25);
    clreol();
    std::array<char, name_len + 1> name{};
    std::strcpy(name.data(), "SCREEN.ANS");
    read_line(1, 25, name_len, name.data());
    window(1, 3, 80, 25);

    int fd = -1;
    const Opened opened = open_load_file(name.data(), fd);
    if (opened == Opened::not_found) {
        show_error("File or path NOT FOUND");
        return;
    }
    if (opened == Opened::not_regular) {
        show_error("Read error!");
        return;
    }
    bool failed = false;
    for (;;) {
        const ssize_t got = read(fd, file_block.data(), file_block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        feed_block(file_block.data(), static_cast<std::size_t>(got));
        // A stop signal must not wait for the end of a long file.
        poll_stop_signal();
    }
    follow_load_cursor();
    close(fd);
    // A name that opens but cannot be read (a failing disk) keeps whatever
    // was drawn before the failure.
    if (failed) show_error("Read error!");
}
