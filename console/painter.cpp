#include "painter.hpp"

#include <algorithm>

#include "escape_emitter.hpp"

namespace console {

Painter::Painter(TerminalProfile profile, int columns, int rows)
    : view_{profile, columns, rows}, plain_(profile.charset) {}

void Painter::resize(int columns, int rows) {
    if (columns == view_.columns && rows == view_.rows) return;
    view_.columns = std::max(1, columns);
    view_.rows = std::max(1, rows);
    invalidate();
}

void Painter::invalidate() {
    shadow_.forget();
    plain_.forget();
}

// Every black cell shown so far is drawn in the terminal's black, not its own background:
// those are drawn again, the rest stays.
void Painter::leave_black_to_the_terminal() {
    view_.black_is_terminal_background = true;
    shadow_.forget_black_backgrounds();
    plain_.forget_black_backgrounds();
}

// The screen shows from its top as far as the cursor's row lets it, so what stands above
// the cursor (the farewell line above all) is in sight whenever it can be.
void Painter::follow_cursor(const Screen& screen) {
    const int rows = view_.visible_rows();
    const int top = std::clamp(screen.cursor().row - rows + 1, 0, kRows - rows);
    if (top != view_.top) {
        view_.top = top;
        shadow_.forget();
    }
}

std::string Painter::update(const Screen& screen) {
    if (!view_.profile.escapes) return plain_.update(screen);
    follow_cursor(screen);
    planner_.update(shadow_, screen, view_, plan_);
    shadow_.take(plan_.shown);
    shadow_.remember_stamps(screen, view_.top, view_.visible_rows());
    return EscapeEmitter(view_).emit(plan_.steps, plan_.cost);
}

std::string Painter::farewell() const {
    if (!view_.profile.escapes) return plain_.farewell();
    return EscapeEmitter(view_).emit(planner_.farewell(shadow_, view_).steps);
}

}  // namespace console
