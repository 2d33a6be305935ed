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
