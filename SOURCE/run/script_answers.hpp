// How a script (a run whose input is not a terminal) takes its lines, as its command
// line asks.
#pragma once

namespace zuzidez {

enum class ScriptAnswers {
    // Checked as they are read: lines out of step with the questions stop the run before
    // anything of theirs is written.
    checked,
    // Every answer as typed, and a line that chooses nothing at the menu passed by.
    as_typed,
};

}  // namespace zuzidez
