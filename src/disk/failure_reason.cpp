#include "disk/failure_reason.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "disk/file_out.h"
#include "disk/name_case.h"
#include "disk/text_out.h"

namespace {

// A missing name's folder, found past case as a load or a save finds it,
// tells a mistyped folder from a file not there.
bool folder_missing(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (!slash || slash == path) return false;
    char folder[path_bytes], found[path_bytes];
    const std::size_t n = static_cast<std::size_t>(slash - path);
    if (n >= sizeof folder) return true;
    std::memcpy(folder, path, n);
    folder[n] = 0;
    struct stat st;
    return !find_name_any_case(folder, found, sizeof found) || stat(found, &st) != 0 || !S_ISDIR(st.st_mode);
}

}  // namespace

const char* failure_reason(int error, const char* path, bool to_write) {
    if (!*path) return "no name given";
    // What the name is says more than an errno would: a folder or a FIFO
    // is refused before any call fails.
    struct stat st;
    if (stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "it is a folder";
        if (!S_ISREG(st.st_mode)) return "not a regular file";
        if (to_write && (st.st_mode & 0222) == 0) return "the file is read-only";
    }
    switch (error) {
    case ENOENT: return folder_missing(path) ? "no such folder" : "no such file";
    case ENOTDIR: return "no such folder";  // a file stands where a folder is named
    case EISDIR: return "it is a folder";
    case EACCES:
    case EPERM: return "permission denied";
    case EROFS: return "read-only file system";
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "disk quota exceeded";
    case EFBIG: return "file size limit reached";
    case ENAMETOOLONG: return "the name is too long";
    case ELOOP: return "too many symbolic links";
    case EIO: return "input/output error";
    case ETXTBSY: return "the file is busy";
    case 0: return to_write ? "it could not be written" : "it could not be read";
    default: break;
    }
    // The C library's words, begun in lower case like the others.
    static char text[64];
    std::strncpy(text, error_text(error), sizeof text - 1);
    if (text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}
