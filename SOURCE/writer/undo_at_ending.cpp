#include "undo_at_ending.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>

#include "SOURCE/files/system_calls.hpp"
#include "console/process/process_signals.hpp"

namespace zuzidez::undo {
namespace {

struct Removal {
    std::array<char, PATH_MAX> path{};
    int fd = -1;
    std::atomic<bool> armed{false};  // set once the rest is written, cleared before it changes
};

// The handler's only view of the run: plain bytes it reads only while their flag says
// they are whole. Nothing holds the signals back, which would cost a batch
// of dialogues two system calls each.
std::array<Removal, 2> g_removals{};
std::array<char, 256> g_message{};
std::size_t g_message_length = 0;
std::atomic<bool> g_saying{false};       // the message is whole and a dialogue runs
const char* g_message_source = nullptr;  // the text last copied, for the program alone
static_assert(std::atomic<bool>::is_always_lock_free);

Removal& removal(Slot slot) {
    return g_removals[static_cast<std::size_t>(slot)];
}

bool still_ours(const Removal& r) {
    struct stat named {};
    struct stat held {};
    if (sys::calls().stat(r.path.data(), &named) != 0 || sys::calls().fstat(r.fd, &held) != 0)
        return false;
    return named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

}  // namespace

void remove_at_ending(Slot slot, std::string_view path, int fd) {
    Removal& r = removal(slot);
    r.armed = false;
    if (path.size() >= r.path.size()) return;  // no such path can have been made
    std::copy(path.begin(), path.end(), r.path.begin());
    r.path[path.size()] = '\0';
    r.fd = fd;
    r.armed = true;
}

void forget(Slot slot) {
    removal(slot).armed = false;
}

void say_at_ending(std::string_view text) {
    // A batch says the same for each of its dialogues: copied once.
    if (text.data() != g_message_source) {
        g_saying = false;
        g_message_source = text.data();
        std::size_t length = 0;
        for (const std::string_view part :
             {std::string_view("zuzidez: "), text, std::string_view("\n")}) {
            const std::size_t n = std::min(part.size(), g_message.size() - length);
            std::copy_n(part.begin(), n, g_message.begin() + static_cast<std::ptrdiff_t>(length));
            length += n;
        }
        g_message_length = length;
    }
    g_saying = true;
}

void say_nothing_at_ending() {
    g_saying = false;
}

void install() {
    console::signals::install_ending_handlers(run_at_ending);
}

void run_at_ending() {
    // Disarmed only once removed: a second ending signal arriving meanwhile runs this
    // again and finds it still to do, rather than dying with the file left behind.
    for (Removal& r : g_removals) {
        if (!r.armed) continue;
        if (still_ours(r)) sys::calls().unlink(r.path.data());
        r.armed = false;
    }
    if (g_saying && ::write(STDERR_FILENO, g_message.data(), g_message_length) < 0) {
        // Nowhere left to say it; the file is as it was all the same.
    }
}

}  // namespace zuzidez::undo
