/*
 * Reads whole files, makes temporary directories and lists the art files that tests run on. The
 * art directories are fixed at build time by macros, and the listing functions share one helper
 * that filters by extension and sorts. Failures come back as empty values instead of exceptions,
 * so a test can check for emptiness and skip with one of the reason texts.
 */
#include "files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

// Plain reads: a file that fails part way (/proc/PID/stat of a process that
// has just ended gives ESRCH) is an empty answer, where a stream would throw.
std::string read_file(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        // A signal that interrupts the read is no failure, so the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        // An error part way drops what was already read, so a caller never gets a truncated file.
        if (n < 0) out.clear();
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return out;
}

std::string make_temp_dir(std::string_view tag) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/glyphmere-" + std::string(tag) + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's in templ itself, which is why the string must be
    // modifiable.
    return mkdtemp(templ.data()) ? templ : "";
}

namespace {

std::vector<std::filesystem::path> files_in(const std::filesystem::path& dir, std::string_view ext) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // With the error code given, a directory that cannot be opened yields an empty range instead
    // of throwing.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && (ext.empty() || e.path().extension() == ext)) out.push_back(e.path());
    // Directory order is unspecified; sorting keeps test runs repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::vector<std::filesystem::path> art_files() { return files_in(GLYPHMERE_ART_DIR, ".ans"); }

std::vector<std::filesystem::path> sample_files() { return files_in(GLYPHMERE_SAMPLES_DIR, ""); }

namespace {

std::string missing_dir_reason(const char* what, const char* dir, const char* variable) {
    return std::string("no ") + what + " in \"" + dir + "\" (configure with -D" + variable +
           "=DIR to add it); the test art covers this";
}

}  // namespace

std::string no_samples_reason() {
    return missing_dir_reason("real sample art", GLYPHMERE_SAMPLES_DIR, "GLYPHMERE_SAMPLES_DIR");
}

std::vector<std::filesystem::path> scene_sample_files() { return files_in(GLYPHMERE_SCENE_SAMPLES_DIR, ".ans"); }

std::filesystem::path scene_sample(std::string_view name) {
    const std::filesystem::path p = std::filesystem::path(GLYPHMERE_SCENE_SAMPLES_DIR) / name;
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec) ? p : std::filesystem::path();
}

std::string no_scene_samples_reason() {
    return missing_dir_reason("real scene art", GLYPHMERE_SCENE_SAMPLES_DIR, "GLYPHMERE_SCENE_SAMPLES_DIR");
}
