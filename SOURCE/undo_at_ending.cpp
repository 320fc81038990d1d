#include "undo_at_ending.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>

#include "console/terminal.hpp"

namespace zuzidez::undo {
namespace {

struct Removal {
    std::array<char, PATH_MAX> path{};
    int fd = -1;
    bool only_if_empty = false;
    bool armed = false;
};

// The handler's only view of the run: plain bytes it can read at any instant, written
// only while the ending signals are held back.
std::array<Removal, 3> g_removals{};
std::array<char, 256> g_message{};
std::size_t g_message_length = 0;

Removal& removal(Slot slot) {
    return g_removals[static_cast<std::size_t>(slot)];
}

bool still_ours(const Removal& r) {
    struct stat named {};
    struct stat held {};
    if (::stat(r.path.data(), &named) != 0 || ::fstat(r.fd, &held) != 0) return false;
    if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return false;
    return !r.only_if_empty || held.st_size == 0;
}

}  // namespace

void remove_at_ending(Slot slot, std::string_view path, int fd, bool only_if_empty) {
    console::terminal::SignalBlock block;
    Removal& r = removal(slot);
    if (path.size() >= r.path.size()) {
        r.armed = false;  // no such path can have been made
        return;
    }
    std::copy(path.begin(), path.end(), r.path.begin());
    r.path[path.size()] = '\0';
    r.fd = fd;
    r.only_if_empty = only_if_empty;
    r.armed = true;
}

void forget(Slot slot) {
    console::terminal::SignalBlock block;
    removal(slot).armed = false;
}

void set_message(std::string_view line) {
    console::terminal::SignalBlock block;
    g_message_length = std::min(line.size(), g_message.size());
    std::copy_n(line.begin(), g_message_length, g_message.begin());
}

void install() {
    console::terminal::install_ending_handlers(run_at_ending);
}

void run_at_ending() {
    for (Removal& r : g_removals) {
        if (!r.armed) continue;
        r.armed = false;
        if (still_ours(r)) ::unlink(r.path.data());
    }
    if (g_message_length > 0 && ::write(STDERR_FILENO, g_message.data(), g_message_length) < 0) {
        // Nowhere left to say it; the file is as it was all the same.
    }
}

}  // namespace zuzidez::undo
