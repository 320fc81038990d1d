#include "report.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "console/console.hpp"

namespace zuzidez {
namespace {

std::string g_waiting_for_menu;
std::vector<std::string> g_held_for_the_screen;
bool g_reported = false;
bool g_input_failure_reported = false;
bool g_output_failure_reported = false;
std::FILE* g_errors = stderr;

// Standard error on the terminal would land in the middle of the painted screen.
bool standard_error_is_the_screen() {
    return console::painting() && isatty(STDERR_FILENO) == 1;
}

void to_standard_error(const std::string& message) {
    std::fprintf(g_errors, "zuzidez: %s\n", message.c_str());
    std::fflush(g_errors);
}

// Said before any message it brings about (a dialogue it left unfinished), and at the
// end of the run if it brought none: it is why the run ended.
void report_output_failure() {
    const int error = console::output_error();
    if (error == 0 || g_output_failure_reported) return;
    g_output_failure_reported = true;
    report("cannot write standard output: " + system_reason(error));
}

}  // namespace

void report(const std::string& message) {
    report_output_failure();
    g_reported = true;
    g_waiting_for_menu = message;
    // The menu shows only the last message, and only until the next choice: each one is
    // kept for standard error, whatever the screen showed.
    if (standard_error_is_the_screen()) {
        g_held_for_the_screen.push_back(message);
    } else {
        to_standard_error(message);
    }
}

std::string system_reason(int error) {
    return std::strerror(error);
}

std::string quoted_for_the_terminal(std::string_view name) {
    constexpr const char* kDigits = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        }
    }
    return out;
}

void report_input_failure(int error) {
    if (g_input_failure_reported) return;
    g_input_failure_reported = true;
    report("Cannot read standard input: " + system_reason(error));
}

std::string take_menu_message() {
    std::string message = std::move(g_waiting_for_menu);
    g_waiting_for_menu.clear();
    return message;
}

void write_messages_held_for_the_screen() {
    report_output_failure();
    for (const std::string& message : g_held_for_the_screen)
        to_standard_error(message);
    g_held_for_the_screen.clear();
}

void clear_reports(std::FILE* errors) {
    g_waiting_for_menu.clear();
    g_held_for_the_screen.clear();
    g_reported = false;
    g_input_failure_reported = false;
    g_output_failure_reported = false;
    g_errors = errors;
}

bool anything_reported() {
    return g_reported;
}

}  // namespace zuzidez
