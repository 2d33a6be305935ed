#include "editor/history.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

enum class Kind : std::uint8_t { cells = 1, line_in, line_out, drawing };

// Where the cursor and the view stand.
struct Place {
    std::int16_t x, y, top;
};

Place place_of(const Drawing& d) {
    return Place{static_cast<std::int16_t>(d.cur_x), static_cast<std::int16_t>(d.cur_y),
                 static_cast<std::int16_t>(d.top_line)};
}

void go_to(Drawing& d, Place p) {
    d.cur_x = p.x;
    d.cur_y = p.y;
    d.top_line = p.top;
}

// Each step is one record in the arena: this header, what the step
// changed, and the record's size once more at its end, so that the records
// can be walked either way from any boundary between them.
struct Header {
    std::uint32_t size;  // the whole record; first, so that a walk forward reads it alone
    Kind kind;
    Attr blank;         // line_in: the colour of the line pushed in
    std::int16_t line;  // line_in, line_out: the line
    Place before, after;
    std::uint64_t contents_before, contents_after;
};
using Size = std::uint32_t;

// What a cells step keeps of each cell it wrote, in the order written.
struct CellChange {
    std::uint8_t line, col;  // 0..248, 0..79
    Cell was, now;
};
static_assert(sizeof(CellChange) == 6);

// A line step keeps the one line the drawing loses: the line pushed out
// at the end (line_in) or the line taken out (line_out).
//
// A drawing step keeps two images of the drawing: the one before (the
// length of that image first, so that the second can be found), then the
// one after, in which a line that did not change is only named. An image
// is the iCE flag, the name (its length, then its bytes), the trailer (its
// length in two bytes, then its bytes), then for each line a tag and what
// the tag says follows.
constexpr std::uint8_t same_line = 0;   // nothing: as in the image before
constexpr std::uint8_t one_cell = 1;    // one Cell, which every cell of the line holds
constexpr std::uint8_t every_cell = 2;  // the 80 cells
constexpr std::size_t max_extras_bytes = 1 + 1 + file_name_chars + 2 + max_trailer_bytes;
constexpr std::size_t max_image_bytes = max_extras_bytes + buffer_lines * (1 + sizeof(BufferLine));
static_assert(max_trailer_bytes <= UINT16_MAX);

alignas(8) std::array<std::uint8_t, history_capacity> arena;
// When the arena is full, the oldest steps go, this many bytes more than
// the new one needs at once: the steps left move down to the arena's start,
// and a full history must not move them at every key.
constexpr std::size_t slack = history_capacity / 16;

std::size_t done = 0;  // the records in [0, done) can be taken back, the last first
std::size_t last = 0;  // those in [done, last) can be done again, the first first
int undoable = 0, redoable = 0;

// The step being made.
struct Open {
    bool open = false;
    bool recorded = false;  // its record is in the arena, from at to end so far
    bool lost = false;      // it outgrew the arena: its changes are made, but not kept
    std::size_t at = 0, end = 0;
    Header head{};
};
Open step;

std::uint64_t last_contents = 0;  // the last contents number given out

template <typename T>
T read_at(std::size_t at) {
    T v;
    std::memcpy(&v, &arena[at], sizeof v);
    return v;
}

template <typename T>
void write_at(std::size_t at, const T& v) {
    std::memcpy(&arena[at], &v, sizeof v);
}

std::size_t write_end() { return step.recorded ? step.end : done; }

// Room for n more bytes after the record being written; the oldest steps
// go to make it. False when the step being made could not fit even alone.
bool make_room(std::size_t n) {
    const std::size_t end = write_end();
    if (end + n <= history_capacity) return true;
    const std::size_t keep = step.recorded ? step.at : done;
    if (end - keep + n > history_capacity) return false;
    const std::size_t wanted = end + n + slack - history_capacity;
    std::size_t cut = 0;
    while (cut < keep && cut < wanted) {
        cut += read_at<Size>(cut);
        --undoable;
    }
    std::memmove(arena.data(), arena.data() + cut, end - cut);
    done -= cut;
    last -= cut;
    if (step.recorded) {
        step.at -= cut;
        step.end -= cut;
    }
    return true;
}

