#include "report.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "console/console.hpp"

namespace zuzidez {
namespace {

std::string g_waiting_for_menu;
std::string g_shown_by_menu;
bool g_reported = false;
std::FILE* g_errors = stderr;

// Standard error on the terminal would land in the middle of the painted screen.
bool standard_error_is_the_screen() {
    return console::painting() && isatty(STDERR_FILENO) == 1;
}

void to_standard_error(const std::string& message) {
    std::fprintf(g_errors, "zuzidez: %s\n", message.c_str());
    std::fflush(g_errors);
}

}  // namespace

void report(const std::string& message) {
    g_reported = true;
    g_waiting_for_menu = message;
    if (!standard_error_is_the_screen()) to_standard_error(message);
}

std::string system_reason(int error) {
    return std::strerror(error);
}

std::string take_menu_message() {
    g_shown_by_menu = std::move(g_waiting_for_menu);
    g_waiting_for_menu.clear();
    return g_shown_by_menu;
}

void repeat_last_message_after_the_screen() {
    if (!g_shown_by_menu.empty() && standard_error_is_the_screen())
        to_standard_error(g_shown_by_menu);
    g_shown_by_menu.clear();
}

void clear_reports(std::FILE* errors) {
    g_waiting_for_menu.clear();
    g_shown_by_menu.clear();
    g_reported = false;
    g_errors = errors;
}

bool anything_reported() {
    return g_reported;
}

}  // namespace zuzidez
