// Keeps a real terminal showing the screen model. It remembers what the terminal shows
// (the shadow) and sends only the cells that differ, as one string a refresh.
#pragma once

#include <optional>
#include <string>

#include "screen.hpp"
#include "terminal_profile.hpp"

namespace console {

class Painter {
  public:
    explicit Painter(TerminalProfile profile, int columns = kColumns, int rows = kRows);

    // A new terminal size: the next update paints everything again.
    void resize(int columns, int rows);
    // The terminal's content is no longer known (after a stop, a new size, Ctrl-L): the
    // next update paints everything again.
    void invalidate() { known_ = false; }
    // Whether an LF sent to the terminal also returns to column 1 (the tty's output
    // processing); it makes "go to the next row" one byte shorter.
    void set_newline_returns(bool on) { newline_returns_ = on; }

    // The bytes that make the terminal show `screen`, cursor included.
    std::string update(const Screen& screen);
    // From here on black backgrounds are left to the terminal's own background, so the
    // last screen does not stand as a black block on a light terminal after the program.
    void leave_black_to_the_terminal();
    // The bytes that leave the terminal usable: default colours, the cursor on the row
    // below the last text shown.
    std::string farewell() const;

    const TerminalProfile& profile() const { return profile_; }

  private:
    int visible_columns() const;
    int visible_rows() const;
    bool fits() const { return term_columns_ <= kColumns && term_rows_ <= kRows; }
    bool looks_same(const Cell& wanted, const Cell& shown) const;
    void render(std::string& out, const Cell& cell) const;
    void follow_cursor(const Screen& screen);
    void start_full_repaint(std::string& out, const Screen& screen);
    bool erase_all_if_cheaper(std::string& out, const Screen& screen);
    void paint_row(std::string& out, const Screen& screen, int row);
    bool erase_rest_of_row(std::string& out, const Screen& screen, int column, int row);
    bool fill_gap(std::string& out, const Screen& screen, Position target);
    void set_colours(std::string& out, std::uint8_t attribute, bool background_only);
    std::string move_sequence(Position target) const;
    void move_to(std::string& out, Position target);
    void put_cell(std::string& out, const Screen& screen, Position at);
    bool shown_as_wanted(const Screen& screen, int column, int row) const;
    std::string background_code(int pc) const;

    std::string update_plain(const Screen& screen);
    void move_plain(std::string& out, Position target);

    TerminalProfile profile_;
    int term_columns_;
    int term_rows_;
    int top_ = 0;  // the first screen row shown on a terminal of fewer rows
    bool known_ = false;
    bool newline_returns_ = false;
    bool black_is_terminal_background_ = false;
    bool line_dirty_ = false;  // plain text: the terminal's current line holds text
    CellGrid shadow_;
    std::optional<std::uint8_t> colours_;  // what the terminal draws in, once known
    std::optional<Position> cursor_;       // the terminal's cursor, once known
};

}  // namespace console
