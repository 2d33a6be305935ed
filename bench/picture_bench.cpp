// A full 249-line drawing as a PNG: drawn by libansilove in memory, and
// written as a save writes a file (a hidden file beside the target, flushed
// to disk, renamed over it), blinking and in iCE colours.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ansi/encoder.h"
#include "ansi/picture.h"

namespace {

constexpr int lines = 249;

// The bytes a save writes of 249 lines of 80 cells whose attributes change
// often (the blink bit among them), a quarter of the cells blanks.
std::vector<std::uint8_t> saved_drawing() {
    std::vector<std::uint8_t> out;
    SgrState s = fresh_sgr_state();
    std::uint32_t lcg = 12345;
    for (int n = 0; n < lines; ++n) {
        BufferLine line;
        Attr a = 0x07;
        for (Cell& c : line) {
            lcg = lcg * 1103515245u + 12345u;
            const auto r = lcg >> 16;
            if ((r >> 8) % 3 == 0) a = static_cast<Attr>(r >> 4);
            c = Cell{(r & 3) == 0 ? std::uint8_t{' '} : static_cast<std::uint8_t>(0xB0 + (r >> 2) % 0x30), a};
        }
        std::uint8_t bytes[max_line_bytes];
        out.insert(out.end(), bytes, bytes + encode_line(s, line, wwiv_off, bytes));
    }
    return out;
}

void draw(benchmark::State& state, bool ice) {
    const std::vector<std::uint8_t> art = saved_drawing();
    std::vector<std::uint8_t> png;
    for (auto _ : state) {
        if (draw_picture(art.data(), art.size(), ice, png) != 0) state.SkipWithError("libansilove drew no picture");
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["art_bytes"] = static_cast<double>(art.size());
    state.counters["png_bytes"] = static_cast<double>(png.size());
}

void BM_DrawFullDrawing(benchmark::State& state) { draw(state, false); }
void BM_DrawFullDrawingIceColours(benchmark::State& state) { draw(state, true); }

void BM_WriteFullDrawing(benchmark::State& state) {
    const std::vector<std::uint8_t> art = saved_drawing();
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/glyphmere-picture-bench-XXXXXX";
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no folder to write in");
        return;
    }
    const std::string target = dir + "/SCREEN.png";
    for (auto _ : state) {
        const Picture p = write_picture(art.data(), art.size(), false, target.c_str());
        if (p.error != 0) state.SkipWithError("the picture was not written");
    }
    unlink(target.c_str());
    rmdir(dir.c_str());
}

}  // namespace

BENCHMARK(BM_DrawFullDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFullDrawingIceColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFullDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
