#include "reports.hpp"

#include <unistd.h>

#include "SOURCE/messages/messages.hpp"
#include "console/console.hpp"

namespace zuzidez {

Reports::Reports(const console::Console& console, std::FILE* errors)
    : console_(console), errors_(errors) {}

// Standard error on the terminal would land in the middle of the painted screen.
bool Reports::standard_error_is_the_screen() const {
    return console_.painting() && isatty(fileno(errors_)) == 1;
}

void Reports::to_standard_error(const std::string& message) {
    std::fprintf(errors_, "zuzidez: %s\n", for_standard_error(message).c_str());
    std::fflush(errors_);
}

// At a terminal it is said before any message it brings about (a dialogue it left
// unfinished), and at the end of the run if it brought none: it is why the run ended. A
// script's run goes on without its prompts, and hears of them at its end.
void Reports::report_output_failure() {
    const int error = console_.output_error();
    if (error == 0 || output_failure_reported_) return;
    output_failure_reported_ = true;
    report(output_failure(error));
}

void Reports::report(const std::string& message) {
    if (console_.input_is_terminal()) report_output_failure();
    reported_ = true;
    waiting_for_menu_ = message;
    // The menu shows only the last message, and only until the next choice: each one is
    // kept for standard error, whatever the screen showed.
    tell(message);
}

void Reports::tell(const std::string& message) {
    if (standard_error_is_the_screen()) {
        held_for_the_screen_.push_back(message);
    } else {
        to_standard_error(message);
    }
}

void Reports::report_input_failure(int error) {
    if (input_failure_reported_) return;
    input_failure_reported_ = true;
    report(input_failure(error));
}

std::string Reports::take_menu_message() {
    if (waiting_for_menu_.empty()) return {};  // the menu after nearly every dialogue
    std::string message = std::move(waiting_for_menu_);
    waiting_for_menu_.clear();
    return message;
}

void Reports::write_messages_held_for_the_screen() {
    report_output_failure();
    for (const std::string& message : held_for_the_screen_)
        to_standard_error(message);
    held_for_the_screen_.clear();
}

}  // namespace zuzidez
