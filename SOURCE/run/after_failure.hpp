// What follows a dialogue that failed, in one place. At a terminal the operator sees the
// failure and is asked nothing more of that dialogue; the menu comes back. A script
// cannot see it: what it sent goes on arriving, so the rest of the failed dialogue's
// answers and the dialogues it sent with it (written for the file the failed one was to
// leave) are read and dropped, none taken for a menu choice, until its input pauses:
// what comes after a pause is a new request, and is run.
#pragma once

#include <cstddef>
#include <string>

namespace zuzidez {

class AfterFailure {
  public:
    // `script`: the lines come from a file or a pipe, not from the operator.
    explicit AfterFailure(bool script) : script_(script) {}

    // A dialogue failed (or could not open the file).
    void dialogue_failed() {
        skipping_ = script_;
        said_ = false;
    }
    // Whether a dialogue whose write was refused goes on reading its answers, to drop
    // them: a script's, which must not fall on the menu.
    bool reads_on_after_refusal() const { return script_; }
    // Whether the answers of a dialogue that is not asked are read and dropped.
    bool drops_answers() const { return script_; }
    // Whether the next dialogue is one the script sent with the failed one.
    bool skips_next() const { return skipping_; }
    // The script's input paused before a menu choice: what comes now is a new request.
    void input_paused() { skipping_ = false; }
    // Whether to say that such dialogues were not run: once, however many there are.
    bool says_skip() {
        const bool first = !said_;
        said_ = true;
        return first;
    }

  private:
    bool script_;
    bool skipping_ = false;
    bool said_ = false;
};

}  // namespace zuzidez
