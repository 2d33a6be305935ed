// What undo costs: the bytes of history kept per typed character (a run of
// typing, and a character on its own), per Alt-I and per Alt-C on a full
// drawing, the time to keep a step and to take it back, and how much 1000
// Alt-I through the editor add to a process's peak memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/history.h"
#include "keys.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "term/scripted.h"

namespace {

Drawing drawing;

// Every line different and no line of one cell repeated: the largest
// images a drawing step keeps.
void fill_drawing(Drawing& d) {
    for (int n = 0; n < buffer_lines; ++n)
        for (int c = 0; c < screen_cols; ++c)
            line_to_change(d, n)[c] = Cell{static_cast<std::uint8_t>(0xB0 + (n + c) % 48), static_cast<Attr>((n * 7 + c) % 128)};
}

void BM_TypedRunOf80Characters(benchmark::State& state) {
    console_reset();
    fill_drawing(drawing);
    for (auto _ : state) {
        forget_history();
        begin_step(drawing);
        for (int c = 1; c <= screen_cols; ++c) change_cell(drawing, 5, c, Cell{'x', 0x0F});
        end_step(drawing);
    }
    state.counters["history_bytes_per_char"] = static_cast<double>(history_bytes()) / screen_cols;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * screen_cols);
}

void BM_TypedCharacterAsAStepOfItsOwn(benchmark::State& state) {
    console_reset();
    fill_drawing(drawing);
    forget_history();
    for (auto _ : state) change_cell(drawing, 5, 9, Cell{'x', 0x0F});
    state.counters["history_bytes_per_char"] = static_cast<double>(history_bytes()) / steps_to_undo();
}

void BM_AltIOnAFullDrawing(benchmark::State& state) {
    console_reset();
    fill_drawing(drawing);
    forget_history();
    for (auto _ : state) insert_line_step(drawing, 10, 0x0F);
    state.counters["history_bytes_per_step"] = static_cast<double>(history_bytes()) / steps_to_undo();
}

void BM_AltIUndoneAndRedone(benchmark::State& state) {
    console_reset();
    fill_drawing(drawing);
    forget_history();
    insert_line_step(drawing, 10, 0x0F);
    for (auto _ : state) {
        undo_step(drawing);
        redo_step(drawing);
    }
}

void BM_AltCOnAFullDrawing(benchmark::State& state) {
    console_reset();
    forget_history();
    for (auto _ : state) {
        state.PauseTiming();
        fill_drawing(drawing);
        state.ResumeTiming();
        begin_drawing_step(drawing);
        clear_drawing(drawing);
        end_step(drawing);
    }
    state.counters["history_bytes_per_step"] = static_cast<double>(history_bytes()) / steps_to_undo();
}

// A child process runs the editor on a full drawing through the scripted
// front end, 1000 Alt-I then Esc, and says its peak memory before and after.
void peak_memory_after_1000_alt_i() {
    int out[2];
    if (pipe(out) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
        console_reset();
        fill_drawing(drawing);
        redraw_view(drawing);
        std::vector<KeyCode> keys(1000, key::alt('i'));
        keys.push_back(key::esc);
        ScriptedFrontend fe(keys);
        set_frontend(&fe);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        edit_screen(drawing);
        getrusage(RUSAGE_SELF, &after);
        const long figures[4] = {before.ru_maxrss, after.ru_maxrss, static_cast<long>(history_bytes()), steps_to_undo()};
        if (write(out[1], figures, sizeof figures) != sizeof figures) _exit(1);
        _exit(0);
    }
    close(out[1]);
    long figures[4] = {};
    const bool read_all = read(out[0], figures, sizeof figures) == sizeof figures;
    close(out[0]);
    waitpid(pid, nullptr, 0);
    if (!read_all) {
        std::printf("history: the run of 1000 Alt-I did not report\n");
        return;
    }
    std::printf("history: 1000 Alt-I on a full drawing through the editor: %ld steps kept in %ld bytes; "
                "peak memory %ld KB before, %ld KB after (%+ld KB)\n\n",
                figures[3], figures[2], figures[0], figures[1], figures[1] - figures[0]);
}

}  // namespace

BENCHMARK(BM_TypedRunOf80Characters);
BENCHMARK(BM_TypedCharacterAsAStepOfItsOwn);
BENCHMARK(BM_AltIOnAFullDrawing);
BENCHMARK(BM_AltIUndoneAndRedone);
BENCHMARK(BM_AltCOnAFullDrawing);

int main(int argc, char** argv) {
    // First, while the process is still small.
    peak_memory_after_1000_alt_i();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
