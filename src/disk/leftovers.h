// What saves and rescues that were killed part way left behind, found by the
// next save, load or rescue: hidden temporary files to clear, a rescued
// drawing that was whole but had no name yet, and the old content of a file
// that a save in place had copied aside and not yet put back or dropped.
// Only this user's files of processes that are gone are touched.
//
// Everything here makes only the calls a signal handler may make, with
// static memory, since the rescue runs from one after a crash.
#pragma once

#include "disk/file_out.h"

// The old contents kept by one call of keep_dead_backups, and what to tell
// the user of them.
struct KeptBackups {
    int count = 0;  // kept under names of their own; 0: nothing to say
    // One line for row 25 (80 columns at most), naming the first.
    char row[81] = "";
    // For standard error: a line for each, with its whole path.
    char lines[4 * path_bytes] = "";
};

// A save in place copies the old content to .NAME.PID.RANDOM.bak beside the
// file (or in this user's folder in the temporary folder) and drops it once
// the new content is safe; killed in between, it leaves that copy, the one
// whole old content where the file itself was left part new. Finds every
// such copy of this user's whose process is gone, in the folder of the file
// `file_name` ("" or a bare name: the working folder; a name ending in "/"
// is the folder itself) and in this user's folders in the temporary folders,
// and keeps each under a visible name beside it: NAME.bak, else the first
// free of NAME.bak.1 ... .999. A copy whose content is already there (the
// file itself, or a backup kept earlier) is removed instead, so they never
// pile up. Also clears the hidden temporary files killed saves left in
// those folders of this user's. Returns what was kept (valid until the
// next call).
const KeptBackups& keep_dead_backups(const char* file_name);
// The same for a folder already open (dir_fd; its path `dir`, "" for the
// working folder, is for the messages). With a sweep_base, the same listing
// also clears what killed saves and rescues of this user left there: the
// hidden temporary files of sweep_base whose process is gone are removed,
// and a rescued drawing left whole before it took its name becomes the next
// glyphmere.save.N (a partial one is removed). Nothing else is touched:
// other names, other users' files (but a new file for sweep_base that a
// save had given its own owner and group), files of processes still
// running.
const KeptBackups& keep_dead_backups_in(int dir_fd, const char* dir, const char* sweep_base);
