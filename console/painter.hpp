// Keeps a real terminal showing the screen model. It remembers what the terminal shows
// (the shadow) and sends only the cells that differ, as one string a refresh, in the
// fewest bytes it finds: a change is erased and painted afresh only where that costs
// fewer bytes than painting the cells that differ.
#pragma once

#include <array>
#include <cstdint>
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
    // processing): it then reaches the terminal as CR LF.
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
    // What an update may have to take back: the terminal's state, and the rows it changed.
    struct Saved {
        std::optional<std::uint8_t> colours;
        std::optional<Position> cursor;
        bool black_sent_as_default = false;
        std::array<int, kRows> text{};
        std::array<bool, kRows> rows{};  // the rows of the shadow kept
        CellGrid shadow;
    };

    int visible_columns() const;
    int visible_rows() const;
    bool fits() const { return term_columns_ <= kColumns && term_rows_ <= kRows; }
    bool looks_same(const Cell& wanted, const Cell& shown) const;
    void render(std::string& out, const Cell& cell) const;
    void follow_cursor(const Screen& screen);
    void start_full_repaint(std::string& out, const Screen& screen);
    void paint_changed_rows(std::string& out, const Screen& screen);
    void paint_all_rows(std::string& out, const Screen& screen);
    int erase_background(const Screen& screen) const;
    std::size_t least_after_erase(const Screen& screen);
    std::size_t text_after_erase() const;
    void erase_all(std::string& out, const Screen& screen);
    bool row_to_paint(const Screen& screen, int row) const;
    void save(Saved& saved, const Screen& screen, bool every_row) const;
    void restore(const Saved& saved);
    void paint_row(std::string& out, const Screen& screen, int row);
    int erase_run(std::string& out, const Screen& screen, int column, int row);
    int next_to_paint(const Screen& screen, int column, int row) const;
    bool fill_gap(std::string& out, const Screen& screen, Position target);
    void set_colours(std::string& out, std::uint8_t attribute, bool background_only);
    bool background_shown(std::uint8_t shown, std::uint8_t wanted) const;
    std::size_t sent_size(const std::string& bytes) const;
    std::string move_sequence(Position target) const;
    std::string move_from(Position from, Position to) const;
    void move_to(std::string& out, Position target);
    bool put_plain_cell(std::string& out, const Screen& screen, Position at);
    void put_cell(std::string& out, const Screen& screen, Position at);
    void show(int column, int row, const Cell& cell);
    void show_all(const Cell& cell);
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
    // Cells of each row of the shadow that hold text, for the farewell.
    std::array<int, kRows> shadow_text_{};
    // The screen's stamp of each row when it was last painted; rows not painted since
    // have none.
    std::array<std::optional<std::uint64_t>, kRows> painted_{};
    struct Ink {
        std::uint64_t stamp = 0;
        int background = -1;
        int columns = 0;
        int cells = 0;
    };
    // Cells of each screen row that an erase in some background would not draw.
    std::array<Ink, kRows> ink_{};
    std::optional<std::uint8_t> colours_;  // what the terminal draws in, once known
    bool black_sent_as_default_ = false;   // the terminal's black background is its own
    std::optional<Position> cursor_;       // the terminal's cursor, once known
    Saved saved_;
};

}  // namespace console
