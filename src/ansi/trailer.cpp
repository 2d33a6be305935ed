#include "ansi/trailer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>


namespace {

constexpr std::size_t comment_id_bytes = 5;  // "COMNT"
constexpr std::size_t comment_line_bytes = 64;
// Where the record keeps the number of comment lines, and the fields a save
// brings up to date (little-endian).
constexpr std::size_t comments_at = 104, file_size_at = 90, width_at = 96, lines_at = 98, flags_at = 105;

bool read_at(int fd, std::uint8_t* out, std::size_t n, std::uint64_t offset) {
    while (n > 0) {
        const ssize_t got = pread(fd, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got, n -= static_cast<std::size_t>(got), offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool is_padding(std::uint8_t b) { return b == end_of_file_byte || b == '\r' || b == '\n' || b == ' '; }

// Padding is short (a BBS's or a transfer's fill); a longer run of blanks
// and line ends at the end of a file is looked into no further than this.
constexpr std::uint64_t padding_looked_at = 1 << 20;

// The end of the art before `end`: from the first Ctrl-Z of the padding
// bytes that run up to `end`, nothing is art.
std::uint64_t before_padding(int fd, std::uint64_t end) {
    std::array<std::uint8_t, 4096> chunk;
    std::uint64_t art_end = end;
    for (std::uint64_t at = end; at > 0 && end - at < padding_looked_at;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(at, chunk.size()));
        if (!read_at(fd, chunk.data(), n, at - n)) break;
        for (std::size_t i = n; i > 0; --i) {
            if (!is_padding(chunk[i - 1])) return art_end;
            if (chunk[i - 1] == end_of_file_byte) art_end = at - n + i - 1;
        }
        at -= n;
    }
    return art_end;
}

void put_le(std::uint8_t* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::uint64_t take_trailer(int fd, Trailer& trailer) {
    trailer.length = 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0) return UINT64_MAX;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t end = size;
    std::uint8_t* const kept = trailer.bytes.data();
    std::uint8_t* const record = kept + max_trailer_bytes - sauce_record_bytes;
    if (size >= sauce_record_bytes && read_at(fd, record, sauce_record_bytes, size - sauce_record_bytes) &&
        std::memcmp(record, "SAUCE00", 7) == 0) {
        end -= sauce_record_bytes;
        // The comment block counts only where it is there as the record says.
        std::size_t block = 0;
        if (const int lines = record[comments_at]; lines > 0) {
            const std::size_t bytes = comment_id_bytes + comment_line_bytes * static_cast<std::size_t>(lines);
            std::uint8_t* const comments = record - bytes;
            if (end >= bytes && read_at(fd, comments, bytes, end - bytes) && std::memcmp(comments, "COMNT", 5) == 0)
                block = bytes;
        }
        end -= block;
        const std::size_t length = block + sauce_record_bytes;
        std::memmove(kept, record - block, length);
        trailer.length = length;
    }
    return before_padding(fd, end);
}

bool trailer_says_ice(const Trailer& trailer) {
    return trailer.length >= sauce_record_bytes && (trailer.bytes[trailer.length - sauce_record_bytes + flags_at] & 1) != 0;
}

std::size_t saved_trailer(const Trailer& trailer, std::uint64_t art_bytes, int lines, std::uint8_t* out) {
    const std::size_t length = trailer.length;
    if (length == 0) return 0;
    out[0] = end_of_file_byte;
    std::memcpy(out + 1, trailer.bytes.data(), length);
    std::uint8_t* const record = out + 1 + length - sauce_record_bytes;
    // The count says how many comment lines come before the record: those
    // kept, whatever a record that had none, or not all of them, said.
    const std::size_t block = length - sauce_record_bytes;
    record[comments_at] = static_cast<std::uint8_t>(block > 0 ? (block - comment_id_bytes) / comment_line_bytes : 0);
    put_le(record + file_size_at, std::min<std::uint64_t>(art_bytes, UINT32_MAX), 4);
    put_le(record + width_at, 80, 2);
    put_le(record + lines_at, static_cast<std::uint64_t>(lines), 2);
    return 1 + length;
}
