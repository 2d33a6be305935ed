#include "disk/name_case.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cp437_glyphs.h"

namespace {

unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// Equal ignoring ASCII case; other bytes (UTF-8 included) must match exactly,
// so no locale can make two different names equal.
bool same_ignoring_case(const char* a, const char* b, std::size_t len) {
    for (std::size_t i = 0; i < len; ++i)
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// In a shared sticky folder (such as /tmp) anyone may leave a name, and the
// kernel refuses to follow or write into another user's there
// (fs.protected_symlinks, fs.protected_regular): a file to save under is
// never taken past case from a name that is neither this user's nor the
// folder owner's.
bool planted(DIR* d, const char* name) {
    struct stat dir, st;
    return fstat(dirfd(d), &dir) == 0 && (dir.st_mode & S_ISVTX) &&
           fstatat(dirfd(d), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid != geteuid() &&
           st.st_uid != dir.st_uid;
}

// The component path[start, start + len) does not exist as written: it is
// replaced by the first entry of its directory (path[0, start)) in byte
// order that matches it ignoring case (for a file to save under, not one
// planted by another user). False when none does.
bool match_component(char* path, std::size_t start, std::size_t len, bool to_save) {
    char dir[2] = ".";
    const char* dir_name = dir;
    char saved = 0;
    if (start > 0) {
        // The directory is everything before the component, its slash kept
        // so that "/" stays the root.
        saved = path[start];
        path[start] = 0;
        dir_name = path;
    }
    DIR* d = opendir(dir_name);
    if (start > 0) path[start] = saved;
    if (!d) return false;

    char best[256];
    bool found = false;
    while (const dirent* e = readdir(d)) {
        if (std::strlen(e->d_name) != len || !same_ignoring_case(e->d_name, path + start, len)) continue;
        if (to_save && planted(d, e->d_name)) continue;
        if (!found || std::memcmp(e->d_name, best, len) < 0) {
            std::memcpy(best, e->d_name, len);
            found = true;
        }
    }
    closedir(d);
    if (found) std::memcpy(path + start, best, len);
    return found;
}

// Resolves name into found; the last component may be missing when
// `last_may_be_new`.
bool find_any_case(const char* name, char* found, std::size_t size, bool last_may_be_new) {
    const std::size_t total = std::strlen(name);
    if (total == 0 || total >= size) return false;
    std::memcpy(found, name, total + 1);

    std::size_t start = 0;
    while (start < total) {
        if (found[start] == '/') {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < total && found[end] != '/') ++end;
        const std::size_t len = end - start;
        // The path so far, up to the end of this component, as it stands.
        const char after = found[end];
        found[end] = 0;
        struct stat st;
        const bool exists = lstat(found, &st) == 0;
        found[end] = after;
        const bool dots = (len == 1 && found[start] == '.') || (len == 2 && found[start] == '.' && found[start + 1] == '.');
        const bool last = end == total;
        if (!exists && (dots || len > 255 || !match_component(found, start, len, last && last_may_be_new)) &&
            !(last && last_may_be_new))
            return false;
        start = end;
    }
    return true;
}

}  // namespace

bool name_on_disk(const char* typed, char* out, std::size_t size) {
    std::size_t used = 0;
    const char* home = std::getenv("HOME");
    if (typed[0] == '~' && typed[1] == '/' && home && *home) {
        used = std::strlen(home);
        if (used >= size) return false;
        std::memcpy(out, home, used);
        ++typed;  // the slash stays
    }
    for (const auto* at = reinterpret_cast<const unsigned char*>(typed); *at; ++at) {
        char bytes[4];
        const std::size_t n = cp437::utf8(cp437::glyph(*at), bytes);
        if (used + n >= size) return false;
        std::memcpy(out + used, bytes, n);
        used += n;
    }
    out[used] = 0;
    return true;
}

bool find_name_any_case(const char* name, char* found, std::size_t size) {
    return find_any_case(name, found, size, false);
}

bool find_save_name(const char* name, char* found, std::size_t size) {
    return find_any_case(name, found, size, true);
}

int find_name_to_write(const char* typed, char* spelt, char* found, std::size_t size) {
    if (!name_on_disk(typed, spelt, size)) return ENAMETOOLONG;
    if (!find_save_name(spelt, found, size)) return ENOENT;
    return 0;
}
