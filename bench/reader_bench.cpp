// Loading speed: the real sample art (the test art when the samples are not
// there), all files back to back, through the whole load loop (view
// following the cursor, byte interpreter, escape sequences, scrolling) into
// video memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ansi/reader.h"
#include "editor/drawing.h"
#include "screen/console.h"
#include "screen/frontend.h"

namespace {

std::vector<std::uint8_t> concatenated_files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::uint8_t> bytes;
    for (const auto& p : paths) {
        std::ifstream in(p, std::ios::binary);
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

// The console and drawing as load_ansi leaves them once the name is read.
void start_load() {
    console_reset();
    clear_drawing();
    window(1, 3, 80, 25);
    textattr(14);
    begin_load();
}

void BM_LoadSamples(benchmark::State& state) {
    std::vector<std::uint8_t> bytes = concatenated_files(GLYPHMERE_SAMPLES_DIR);
    state.SetLabel("the samples");
    if (bytes.empty()) {
        bytes = concatenated_files(GLYPHMERE_ART_DIR);
        state.SetLabel("the test art; no samples in " GLYPHMERE_SAMPLES_DIR);
    }
    if (bytes.empty()) {
        state.SkipWithError("no art in " GLYPHMERE_SAMPLES_DIR " or " GLYPHMERE_ART_DIR);
        return;
    }
    for (auto _ : state) {
        // Clearing the drawing and reading the name come before the loop.
        state.PauseTiming();
        start_load();
        state.ResumeTiming();
        load_bytes(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(video_memory().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.counters["top_line"] = top_line;
}
BENCHMARK(BM_LoadSamples);

}  // namespace

BENCHMARK_MAIN();
