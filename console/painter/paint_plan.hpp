// The painter's choices, made apart from its bytes: from what the terminal shows (the
// shadow) to the screen wanted, the planner picks the cursor moves, erases and colour
// changes that take the fewest bytes it finds, and returns them as steps with their
// cost and what the terminal shows after them. It changes nothing itself, so a plan can
// be weighed against another and dropped, and tested on its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/screen/screen.hpp"
#include "paint_steps.hpp"
#include "shadow.hpp"

namespace console {

struct Plan {
    std::vector<Step> steps;
    std::size_t cost = 0;  // bytes as the terminal gets them
    ShownAfter shown;
};

class PaintPlanner {
  public:
    // The steps that make the terminal show `wanted`, cursor included. Rows the shadow
    // holds as painted from the screen's same row are not looked at; a shadow not known
    // is painted afresh.
    Plan update(const Shadow& shown, const Screen& wanted, const Viewport& view) const;
    // The same plan, made in `plan`: its steps and rows keep their room from one update
    // to the next, and nothing else of what it held is kept.
    void update(const Shadow& shown, const Screen& wanted, const Viewport& view, Plan& plan) const;
    // The steps that leave the terminal usable: default colours, the cursor on the row
    // below the last text shown. Sent after other bytes, the cursor is not where the
    // shadow has it.
    Plan farewell(const Shadow& shown, const Viewport& view, bool cursor_known = true) const;

  private:
    std::size_t least_after_erase(const Screen& wanted, const Viewport& view) const;

    struct Ink {
        std::uint64_t stamp = 0;
        int background = -1;
        int left = 0;  // the columns counted
        int end = 0;
        int cells = 0;
    };
    // Cells of each screen row that an erase in some background would not draw, kept by
    // the row's stamp: a memo of the screen alone, which changes no plan.
    mutable std::array<Ink, kRows> ink_{};
};

// The shortest move between two places of the terminal, in its own rows and columns.
CursorMove shortest_move(Position from, Position to, bool newline_returns);

}  // namespace console
