// Finding a typed name on a file system that tells case apart: names are
// typed in whatever case the user remembers them in (the PC's own names
// were all upper case), so ART.ANS reaches a file called art.ans by looking
// past case.
#pragma once

#include <cstddef>

// The name typed in the field as the file system spells it: the field holds
// code page 437 bytes (a typed é is 130), which become UTF-8, each byte as
// the glyph the field showed; and a leading "~/" stands for $HOME, as in a
// shell (when HOME is set). False when it does not fit in `size` bytes.
// Allocates nothing.
bool name_on_disk(const char* typed, char* out, std::size_t size);

// Looks `name` up one path component at a time: a component that exists as
// typed is taken as it stands; otherwise the directory's entries are read
// and the first, in byte order, that equals it ignoring ASCII case is taken.
// On success `found` holds the path as it exists (the same length as
// `name`); false when some component matches nothing or does not fit in
// `size` bytes. Allocates nothing.
bool find_name_any_case(const char* name, char* found, std::size_t size);

// The same for a name to save under: every folder must be found as above,
// but the file itself may be new. A file whose name equals it ignoring case
// is taken (the exact one first, else the first in byte order), but in a
// sticky folder not one that is neither this user's nor the folder owner's;
// when there is none the name stays as typed. False when a folder matches
// nothing.
bool find_save_name(const char* name, char* found, std::size_t size);

// A typed name to write under (a save, a picture): spelt as name_on_disk
// spells it into `spelt`, then found as find_save_name finds it into
// `found`, both of `size` bytes. 0 when `found` holds the path to write;
// ENAMETOOLONG when the spelt name does not fit; ENOENT when a folder of it
// matches nothing.
int find_name_to_write(const char* typed, char* spelt, char* found, std::size_t size);
