#include "files.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string make_temp_dir(std::string_view tag) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/glyphmere-" + std::string(tag) + "-XXXXXX";
    return mkdtemp(templ.data()) ? templ : "";
}

namespace {

std::vector<std::filesystem::path> files_in(const std::filesystem::path& dir, std::string_view ext) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file() && (ext.empty() || e.path().extension() == ext)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::vector<std::filesystem::path> art_files() { return files_in(GLYPHMERE_ART_DIR, ".ans"); }

std::vector<std::filesystem::path> sample_files() { return files_in(GLYPHMERE_SAMPLES_DIR, ""); }

std::string no_samples_reason() {
    return std::string("no real sample art in \"") + GLYPHMERE_SAMPLES_DIR +
           "\" (configure with -DGLYPHMERE_SAMPLES_DIR=DIR to add it); the test art covers this";
}
