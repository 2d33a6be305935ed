// The few words an error box gives for a failed file call: from what the
// name is now first, then from errno, a missing name's folder found past
// case as a load or a save finds it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "disk/failure_reason.h"
#include "files.h"

namespace {

namespace fs = std::filesystem;

// Builds a folder of its own with a subfolder, an ordinary file, a file without write permission
// and a FIFO, then runs a table of calls against it. Each row pairs a path with an errno and a
// direction, load or save, and gives the exact words expected. The errno values are passed in by
// hand, so a full disk or a quota needs no real failure.
TEST(FailureReason, SaysWhatTheNameIsThenWhyTheCallFailed) {
    const std::string dir = make_temp_dir("failure-reason");
    ASSERT_FALSE(dir.empty());
    fs::create_directory(dir + "/art");
    // The unnamed stream is destroyed at the end of the statement, so the file is closed and on
    // disk before the table is run.
    std::ofstream(dir + "/art/plain.ans") << "x";
    std::ofstream(dir + "/locked.ans") << "x";
    // Mode 0444 clears the write bit for owner, group and others alike. The same file serves two
    // rows: as a save it gives the read-only reason, as a load it falls through to the errno.
    ASSERT_EQ(chmod((dir + "/locked.ans").c_str(), 0444), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    struct Case {
        const char* what;
        int error;
        std::string path;
        bool to_write;
        std::string reason;
    };
    const Case cases[] = {
        {"no name", ENOENT, "", false, "no name given"},
        {"a file not there", ENOENT, dir + "/art/none.ans", false, "no such file"},
        {"its folder not there", ENOENT, dir + "/none/x.ans", true, "no such folder"},
        {"its folder there in another case", ENOENT, dir + "/ART/none.ans", false, "no such file"},
        {"a file where a folder is named", ENOTDIR, dir + "/art/plain.ans/x", false, "no such folder"},
        {"a folder, whatever errno says", 0, dir + "/art", false, "it is a folder"},
        {"a FIFO", 0, dir + "/pipe", false, "not a regular file"},
        {"no write bit, for a save", 0, dir + "/locked.ans", true, "the file is read-only"},
        {"no write bit is no reason for a load", EIO, dir + "/locked.ans", false, "input/output error"},
        {"a full disk", ENOSPC, dir + "/art/plain.ans", true, "the disk is full"},
        {"a quota", EDQUOT, dir + "/art/plain.ans", true, "disk quota exceeded"},
        {"a file size limit", EFBIG, dir + "/art/plain.ans", true, "file size limit reached"},
        {"permission", EACCES, dir + "/art/new.ans", true, "permission denied"},
        {"a read-only file system", EROFS, dir + "/art/new.ans", true, "read-only file system"},
        {"a write that wrote nothing", 0, dir + "/art/plain.ans", true, "it could not be written"},
        {"any other errno in the C library's words", EBADF, dir + "/art/plain.ans", false, "bad file descriptor"},
    };
    // The row's label goes into the message, and EXPECT lets the later rows run after a mismatch.
    for (const Case& c : cases) EXPECT_EQ(failure_reason(c.error, c.path.c_str(), c.to_write), c.reason) << c.what;
    std::error_code ec;
    // The error_code form reports trouble in ec instead of throwing, so a failed clean-up doesn't
    // fail the test.
    fs::remove_all(dir, ec);
}

}  // namespace
