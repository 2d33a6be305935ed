// Why a file could not be opened, created, read or written, in the few words
// an error box has room for ("no such folder", "permission denied"): from
// the errno the failed call left and from what the name is now.
#pragma once

// `path` is the name as the file system spells it (disk/name_case.h);
// `to_write` for a save, where a file without a write bit is refused too.
// An empty path is a name never given.
const char* failure_reason(int error, const char* path, bool to_write);
