// Keeps a real terminal showing the screen model. It remembers what the terminal shows
// (the shadow) and sends only the cells that differ, as one string a refresh, in the
// fewest bytes it finds: the planner chooses the steps (paint_plan), the emitter spells
// them (escape_emitter), and a terminal without escape sequences gets plain text
// (plain_emitter).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen.hpp"
#include "farewell.hpp"
#include "paint_plan.hpp"
#include "paint_steps.hpp"
#include "plain_emitter.hpp"
#include "shadow.hpp"
#include "terminal_profile.hpp"

namespace console {

// Columns kept between the cursor and a side of a terminal narrower than the screen.
inline constexpr int kSideMargin = 8;

class Painter {
  public:
    explicit Painter(TerminalProfile profile, int columns = kColumns, int rows = kRows);

    // A new terminal size: the next update paints everything again.
    void resize(int columns, int rows);
    // The terminal's content is no longer known (after a stop, a new size, Ctrl-L): the
    // next update paints everything again.
    void invalidate();
    // Whether an LF sent to the terminal also returns to column 1 (the tty's output
    // processing): it then reaches the terminal as CR LF.
    void set_newline_returns(bool on) { view_.newline_returns = on; }

    // The bytes that make the terminal show `screen`, cursor included.
    std::string update(const Screen& screen);
    // From here on black backgrounds are left to the terminal's own background, so the
    // last screen does not stand as a black block on a light terminal after the program.
    void leave_black_to_the_terminal();
    // The bytes that leave the terminal usable: its own colours, black cells too, the
    // cursor on the row below the last text shown. Made ahead, for a signal's end.
    std::string farewell() const;

    const TerminalProfile& profile() const { return view_.profile; }

  private:
    void follow_cursor(const Screen& screen);
    int left_column_for(Position cursor) const;
    std::string_view cursor_shape_change(CursorShape wanted) const;
    // The rows shown painted again with black as the terminal's own background, or
    // nothing where a row is not known or it would not fit in a farewell.
    std::string rows_in_terminal_black() const;

    Viewport view_;
    int cursor_row_ = -1;  // where the cursor stood at the last update
    Shadow shadow_;
    // The cursor's shape on the terminal: its own until the program sets another, and
    // not known once what the terminal shows is lost.
    std::optional<CursorShape> shape_shown_ = CursorShape::terminal_own;
    PaintPlanner planner_;
    // The last update's plan, kept for its room: the next is made in it.
    Plan plan_;
    PlainEmitter plain_;
    // Each row's bytes for the farewell, kept by the stamp of the screen row it shows:
    // most refreshes change a row or none.
    struct FarewellRow {
        std::optional<std::uint64_t> stamp;
        std::string bytes;
    };
    mutable std::array<FarewellRow, kRows> farewell_rows_{};
    mutable Viewport farewell_view_{};
};

}  // namespace console
