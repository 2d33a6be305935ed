// SAUCE trailers: the comment block and the 128-byte record that scene art
// keeps after its end-of-file byte (Ctrl-Z). A load keeps the trailer as
// the drawing's and draws only the art before it; a save writes it back
// after the art.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "editor/drawing.h"

constexpr std::uint8_t end_of_file_byte = 26;
// What may follow a Ctrl-Z that ends the art: more Ctrl-Z, line ends, blanks.
constexpr bool is_padding(std::uint8_t b) { return b == end_of_file_byte || b == '\r' || b == '\n' || b == ' '; }
constexpr std::size_t sauce_record_bytes = 128;

// Finds where the art of the open file `fd` ends: before a SAUCE trailer at
// the file's end, and before end-of-file padding, a Ctrl-Z followed by
// nothing but Ctrl-Z, CR, LF and blanks up to the trailer or the end. The
// trailer is put in `trailer` (length 0 when there is no record). Returns
// the number of bytes of art; when the file's size cannot be told, all of
// it is art.
std::uint64_t take_trailer(int fd, Trailer& trailer);

// Whether the trailer's record says iCE colours (TFlags bit 0: the blink
// bit means a bright background).
bool trailer_says_ice(const Trailer& trailer);

// A record's date, CCYYMMDD.
struct RecordDate {
    std::array<char, 8> digits;
};
// The date at `now` (seconds since the epoch) in a zone `utc_offset`
// seconds east of UTC: arithmetic alone, so that a signal handler may ask.
RecordDate record_date(std::int64_t now, long utc_offset);
// The local zone's offset from UTC at this moment.
long local_utc_offset();
// Today in local time.
RecordDate today();

// The bytes that follow a saved drawing's art: a Ctrl-Z and the drawing's
// trailer as loaded, or, for a drawing without one in iCE colours, a record
// made new (a character file, ANSi, in the IBM VGA font, dated `date`).
// The record tells the art's size in bytes, a width of 80, the number of
// lines written and whether the drawing is in iCE colours; its other fields
// stay as they were. Writes into `out`, which holds 1 + max_trailer_bytes;
// returns the count, 0 when the drawing needs no record.
std::size_t saved_trailer(const Trailer& trailer, bool ice, const RecordDate& date, std::uint64_t art_bytes, int lines,
                          std::uint8_t* out);

// The names a record is signed with, as code page 437 bytes, each ended by
// a 0: the blanks (or zeros) that pad a field to its size are not part of it.
constexpr int title_bytes = 35, author_bytes = 20, group_bytes = 20;
struct Signature {
    std::array<char, title_bytes + 1> title;
    std::array<char, author_bytes + 1> author;
    std::array<char, group_bytes + 1> group;
};
// What the trailer's record is signed with; all empty without a record.
Signature trailer_signature(const Trailer& trailer);
// Signs the trailer's record: each name that differs from the one it holds
// is written, padded with blanks; a name left as it was keeps its bytes.
// A trailer without a record gets one made new, dated `date`, unless all
// three names are empty.
void sign_trailer(Trailer& trailer, const Signature& signature, const RecordDate& date);
