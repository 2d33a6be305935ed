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
// The ANSI art samples, sorted by name.
std::vector<std::filesystem::path> sample_files();
