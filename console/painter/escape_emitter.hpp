// A plan's steps as the escape sequences of escapes.hpp, and what each costs as the
// terminal gets it: the planner prices its steps here, so a plan costs what it sends.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "paint_steps.hpp"

namespace console {

class EscapeEmitter {
  public:
    explicit EscapeEmitter(const Viewport& view);

    void append(std::string& out, const Step& step) const;
    // Bytes as the terminal gets them: an LF gets its CR from the tty.
    std::size_t sent_size(const Step& step) const;
    // `size`: about what the steps come to, so the bytes are allocated once.
    std::string emit(const std::vector<Step>& steps, std::size_t size = 0) const;

  private:
    std::string background_code(int pc) const;
    void append_colours(std::string& out, const SetColours& change) const;

    TerminalProfile profile_;
    bool newline_returns_;
    bool black_is_terminal_background_;
};

}  // namespace console
