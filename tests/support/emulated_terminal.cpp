/*
 * Plays a queue of scripted reads to the session and feeds what it writes to the emulator. Size
 * changes and lost content are held as flags, which interrupt reads until the session takes them.
 */
#include "emulated_terminal.hpp"

#include <algorithm>

EmulatedTerminal::EmulatedTerminal(int columns, int rows)
    : columns_(columns), rows_(rows), vt_(columns, rows) {}

void EmulatedTerminal::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    vt_.resize(columns, rows);
    resized_ = true;
    // Measured against the size last reported: after 80x25 was asked for, going to 100x30 and back
    // still leaves this set.
    if (columns != asked_.columns || rows != asked_.rows) reshaped_ = true;
}

console::Size EmulatedTerminal::size() {
    asked_ = {columns_, rows_};
    return asked_;
}

console::TerminalPort::Read EmulatedTerminal::read(char* buffer, std::size_t size, int timeout_ms) {
    if (timeout_ms >= 0) waits_.push_back(timeout_ms);
    // A timed read uses up one pause and times out; a read without a limit skips them all.
    while (!reads_.empty() && !reads_.front()) {
        reads_.pop_front();
        if (timeout_ms >= 0) return {Status::timed_out};
    }
    if (resized_ || content_lost_) return {Status::interrupted};
    // At the end of the script the terminal goes away, as a closed window does.
    if (reads_.empty()) return {Status::hung_up};
    std::string& next = *reads_.front();
    const std::size_t n = std::min(size, next.size());
    next.copy(buffer, n);
    // What did not fit the buffer stays in front for the next read.
    next.erase(0, n);
    if (next.empty()) reads_.pop_front();
    return {Status::ready, n};
}

bool EmulatedTerminal::write(std::string_view bytes) {
    written_.append(bytes);
    ++writes_;
    vt_.feed(bytes);
    return true;
}

console::TerminalPort::Events EmulatedTerminal::take_events() {
    const Events events{resized_, content_lost_, reshaped_};
    resized_ = false;
    content_lost_ = false;
    reshaped_ = false;
    return events;
}
