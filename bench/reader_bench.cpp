// Loading speed: the real sample art (the test art when the samples are not
// there), all files back to back, through the whole
// load loop (view following the cursor, byte interpreter, escape sequences,
// scrolling) into video memory, by the fast loop the program uses and by the
// byte-by-byte loop it stands in for; and, where libvterm is installed, the
// same bytes through libvterm's screen at 80x25 for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef GLYPHMERE_HAVE_VTERM
#include <vterm.h>
#endif

#include "ansi/feed.h"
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

// What the benchmarks load, and which art it is, for their labels.
struct BenchArt {
    std::vector<std::uint8_t> bytes;
    std::string label;
};

const BenchArt& bench_art() {
    static const BenchArt art = [] {
        std::vector<std::uint8_t> samples = concatenated_files(GLYPHMERE_SAMPLES_DIR);
        if (!samples.empty()) return BenchArt{std::move(samples), "the samples"};
        return BenchArt{concatenated_files(GLYPHMERE_ART_DIR), "the test art; no samples in " GLYPHMERE_SAMPLES_DIR};
    }();
    return art;
}

// The console and drawing as load_ansi leaves them once the file is open.
void start_load() {
    console_reset();
    clear_drawing();
    window(1, 3, 80, 25);
    begin_load();
    begin_art(UINT64_MAX);
}

// Files of art that only goes down the page, as nearly all art does: no
// cursor moves up, no positions, no clears. Each is loaded as a file of its
// own, from a cleared drawing.
std::vector<std::vector<std::uint8_t>> scrolling_files() {
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(GLYPHMERE_SAMPLES_DIR, ec))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    if (paths.empty())
        for (const auto& entry : std::filesystem::directory_iterator(GLYPHMERE_ART_DIR, ec))
            if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
        std::ifstream in(p, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        bool down = true;
        for (std::size_t i = 0; i + 1 < bytes.size() && down; ++i) {
            if (bytes[i] != 27 || bytes[i + 1] != '[') continue;
            std::size_t end = i + 2;
            while (end < bytes.size() && !(bytes[end] >= 'A' && bytes[end] <= 127 && bytes[end] != '[')) ++end;
            if (end < bytes.size() && std::string_view("AHfJu").find(static_cast<char>(bytes[end])) != std::string_view::npos)
                down = false;
        }
        if (down && !bytes.empty()) out.push_back(std::move(bytes));
    }
    return out;
}

// The art over and over to 8 MB, as the end-to-end benchmark loads them:
// past the first 249 lines the view stays at its lowest, so this is the
// figure for large files.
std::vector<std::uint8_t> large_file() {
    const std::vector<std::uint8_t>& all = bench_art().bytes;
    std::vector<std::uint8_t> big;
    if (all.empty()) return big;
    while (big.size() < (8u << 20)) big.insert(big.end(), all.begin(), all.end());
    big.resize(8u << 20);
    return big;
}

// Labels the benchmark with what it loads, or skips it when there is nothing.
bool ready(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) {
        state.SkipWithError("no art in " GLYPHMERE_SAMPLES_DIR " or " GLYPHMERE_ART_DIR);
        return false;
    }
    state.SetLabel(bench_art().label);
    return true;
}

template <void (*loop)(const std::uint8_t*, std::size_t), bool large = false>
void load_samples(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = large ? large_file() : bench_art().bytes;
    if (!ready(state, bytes)) return;
    for (auto _ : state) {
        // Clearing the drawing and reading the name come before the loop.
        state.PauseTiming();
        start_load();
        state.ResumeTiming();
        loop(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(video_memory().data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.counters["top_line"] = top_line;
}

void BM_LoadSamples(benchmark::State& state) { load_samples<load_bytes>(state); }
void BM_LoadSamplesByteByByte(benchmark::State& state) { load_samples<load_bytes_one_at_a_time>(state); }
void BM_Load8MB(benchmark::State& state) { load_samples<load_bytes, true>(state); }
void BM_Load8MBByteByByte(benchmark::State& state) { load_samples<load_bytes_one_at_a_time, true>(state); }
template <void (*loop)(const std::uint8_t*, std::size_t)>
void load_scrolling_files(benchmark::State& state) {
    const std::vector<std::vector<std::uint8_t>> files = scrolling_files();
    std::size_t total = 0;
    for (const auto& f : files) total += f.size();
    if (files.empty()) {
        state.SkipWithError("no art that only scrolls down");
        return;
    }
    for (auto _ : state) {
        for (const auto& f : files) {
            state.PauseTiming();
            start_load();
            state.ResumeTiming();
            loop(f.data(), f.size());
            benchmark::DoNotOptimize(video_memory().data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(total));
    state.counters["files"] = static_cast<double>(files.size());
}

void BM_LoadScrollingFiles(benchmark::State& state) { load_scrolling_files<load_bytes>(state); }
void BM_LoadScrollingFilesByteByByte(benchmark::State& state) { load_scrolling_files<load_bytes_one_at_a_time>(state); }
BENCHMARK(BM_LoadScrollingFiles);
BENCHMARK(BM_LoadScrollingFilesByteByByte);
BENCHMARK(BM_LoadSamples);
BENCHMARK(BM_LoadSamplesByteByByte);
BENCHMARK(BM_Load8MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load8MBByteByByte)->Unit(benchmark::kMillisecond);

#ifdef GLYPHMERE_HAVE_VTERM
// libvterm with its screen layer, as a terminal program would use it: every
// byte parsed, carried out and stored in the screen's cells.
void BM_LibvtermSamples(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = bench_art().bytes;
    if (!ready(state, bytes)) return;
    for (auto _ : state) {
        state.PauseTiming();
        VTerm* vt = vterm_new(screen_rows, screen_cols);
        vterm_set_utf8(vt, 0);
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        state.ResumeTiming();
        for (std::size_t at = 0; at < bytes.size(); at += 64 * 1024)
            vterm_input_write(vt, reinterpret_cast<const char*>(bytes.data()) + at,
                              std::min<std::size_t>(64 * 1024, bytes.size() - at));
        state.PauseTiming();
        vterm_free(vt);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LibvtermSamples);
#endif

}  // namespace

BENCHMARK_MAIN();
