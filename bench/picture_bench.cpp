// A full 249-line drawing as a PNG: drawn by libansilove in memory from the
// drawing's lines and from the bytes a save writes of them, blinking and in
// iCE colours, and written as a save writes a file (a hidden file beside the
// target, flushed to disk, renamed over it).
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

// 249 lines of 80 cells whose attributes change often (the blink bit among
// them), a quarter of the cells blanks.
std::vector<BufferLine> full_drawing() {
    std::vector<BufferLine> drawing(lines);
    std::uint32_t lcg = 12345;
    for (BufferLine& line : drawing) {
        Attr a = 0x07;
        for (Cell& c : line) {
            lcg = lcg * 1103515245u + 12345u;
            const auto r = lcg >> 16;
            if ((r >> 8) % 3 == 0) a = static_cast<Attr>(r >> 4);
            c = Cell{(r & 3) == 0 ? std::uint8_t{' '} : static_cast<std::uint8_t>(0xB0 + (r >> 2) % 0x30), a};
        }
    }
    return drawing;
}

// The bytes a save writes of it.
std::vector<std::uint8_t> saved(const std::vector<BufferLine>& drawing) {
    std::vector<std::uint8_t> out;
    SgrState s = fresh_sgr_state();
    for (const BufferLine& line : drawing) {
        std::uint8_t bytes[max_line_bytes];
        out.insert(out.end(), bytes, bytes + encode_line(s, line, wwiv_off, bytes));
    }
    return out;
}

void draw_lines(benchmark::State& state, bool ice) {
    const std::vector<BufferLine> drawing = full_drawing();
    std::vector<std::uint8_t> png;
    for (auto _ : state) {
        if (draw_picture(drawing.data(), lines, ice, png) != 0) state.SkipWithError("libansilove drew no picture");
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(png.size());
}

void draw_bytes(benchmark::State& state, bool ice) {
    const std::vector<std::uint8_t> art = saved(full_drawing());
    std::vector<std::uint8_t> png;
    for (auto _ : state) {
        if (draw_picture(art.data(), art.size(), ice, png) != 0) state.SkipWithError("libansilove drew no picture");
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["art_bytes"] = static_cast<double>(art.size());
    state.counters["png_bytes"] = static_cast<double>(png.size());
}

void BM_DrawFullDrawingLines(benchmark::State& state) { draw_lines(state, false); }
void BM_DrawFullDrawingLinesIceColours(benchmark::State& state) { draw_lines(state, true); }
void BM_DrawFullDrawingBytes(benchmark::State& state) { draw_bytes(state, false); }
void BM_DrawFullDrawingBytesIceColours(benchmark::State& state) { draw_bytes(state, true); }

void BM_WriteFullDrawing(benchmark::State& state) {
    const std::vector<BufferLine> drawing = full_drawing();
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/glyphmere-picture-bench-XXXXXX";
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no folder to write in");
        return;
    }
    const std::string target = dir + "/SCREEN.png";
    for (auto _ : state) {
        const Picture p = write_picture(drawing.data(), lines, false, target.c_str());
        if (p.error != 0) state.SkipWithError("the picture was not written");
    }
    unlink(target.c_str());
    rmdir(dir.c_str());
}

}  // namespace

BENCHMARK(BM_DrawFullDrawingLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFullDrawingLinesIceColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFullDrawingBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFullDrawingBytesIceColours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFullDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
