#include "ansi/trailer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

constexpr std::size_t comment_id_bytes = 5;  // "COMNT"
constexpr std::size_t comment_line_bytes = 64;
// Where the record keeps the number of comment lines, and the fields a save
// brings up to date (little-endian).
constexpr std::size_t comments_at = 104, file_size_at = 90, width_at = 96, lines_at = 98, flags_at = 105;
// The fields of a record made new.
constexpr std::size_t title_at = 7, author_at = 42, group_at = 62, date_at = 82, data_type_at = 94,
                      file_type_at = 95, font_at = 106;
constexpr std::uint8_t ice_flag = 1;

// pread leaves the descriptor's own position alone, so the load's later reads still start at the
// first byte. A file that ends before n bytes gives false, with out perhaps partly filled.
bool read_at(int fd, std::uint8_t* out, std::size_t n, std::uint64_t offset) {
    while (n > 0) {
        const ssize_t got = pread(fd, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got, n -= static_cast<std::size_t>(got), offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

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

// A record as a save makes one for a drawing that has none: a character
// file (DataType 1) of ANSi (FileType 1) in the PC's own font; its names
// blank, as the format pads them, its numbers zero until a save sets them.
void make_record(std::uint8_t* record, const RecordDate& date) {
    std::memset(record, 0, sauce_record_bytes);
    std::memcpy(record, "SAUCE00", 7);
    std::memset(record + title_at, ' ', title_bytes + author_bytes + group_bytes);
    std::memcpy(record + date_at, date.digits.data(), date.digits.size());
    record[data_type_at] = 1;
    record[file_type_at] = 1;
    put_le(record + width_at, 80, 2);
    std::memcpy(record + font_at, "IBM VGA", 7);
}

// A trailer holds a record or nothing: anything shorter is none.
bool has_record(const Trailer& trailer) { return trailer.length >= sauce_record_bytes; }
const std::uint8_t* record_of(const Trailer& trailer) {
    return trailer.bytes.data() + trailer.length - sauce_record_bytes;
}
std::uint8_t* record_of(Trailer& trailer) { return trailer.bytes.data() + trailer.length - sauce_record_bytes; }

// A name as the record holds it: up to a 0, the blanks after it dropped.
template <std::size_t N>
void read_name(const std::uint8_t* field, std::array<char, N>& name) {
    std::size_t n = 0;
    while (n < N - 1 && field[n] != 0) ++n;
    while (n > 0 && field[n - 1] == ' ') --n;
    std::memcpy(name.data(), field, n);
    name[n] = 0;
}

template <std::size_t N>
bool same_name(const std::array<char, N>& a, const std::array<char, N>& b) {
    return std::strncmp(a.data(), b.data(), N) == 0;
}

template <std::size_t N>
void write_name(std::uint8_t* field, const std::array<char, N>& name) {
    const std::size_t n = strnlen(name.data(), N - 1);
    std::memcpy(field, name.data(), n);
    std::memset(field + n, ' ', N - 1 - n);
}

}  // namespace

RecordDate record_date(std::int64_t now, long utc_offset) {
    // Days since 1970-01-01 to the civil date (proleptic Gregorian), in
    // eras of 400 years that start on 1 March.
    const std::int64_t seconds = now + utc_offset;
    const std::int64_t days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    const std::int64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    RecordDate date;
    const std::int64_t parts[] = {year / 100 % 100, year % 100, month, day};
    for (int i = 0; i < 4; ++i) {
        date.digits[2 * i] = static_cast<char>('0' + parts[i] / 10);
        date.digits[2 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    }
    return date;
}

long local_utc_offset() {
    const std::time_t now = std::time(nullptr);
    struct tm local;
    return localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

RecordDate today() { return record_date(std::time(nullptr), local_utc_offset()); }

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
    return has_record(trailer) && (record_of(trailer)[flags_at] & ice_flag) != 0;
}

std::size_t saved_trailer(const Trailer& trailer, bool ice, const RecordDate& date, std::uint64_t art_bytes, int lines,
                          std::uint8_t* out) {
    std::size_t length = has_record(trailer) ? trailer.length : 0;
    if (length == 0 && !ice) return 0;
    out[0] = end_of_file_byte;
    if (length == 0) {
        length = sauce_record_bytes;
        make_record(out + 1, date);
    } else {
        std::memcpy(out + 1, trailer.bytes.data(), length);
    }
    std::uint8_t* const record = out + 1 + length - sauce_record_bytes;
    // The count says how many comment lines come before the record: those
    // kept, whatever a record that had none, or not all of them, said.
    const std::size_t block = length - sauce_record_bytes;
    record[comments_at] = static_cast<std::uint8_t>(block > 0 ? (block - comment_id_bytes) / comment_line_bytes : 0);
    put_le(record + file_size_at, std::min<std::uint64_t>(art_bytes, UINT32_MAX), 4);
    put_le(record + width_at, 80, 2);
    put_le(record + lines_at, static_cast<std::uint64_t>(lines), 2);
    record[flags_at] = static_cast<std::uint8_t>((record[flags_at] & ~ice_flag) | (ice ? ice_flag : 0));
    return 1 + length;
}

Signature trailer_signature(const Trailer& trailer) {
    Signature s{};
    if (!has_record(trailer)) return s;
    const std::uint8_t* const record = record_of(trailer);
    read_name(record + title_at, s.title);
    read_name(record + author_at, s.author);
    read_name(record + group_at, s.group);
    return s;
}

void sign_trailer(Trailer& trailer, const Signature& signature, const RecordDate& date) {
    const Signature was = trailer_signature(trailer);
    const bool title = !same_name(signature.title, was.title), author = !same_name(signature.author, was.author),
               group = !same_name(signature.group, was.group);
    if (!title && !author && !group) return;
    if (!has_record(trailer)) {
        trailer.length = sauce_record_bytes;
        make_record(record_of(trailer), date);
    }
    std::uint8_t* const record = record_of(trailer);
    if (title) write_name(record + title_at, signature.title);
    if (author) write_name(record + author_at, signature.author);
    if (group) write_name(record + group_at, signature.group);
}
