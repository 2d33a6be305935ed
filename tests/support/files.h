// Small file helpers the tests share.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// A new empty directory under $TMPDIR (or /tmp); empty on failure.
std::string make_temp_dir(std::string_view tag);

// The project's own test art (tests/art/*.ans), sorted by name.
std::vector<std::filesystem::path> art_files();
// The real sample art of GLYPHMERE_SAMPLES_DIR, sorted by name; empty when
// the directory is not there.
std::vector<std::filesystem::path> sample_files();
// Why sample_files() is empty, for a test that skips without them.
std::string no_samples_reason();
// The real art of GLYPHMERE_SCENE_SAMPLES_DIR that shows the scene's ANSI
// rules (*.ans, sorted by name); empty when the directory is not there.
std::vector<std::filesystem::path> scene_sample_files();
// The one file of that name there; empty when it is not there.
std::filesystem::path scene_sample(std::string_view name);
std::string no_scene_samples_reason();