// A step larger than the whole arena: nothing before it can be taken back
// any more, nor can it.
void lose_step() {
    done = last = 0;
    undoable = redoable = 0;
    step.recorded = false;
    step.lost = true;
}

// The open step's record begins, with room for `first` bytes: what could
// have been done again goes.
bool start_record(std::size_t first) {
    if (step.lost) return false;
    last = done;
    redoable = 0;
    if (!make_room(sizeof(Header) + first + sizeof(Size))) {
        lose_step();
        return false;
    }
    step.recorded = true;
    step.at = done;
    step.end = done + sizeof(Header);
    return true;
}

void append(const void* bytes, std::size_t n) {
    if (!make_room(n + sizeof(Size))) {
        lose_step();
        return;
    }
    std::memcpy(&arena[step.end], bytes, n);
    step.end += n;
}

// The open step has changed what the drawing holds: the drawing's new
// contents number, one for the whole step.
void contents_changed(Drawing& d) {
    if (step.head.contents_after == step.head.contents_before) step.head.contents_after = ++last_contents;
    d.contents = step.head.contents_after;
}

bool same_cells(const Cell* a, const Cell* b) { return std::equal(a, a + screen_cols, b); }

std::uint8_t* put_line(const Cell* line, std::uint8_t* out) {
    if (std::all_of(line, line + screen_cols, [&](Cell c) { return c == line[0]; })) {
        *out++ = one_cell;
        std::memcpy(out, line, sizeof(Cell));
        return out + sizeof(Cell);
    }
    *out++ = every_cell;
    std::memcpy(out, line, sizeof(BufferLine));
    return out + sizeof(BufferLine);
}

// One line of an image into `line`, which a line named as unchanged leaves
// as it is; returns what follows it.
const std::uint8_t* get_line(const std::uint8_t* in, Cell* line) {
    const std::uint8_t tag = *in++;
    if (tag == one_cell) {
        Cell c;
        std::memcpy(&c, in, sizeof c);
        std::fill(line, line + screen_cols, c);
        return in + sizeof c;
    }
    if (tag == every_cell) {
        std::memcpy(line, in, sizeof(BufferLine));
        return in + sizeof(BufferLine);
    }
    return in;
}

std::uint8_t* put_extras(const Drawing& d, std::uint8_t* out) {
    *out++ = d.ice ? 1 : 0;
    const std::size_t name_length = strnlen(d.name.data(), file_name_chars);
    *out++ = static_cast<std::uint8_t>(name_length);
    out = std::copy_n(d.name.data(), name_length, out);
    const auto trailer_length = static_cast<std::uint16_t>(d.trailer.length);
    std::memcpy(out, &trailer_length, sizeof trailer_length);
    out += sizeof trailer_length;
    return std::copy_n(d.trailer.bytes.data(), trailer_length, out);
}

const std::uint8_t* get_extras(Drawing& d, const std::uint8_t* in) {
    set_ice(d, *in++ != 0);  // the video card's blink mode with it
    const std::uint8_t name_length = *in++;
    d.name.fill(0);
    std::copy_n(in, name_length, d.name.data());
    in += name_length;
    std::uint16_t trailer_length;
    std::memcpy(&trailer_length, in, sizeof trailer_length);
    in += sizeof trailer_length;
    d.trailer.length = trailer_length;
    std::copy_n(in, trailer_length, d.trailer.bytes.data());
    return in + trailer_length;
}

const std::uint8_t* skip_extras(const std::uint8_t* in) {
    in += 1;        // the iCE flag
    in += 1 + *in;  // the name
    std::uint16_t trailer_length;
    std::memcpy(&trailer_length, in, sizeof trailer_length);
    return in + sizeof trailer_length + trailer_length;
}

