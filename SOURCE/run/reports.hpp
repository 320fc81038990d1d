// Failures the operator must hear of: shown on the next menu screen, written to
// standard error (where that is the terminal, once the program has left it), and
// remembered for the exit status.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace console {
class Console;
}

namespace zuzidez {

class Reports {
  public:
    // Standard error's messages go to `errors`, unless it is the terminal `console`
    // paints on.
    explicit Reports(const console::Console& console, std::FILE* errors = stderr);

    void report(const std::string& message);
    // What the operator should know though nothing failed: standard error alone, held
    // as a failure's message is, and no mark on the exit status.
    void tell(const std::string& message);
    // Standard input could not be read: reported the first time only, however often the
    // program meets the ended input afterwards.
    void report_input_failure(int error);

    // What a dialogue wrote, for the next menu screen to show where a failure would: no
    // failure, and nothing on standard error.
    void show_on_menu(std::string message) { waiting_for_menu_ = std::move(message); }
    // What the next menu screen shows below its prompt row; taken once.
    std::string take_menu_message();
    bool has_menu_message() const { return !waiting_for_menu_.empty(); }
    // The messages standard error could not take while the screen was painted on the
    // same terminal, in order: written now, below the farewell, once the terminal is left.
    void write_messages_held_for_the_screen();
    bool anything_reported() const { return reported_; }

  private:
    bool standard_error_is_the_screen() const;
    void to_standard_error(const std::string& message);
    void report_output_failure();

    const console::Console& console_;
    std::FILE* errors_;
    std::string waiting_for_menu_;
    std::vector<std::string> held_for_the_screen_;
    bool reported_ = false;
    bool input_failure_reported_ = false;
    bool output_failure_reported_ = false;
};

}  // namespace zuzidez
