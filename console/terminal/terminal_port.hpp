// What a terminal session needs of its terminal: the real controlling terminal
// (terminal.hpp), or an emulator a test drives.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/painter/farewell.hpp"

namespace console {

struct Size {
    int columns = 0;
    int rows = 0;
};

class TerminalPort {
  public:
    virtual ~TerminalPort() = default;

    enum class Status {
        ready,        // bytes were read
        timed_out,    // nothing came in the time given
        interrupted,  // a signal came: something may want painting
        ended,        // the input (not the terminal) has ended
        hung_up,      // the terminal is gone
        failed,       // the input could not be read; `error` says why
    };
    struct Read {
        Status status = Status::ended;
        std::size_t bytes = 0;
        int error = 0;
    };
    // Reads what input there is, waiting `timeout_ms` at most (-1: as long as it takes).
    virtual Read read(char* buffer, std::size_t size, int timeout_ms) = 0;
    // False once the terminal takes no more.
    virtual bool write(std::string_view bytes) = 0;
    virtual Size size() = 0;

    struct Events {
        bool resized = false;       // the size may have changed
        bool content_lost = false;  // after a stop: the terminal shows something else
        // A size other than the one last asked for came, perhaps to go again: the
        // terminal may have cut or moved what it shows, whatever its size is now.
        bool reshaped = false;
    };
    virtual Events take_events() = 0;
    // What a signal that ends or stops the program sends the terminal first; kept where
    // a handler reaches it without allocating, kLongestFarewell bytes at most.
    virtual void set_farewell(std::string_view bytes) = 0;
};

}  // namespace console
