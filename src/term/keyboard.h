// Turns the bytes a terminal sends for its keys into the key words a PC
// keyboard gives (KeyCode: scan code << 8 | character). It knows the forms of
// xterm (normal and application cursor modes), tmux and screen, rxvt and the
// Linux console itself, because terminfo describes only one terminal's forms
// and the bytes that arrive often belong to another (tmux sends Home as
// ESC [ 1 ~ whatever TERM says).
//
// Mouse reports in the SGR form (ESC [ < button ; column ; row M, or m for a
// release) are the key word key::mouse, with the report behind it.
//
// A pure state machine: no terminal, no clock. The caller feeds bytes as they
// arrive and, when the decoder is waiting() and no byte came within the
// escape delay, calls delay_passed(), which settles what is held back (a lone Esc
// is the Esc key; ESC followed at once by a letter is Alt and that letter).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "types.h"

class KeyDecoder {
public:
    void feed(std::uint8_t byte);
    void feed(std::string_view bytes);
    // No further byte arrived within the escape delay.
    void delay_passed();

    // Bytes are held back until the rest of a sequence (or the delay) decides.
    bool waiting() const { return held_ > 0 || skipping_; }
    bool has_key() const { return count_ > 0; }
    KeyCode take_key();
    // After take_key gave key::mouse: its report, with the column and row
    // as the terminal counts them (from 1; larger than any screen for a
    // number too long to be one).
    MouseEvent mouse_report() const { return taken_mouse_; }
    // Takes every key a or b out of those not yet taken, the others staying
    // in order; whether there was one.
    bool take_out(KeyCode a, KeyCode b);
    // Whether the keys of `bytes` more bytes would all find room.
    bool has_room_for(std::size_t bytes) const { return queue_capacity - count_ >= 2 * bytes; }

private:
    struct Queued {
        KeyCode key;
        MouseEvent mouse;  // for key::mouse
    };
    void decode(bool at_end);
    void push(KeyCode key, const MouseEvent& mouse);

    // Longest sequence kept whole; longer ones (only runs of parameters do
    // that) are skipped to their final byte.
    static constexpr std::size_t hold_capacity = 32;
    std::array<std::uint8_t, hold_capacity> held_bytes_{};
    std::size_t held_ = 0;
    bool skipping_ = false;

    // One byte completes at most two keys (ESC ESC x gives Esc, then Alt-x);
    // the front end reads no more than 64 bytes at a time, and only while
    // has_room_for says so: keys typed during long work wait here.
    static constexpr std::size_t queue_capacity = 1024;
    std::array<Queued, queue_capacity> queue_{};
    std::size_t first_ = 0, count_ = 0;
    MouseEvent taken_mouse_{};
};
