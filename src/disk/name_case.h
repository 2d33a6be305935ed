// Finding a typed name on a file system that tells case apart. Names are
// upper-cased as they are typed, so a file called art.ans is only reached by
// looking past case.
#pragma once

#include <cstddef>

// Looks `name` up one path component at a time: a component that exists as
// typed is taken as it stands; otherwise the directory's entries are read
// and the first, in byte order, that equals it ignoring ASCII case is taken.
// On success `found` holds the path as it exists (the same length as
// `name`); false when some component matches nothing or does not fit in
// `size` bytes. Allocates nothing.
bool find_name_any_case(const char* name, char* found, std::size_t size);
