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
#include "mixed_drawing.h"

namespace {

// The drawing as ANSI bytes, each line encoded whole as a save encodes it
// (without the save's trimming of the last lines).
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
    const std::vector<BufferLine> drawing = mixed_drawing();
    std::vector<std::uint8_t> png;
    for (auto _ : state) {
        if (draw_picture(drawing.data(), buffer_lines, ice, png) != 0) state.SkipWithError("libansilove drew no picture");
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_bytes"] = static_cast<double>(png.size());
}

void draw_bytes(benchmark::State& state, bool ice) {
    const std::vector<std::uint8_t> art = saved(mixed_drawing());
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
    const std::vector<BufferLine> drawing = mixed_drawing();
    const char* tmp = getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/glyphmere-picture-bench-XXXXXX";
    if (!mkdtemp(dir.data())) {
        state.SkipWithError("no folder to write in");
        return;
    }
    const std::string target = dir + "/SCREEN.png";
    for (auto _ : state) {
        const Picture p = write_picture(drawing.data(), buffer_lines, false, target.c_str());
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
