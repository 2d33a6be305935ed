// Loading speed: the load loops writing into the drawing's lines (the screen
// is drawn from them once a load ends, which is not measured here), by the
// fast loop the program uses and by the byte-by-byte loop it stands in for.
// The inputs: the sample art (the test art when the samples are not there),
// all files back to back; 8 MB of real art; 8 MB of each kind that once cost
// far more than real art (jumps across the drawing, save and return, clears,
// an RGB colour on every cell); and a gigabyte of NUL. Where libvterm is
// installed, the same bytes through libvterm's screen at 80x25 beside them.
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

// One load of `count` bytes as load_ansi runs it: a cleared drawing, the
// bytes in reads of 64 KB, the end of the load (the screen is drawn after
// that, once, and is not what is measured here).
Drawing drawing;
constexpr std::size_t read_size = 64 * 1024;

template <void (*loop)(AnsiLoad&, const std::uint8_t*, std::size_t)>
void load(const std::uint8_t* bytes, std::size_t count, std::size_t repeat = 1) {
    AnsiLoad s = begin_load(drawing, false);
    for (std::size_t r = 0; r < repeat; ++r)
        for (std::size_t at = 0; at < count; at += read_size) loop(s, bytes + at, std::min(read_size, count - at));
    end_load(s);
    benchmark::DoNotOptimize(drawing.text_buf.data());
    benchmark::ClobberMemory();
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

// `piece` over and over to 8 MB.
std::vector<std::uint8_t> repeated(const std::vector<std::uint8_t>& piece) {
    std::vector<std::uint8_t> big;
    if (piece.empty()) return big;
    while (big.size() < (8u << 20)) big.insert(big.end(), piece.begin(), piece.end());
    big.resize(8u << 20);
    return big;
}
std::vector<std::uint8_t> repeated(std::string_view piece) { return repeated(std::vector<std::uint8_t>(piece.begin(), piece.end())); }

// The kinds of input a load meets, each 8 MB: real art (the samples and the
// scene's samples, again and again: past the first 249 lines the view stays
// at its lowest); jumps that move the view at every one; a place saved on
// the first line and gone back to from the last; nothing but clears; a
// 24-bit colour for every cell, of the few dozen colours a picture has.
std::vector<std::uint8_t> real_art() {
    std::vector<std::uint8_t> all = bench_art().bytes;
    const std::vector<std::uint8_t> scene = concatenated_files(GLYPHMERE_SCENE_SAMPLES_DIR);
    all.insert(all.end(), scene.begin(), scene.end());
    return repeated(all);
}
std::vector<std::uint8_t> jumps() { return repeated("\x1b[1Hx\x1b[249Hy"); }
std::vector<std::uint8_t> saves_and_returns() { return repeated("\x1b[1;1H\x1b[s\x1b[249;1H\x1b[u"); }
std::vector<std::uint8_t> clears() { return repeated("\x1b[2J"); }
std::vector<std::uint8_t> rgb_every_cell() {
    std::string line;
    for (int c = 0; c < 80; ++c) {
        const int k = c % 48;
        line += "\x1b[38;2;" + std::to_string(40 + 4 * k) + ";" + std::to_string(200 - 3 * k) + ";" +
                std::to_string(k * 5) + "m\xdb";
    }
    return repeated(line + "\r\n");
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

using Input = std::vector<std::uint8_t> (*)();
std::vector<std::uint8_t> the_samples() { return bench_art().bytes; }

template <Input input, void (*loop)(AnsiLoad&, const std::uint8_t*, std::size_t) = feed_bytes>
void load_input(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = input();
    if (!ready(state, bytes)) return;
    for (auto _ : state) load<loop>(bytes.data(), bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    state.counters["top_line"] = drawing.top_line;
}

// A gigabyte of NUL bytes: each a blank cell, the drawing full after 19920
// of them and the rest past its last line. One 64 KB block, read again.
void BM_LoadNulGigabyte(benchmark::State& state) {
    const std::vector<std::uint8_t> block(read_size, 0);
    for (auto _ : state) load<feed_bytes>(block.data(), block.size(), (1u << 30) / read_size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) << 30);
}

void BM_LoadSamples(benchmark::State& state) { load_input<the_samples>(state); }
void BM_LoadSamplesByteByByte(benchmark::State& state) { load_input<the_samples, feed_one_at_a_time>(state); }
void BM_Load8MB(benchmark::State& state) { load_input<real_art>(state); }
void BM_Load8MBByteByByte(benchmark::State& state) { load_input<real_art, feed_one_at_a_time>(state); }
void BM_LoadJumps(benchmark::State& state) { load_input<jumps>(state); }
void BM_LoadSaveAndReturn(benchmark::State& state) { load_input<saves_and_returns>(state); }
void BM_LoadClears(benchmark::State& state) { load_input<clears>(state); }
void BM_LoadRgbEveryCell(benchmark::State& state) { load_input<rgb_every_cell>(state); }

void BM_LoadScrollingFiles(benchmark::State& state) {
    const std::vector<std::vector<std::uint8_t>> files = scrolling_files();
    std::size_t total = 0;
    for (const auto& f : files) total += f.size();
    if (files.empty()) {
        state.SkipWithError("no art that only scrolls down");
        return;
    }
    for (auto _ : state)
        for (const auto& f : files) load<feed_bytes>(f.data(), f.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(total));
    state.counters["files"] = static_cast<double>(files.size());
}

BENCHMARK(BM_LoadScrollingFiles);
BENCHMARK(BM_LoadSamples);
BENCHMARK(BM_LoadSamplesByteByByte);
BENCHMARK(BM_Load8MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load8MBByteByByte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJumps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSaveAndReturn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadClears)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRgbEveryCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNulGigabyte)->Unit(benchmark::kMillisecond);

#ifdef GLYPHMERE_HAVE_VTERM
// libvterm with its screen layer, as a terminal program would use it: every
// byte parsed, carried out and stored in the screen's cells, at 80x25, in
// the same reads of 64 KB.
void vterm_load(const std::uint8_t* bytes, std::size_t count, std::size_t repeat = 1) {
    VTerm* vt = vterm_new(screen_rows, screen_cols);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (std::size_t r = 0; r < repeat; ++r)
        for (std::size_t at = 0; at < count; at += read_size)
            vterm_input_write(vt, reinterpret_cast<const char*>(bytes) + at, std::min(read_size, count - at));
    vterm_free(vt);
}

template <Input input>
void vterm_input(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = input();
    if (!ready(state, bytes)) return;
    for (auto _ : state) vterm_load(bytes.data(), bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

void BM_LibvtermSamples(benchmark::State& state) { vterm_input<the_samples>(state); }
void BM_Libvterm8MB(benchmark::State& state) { vterm_input<real_art>(state); }
void BM_LibvtermJumps(benchmark::State& state) { vterm_input<jumps>(state); }
void BM_LibvtermSaveAndReturn(benchmark::State& state) { vterm_input<saves_and_returns>(state); }
void BM_LibvtermClears(benchmark::State& state) { vterm_input<clears>(state); }
void BM_LibvtermRgbEveryCell(benchmark::State& state) { vterm_input<rgb_every_cell>(state); }
void BM_LibvtermNulGigabyte(benchmark::State& state) {
    const std::vector<std::uint8_t> block(read_size, 0);
    for (auto _ : state) vterm_load(block.data(), block.size(), (1u << 30) / read_size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) << 30);
}
BENCHMARK(BM_LibvtermSamples);
BENCHMARK(BM_Libvterm8MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibvtermJumps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibvtermSaveAndReturn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibvtermClears)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibvtermRgbEveryCell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibvtermNulGigabyte)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
