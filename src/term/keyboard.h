// Turns the bytes a terminal sends for its keys into the key words a PC
// keyboard gives (KeyCode: scan code << 8 | character). It knows the forms of
// xterm (normal and application cursor modes), tmux and screen, rxvt and the
// Linux console itself, because terminfo describes only one terminal's forms
// and the bytes that arrive often belong to another (tmux sends Home as
// ESC [ 1 ~ whatever TERM says).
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

private:
    void decode(bool at_end);
    void push(KeyCode key);

    // Longest sequence kept whole; longer ones (only runs of parameters do
    // that) are skipped to their final byte.
    static constexpr std::size_t hold_capacity = 32;
    std::array<std::uint8_t, hold_capacity> held_bytes_{};
    std::size_t held_ = 0;
    bool skipping_ = false;

    // One byte completes at most two keys (ESC ESC x gives Esc, then Alt-x),
    // and the front end reads no more than 64 bytes at a time, and only when
    // every key it had was taken.
    static constexpr std::size_t queue_capacity = 160;
    std::array<KeyCode, queue_capacity> queue_{};
    std::size_t first_ = 0, count_ = 0;
};