// The drawing's image at `out`; returns its length. Against `before`, the
// image it had, the lines that did not change are only named, and
// `changed` says whether anything did.
std::size_t put_image(const Drawing& d, std::uint8_t* out, const std::uint8_t* before, bool& changed) {
    std::uint8_t* const start = out;
    out = put_extras(d, out);
    changed = false;
    const std::uint8_t* was = nullptr;
    if (before) {
        was = skip_extras(before);
        changed = !std::equal(start, out, before, was);
    }
    for (int n = 0; n < buffer_lines; ++n) {
        const Cell* line = live_line(d, n);
        if (before) {
            BufferLine old;
            was = get_line(was, old.data());
            if (same_cells(line, old.data())) {
                *out++ = same_line;
                continue;
            }
            changed = true;
        }
        out = put_line(line, out);
    }
    return static_cast<std::size_t>(out - start);
}

// An image into the drawing: a line named as unchanged keeps what it holds.
void get_image(Drawing& d, const std::uint8_t* in) {
    in = get_extras(d, in);
    for (int n = 0; n < buffer_lines; ++n) in = get_line(in, line_to_change(d, n).data());
}

// The image after a drawing step, once the drawing is replaced.
void finish_drawing_record(Drawing& d) {
    if (!make_room(max_image_bytes + sizeof(Size))) {
        lose_step();
        return;
    }
    const std::uint8_t* before = &arena[step.at + sizeof(Header) + sizeof(Size)];
    bool changed = false;
    step.end += put_image(d, &arena[step.end], before, changed);
    if (changed) contents_changed(d);
}

bool lines_all(const Drawing& d, int from, Cell c) {
    for (int n = from; n < buffer_lines; ++n) {
        const Cell* line = live_line(d, n);
        if (!std::all_of(line, line + screen_cols, [c](Cell x) { return x == c; })) return false;
    }
    return true;
}

void line_step(Drawing& d, Kind kind, int line, Attr blank) {
    begin_step(d);
    step.head.kind = kind;
    step.head.line = static_cast<std::int16_t>(line);
    step.head.blank = blank;
    // The drawing is left as it was only where every line the step moves
    // is the blank line that comes in.
    if (!lines_all(d, line, kind == Kind::line_in ? Cell{' ', blank} : blank_cell)) contents_changed(d);
    const BufferLine lost = line_copy(d, kind == Kind::line_in ? buffer_lines - 1 : line);
    if (start_record(sizeof lost)) append(lost.data(), sizeof lost);
    if (kind == Kind::line_in)
        push_line_in(d, line, blank);
    else
        take_line_out(d, line);
    end_step(d);
}

std::size_t payload(std::size_t at) { return at + sizeof(Header); }

void take_back(Drawing& d, const Header& h, std::size_t at) {
    switch (h.kind) {
    case Kind::cells:
        for (std::size_t p = at + h.size - sizeof(Size); p > payload(at);) {
            p -= sizeof(CellChange);
            const auto c = read_at<CellChange>(p);
            line_to_change(d, c.line)[c.col] = c.was;
        }
        break;
    case Kind::line_in:
        take_line_out(d, h.line);
        std::memcpy(line_to_change(d, buffer_lines - 1).data(), &arena[payload(at)], sizeof(BufferLine));
        break;
    case Kind::line_out:
        push_line_in(d, h.line, h.blank);
        std::memcpy(line_to_change(d, h.line).data(), &arena[payload(at)], sizeof(BufferLine));
        break;
    case Kind::drawing:
        get_image(d, &arena[payload(at) + sizeof(Size)]);
        break;
    }
}

