// Encoding a whole drawing: 249 lines of 80 cells whose attributes change
// often, in plain SGR and in WWIV mode.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ansi/encoder.h"
#include "mixed_drawing.h"

namespace {

void encode_drawing(benchmark::State& state, std::uint8_t lead_in) {
    // Built before the timed loop, so making the drawing is not measured.
    const std::vector<BufferLine> drawing = mixed_drawing();
    std::array<std::uint8_t, max_line_bytes> out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // One state serves all lines of a pass; a new one for each pass starts every pass from the
        // same attributes.
        SgrState s = fresh_sgr_state();
        // Reset each pass, so file_bytes is the size of one encoded drawing, not the sum over all
        // iterations.
        bytes = 0;
        for (const BufferLine& line : drawing) {
            bytes += encode_line(s, line, lead_in, out.data());
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    // An item is one cell: 249 lines of 80 make 19920 for each pass.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * buffer_lines * screen_cols);
}

void BM_EncodeDrawingSgr(benchmark::State& state) { encode_drawing(state, wwiv_off); }
void BM_EncodeDrawingWwiv(benchmark::State& state) { encode_drawing(state, wwiv_ctrl_p); }

}  // namespace

BENCHMARK(BM_EncodeDrawingSgr);
BENCHMARK(BM_EncodeDrawingWwiv);
BENCHMARK_MAIN();
