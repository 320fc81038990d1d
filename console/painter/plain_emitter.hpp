// Plain text for a terminal that takes no escape sequences: no colours, no erase, the
// cursor moved only forward. That leaves nothing to choose, so there is no plan: each
// cell that changed to text is written, in reading order.
#pragma once

#include <string>

#include "console/screen/screen.hpp"
#include "terminal_profile.hpp"

namespace console {

class PlainEmitter {
  public:
    explicit PlainEmitter(Charset charset) : charset_(charset) {}

    // What the terminal shows is lost: the next update starts on a new line.
    void forget() { known_ = false; }
    // As on a terminal of colours, the cells drawn on black are taken as not known from
    // here on: the next update writes those that hold text again.
    void forget_black_backgrounds();
    std::string update(const Screen& screen);
    // The terminal's current line left for the next program's text.
    std::string farewell() const { return line_dirty_ ? "\r\n" : ""; }

  private:
    static bool same_text(const Cell& a, const Cell& b);
    bool must_show_again(const Screen& screen, int row) const;
    void show_row_again(std::string& out, const Screen& screen, int row);
    void move(std::string& out, Position target);

    Charset charset_;
    bool known_ = false;
    bool line_dirty_ = false;  // the terminal's current line holds text
    CellGrid shown_;
    Position cursor_;
};

}  // namespace console