void do_again(Drawing& d, const Header& h, std::size_t at) {
    switch (h.kind) {
    case Kind::cells:
        for (std::size_t p = payload(at); p < at + h.size - sizeof(Size); p += sizeof(CellChange)) {
            const auto c = read_at<CellChange>(p);
            line_to_change(d, c.line)[c.col] = c.now;
        }
        break;
    case Kind::line_in: push_line_in(d, h.line, h.blank); break;
    case Kind::line_out: take_line_out(d, h.line); break;
    case Kind::drawing:
        get_image(d, &arena[payload(at) + sizeof(Size) + read_at<Size>(payload(at))]);
        break;
    }
}

}  // namespace

void begin_step(Drawing& d) {
    end_step(d);
    step = Open{};
    step.open = true;
    step.head.kind = Kind::cells;
    step.head.before = place_of(d);
    step.head.contents_before = step.head.contents_after = d.contents;
}

void end_step(Drawing& d) {
    if (!step.open) return;
    if (step.recorded && step.head.kind == Kind::drawing) finish_drawing_record(d);
    if (step.recorded) {
        step.head.after = place_of(d);
        step.head.size = static_cast<std::uint32_t>(step.end + sizeof(Size) - step.at);
        write_at(step.at, step.head);
        write_at(step.end, Size{step.head.size});
        done = last = step.end + sizeof(Size);
        ++undoable;
    }
    step = Open{};
}

bool step_open() { return step.open; }

void change_cell(Drawing& d, int line, int col, Cell c) {
    const bool own = !step.open;
    if (own) begin_step(d);
    Cell& cell = line_to_change(d, line)[col - 1];
    const CellChange change{static_cast<std::uint8_t>(line), static_cast<std::uint8_t>(col - 1), cell, c};
    cell = c;
    // Within a drawing step the image after it holds the cell.
    if (step.head.kind == Kind::cells) {
        if (!(change.was == c)) contents_changed(d);
        if (step.recorded || start_record(sizeof change)) append(&change, sizeof change);
    }
    if (own) end_step(d);
}

void change_line(Drawing& d, int line, const BufferLine& now) {
    const bool own = !step.open;
    if (own) begin_step(d);
    const BufferLine was = line_copy(d, line);
    for (int c = 0; c < screen_cols; ++c)
        if (!(was[c] == now[c])) change_cell(d, line, c + 1, now[c]);
    if (own) end_step(d);
}

void insert_line_step(Drawing& d, int line, Attr blank) { line_step(d, Kind::line_in, line, blank); }
void delete_line_step(Drawing& d, int line) { line_step(d, Kind::line_out, line, 0); }

void begin_drawing_step(Drawing& d) {
    begin_step(d);
    step.head.kind = Kind::drawing;
    if (!start_record(sizeof(Size) + max_image_bytes)) return;
    bool changed;
    const std::size_t length = put_image(d, &arena[step.end + sizeof(Size)], nullptr, changed);
    write_at(step.end, static_cast<Size>(length));
    step.end += sizeof(Size) + length;
}

bool undo_step(Drawing& d) {
    end_step(d);
    if (done == 0) return false;
    const std::size_t at = done - read_at<Size>(done - sizeof(Size));
    const auto h = read_at<Header>(at);
    take_back(d, h, at);
    go_to(d, h.before);
    d.contents = h.contents_before;
    done = at;
    --undoable;
    ++redoable;
    redraw_view(d);
    return true;
}

bool redo_step(Drawing& d) {
    end_step(d);
    if (done == last) return false;
    const auto h = read_at<Header>(done);
    do_again(d, h, done);
    go_to(d, h.after);
    d.contents = h.contents_after;
    done += h.size;
    ++undoable;
    --redoable;
    redraw_view(d);
    return true;
}

// A step being made can be taken back too: Alt-Z ends it first.
int steps_to_undo() { return undoable + (step.recorded ? 1 : 0); }
int steps_to_redo() { return redoable; }
std::size_t history_bytes() { return last; }

void forget_history() {
    done = last = 0;
    undoable = redoable = 0;
    step = Open{};
}
