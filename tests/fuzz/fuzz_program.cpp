// The whole program on arbitrary input, whatever the bytes: without a terminal it must
// not crash, must leave KOVA.CFG and KOVA.BAK exactly as the typed lines make them, and
// must create nothing else. At a terminal (an input that starts with byte 0xFF; the
// next two bytes pick its size) the bytes are keys: no control byte may reach KOVA.CFG,
// and whenever the program waits for a key the terminal must show exactly the model.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "SOURCE/dialogues/menu.hpp"
#include "SOURCE/run/run.hpp"
#include "console/console.hpp"
#include "console/screen/screen.hpp"
#include "tests/support/emulated_terminal.hpp"
#include "tests/support/model_on_screen.hpp"
#include "tests/support/test_support.hpp"

namespace {

const char* const kHeader =
    "; KOVA.CFG File Created By: ZUZIDEZ V1.0\r\n"
    "; ZUZIDEZ V1.0 Copyright (C) The ZUZIDEZ developers. All rights reserved.\r\n";

// Without a terminal (an input that starts with byte 0xFC) the next two bytes pick how
// KOVA.CFG's writes fail: bit 0 of the first, KOVA.CFG starts as a link to /dev/full;
// bit 1, no file may grow past 1 + 8 * (the second byte) bytes. After them byte 0xFD
// ends what the input function gives at once (the rest comes at a later call, as a
// pipe's writer sends it), and byte 0xFB does too and, where a menu choice begins,
// swaps KOVA.CFG for a link to /dev/full or back, as a script's operator might.
constexpr char kPartEnd = '\xFD';
constexpr char kSwap = '\xFB';
// The most bytes the input function gives in one call: lines are cut across the
// reader's buffer too.
constexpr std::size_t kMostAtOnce = 1000;

struct Line {
    std::string text;
    std::size_t begin = 0;  // offsets in the bytes the program reads
    std::size_t end = 0;    // past its line end
};

// What the program is to read, and how the input function gives it.
struct Script {
    std::string bytes;
    std::vector<std::size_t> part_ends;  // where a call to the input function stops
    std::vector<std::size_t> swaps;      // offsets of a swap byte
    bool starts_full = false;
    std::optional<std::size_t> size_limit;
};

Script script_of(const std::string& input) {
    Script script;
    std::size_t at = 0;
    if (input.size() >= 3 && input[0] == '\xFC') {
        const auto flags = static_cast<unsigned char>(input[1]);
        script.starts_full = (flags & 1) != 0;
        if (flags & 2)
            script.size_limit = 1 + 8 * std::size_t{static_cast<unsigned char>(input[2])};
        at = 3;
        for (; at < input.size(); ++at) {
            if (input[at] == kPartEnd || input[at] == kSwap) {
                script.part_ends.push_back(script.bytes.size());
                if (input[at] == kSwap) script.swaps.push_back(script.bytes.size());
            } else {
                script.bytes += input[at];
            }
        }
    } else {
        script.bytes = input;
    }
    return script;
}

// The lines as an operator's line input delivers them, worked out afresh here.
std::vector<Line> typed_lines(const std::string& input) {
    std::vector<Line> lines;
    Line line;
    bool pending = false;
    bool cut = false;  // a NUL ended the line's text
    for (std::size_t k = 0; k < input.size(); ++k) {
        const char c = input[k];
        if (c == '\x1a') {
            line.end = k + 1;
            break;
        }
        if (!pending) line.begin = k;
        pending = true;
        if (c == '\n') {
            line.end = k + 1;
            lines.push_back(line);
            line = Line{};
            pending = false;
            cut = false;
        } else if (c == '\0') {
            cut = true;
        } else if (!cut && c != '\r' && line.text.size() < kLineBound) {
            line.text += c;
        }
        line.end = k + 1;
    }
    if (pending) lines.push_back(line);
    return lines;
}

int menu_choice(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t\r\n\v\f");
    if (at == std::string::npos) return 0;
    bool negative = false;
    if (line[at] == '+' || line[at] == '-') negative = line[at++] == '-';
    long value = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9' && value < 100000) {
        value = value * 10 + (line[at++] - '0');
    }
    return static_cast<int>(negative ? -value : value);
}

// Where the call to the input function that gives byte `offset` stops.
std::size_t part_end(const Script& script, std::size_t offset) {
    if (offset >= script.bytes.size()) return script.bytes.size();
    std::size_t begin = 0;
    auto boundary = script.part_ends.begin();
    for (;;) {
        while (boundary != script.part_ends.end() && *boundary <= begin)
            ++boundary;
        std::size_t end = std::min(begin + kMostAtOnce, script.bytes.size());
        if (boundary != script.part_ends.end()) end = std::min(end, *boundary);
        if (offset < end) return end;
        begin = end;
    }
}

// Whether the reader holds a whole line past `offset`, from the input function's last
// call: such a line was sent with what came before it.
bool line_at_hand(const Script& script, std::size_t offset) {
    if (offset == 0) return false;
    const std::size_t end = part_end(script, offset - 1);
    for (std::size_t k = offset; k < end; ++k)
        if (script.bytes[k] == '\n' || script.bytes[k] == '\x1a') return true;
    return false;
}

// What KOVA.CFG and KOVA.BAK must hold after the program has read the script, every
// answer as typed, in an empty directory; nothing where the file is not to exist. While
// KOVA.CFG is a link to /dev/full, `file` is the file put aside.
struct ExpectedFiles {
    std::optional<std::string> file;
    // The file as the first new-file dialogue that kept one found it: the directory
    // starts empty, so every later one replaces the run's own file.
    std::optional<std::string> backup;
    bool full = false;               // KOVA.CFG is the link to /dev/full
    std::vector<std::size_t> swaps;  // the swap bytes that came where a choice begins
};

ExpectedFiles expected_files(const Script& script) {
    const std::vector<Line> lines = typed_lines(script.bytes);
    ExpectedFiles expected;
    expected.full = script.starts_full;
    std::optional<std::string>& file = expected.file;
    std::size_t next = 0;
    // After a failed dialogue the dialogues already sent are not run; one sent after
    // the program waited is.
    bool skipping = false;
    auto answer = [&] { return lines[next++].text; };
    // A dialogue the input ends inside writes nothing, and the run ends with it.
    auto unfinished = [&](std::size_t answers) { return lines.size() - next < answers; };
    auto fits = [&](std::size_t bytes) {
        return !script.size_limit || bytes <= *script.size_limit;
    };
    while (next < lines.size()) {
        const Line& choice_line = lines[next++];
        if (std::find(script.swaps.begin(), script.swaps.end(), choice_line.begin) !=
            script.swaps.end()) {
            expected.full = !expected.full;
            expected.swaps.push_back(choice_line.begin);
        }
        // A choice the reader did not hold yet when the menu asked for it came after a
        // wait.
        if (skipping && !line_at_hand(script, choice_line.begin)) skipping = false;
        const int choice = menu_choice(choice_line.text);
        if (choice == 3) break;
        if ((choice == 1 && unfinished(kMainKeys.size())) ||
            (choice == 2 && unfinished(kConferenceKeys.size())))
            break;
        if (choice != 1 && choice != 2) continue;
        if (skipping) {
            next += choice == 1 ? kMainKeys.size() : kConferenceKeys.size();
            continue;
        }
        if (choice == 1) {
            std::string written = kHeader;
            for (const std::string& key : kMainKeys)
                written += key + answer() + "\r\n";
            if (expected.full || !fits(written.size())) {
                skipping = true;
                continue;
            }
            if (file && !file->empty() && !expected.backup) expected.backup = file;
            file = written;
        } else {
            std::string block = "\r\n";
            for (const std::string& key : kConferenceKeys)
                block += key + answer() + "\r\n";
            const std::size_t before = file ? file->size() : 0;
            if (expected.full || !fits(before + block.size())) {
                skipping = true;
                continue;
            }
            if (!file) file = "";
            *file += block;
        }
    }
    return expected;
}

[[noreturn]] void fail(const std::string& what) {
    // The reproducer is written next, whatever limit a run set on file sizes.
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    unlimited.rlim_cur = unlimited.rlim_max;
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

std::filesystem::path g_directory;
std::FILE* g_nowhere = nullptr;

// Byte 0xFD ends one read of keys, 0xFC is a pause in the typing; byte 0xFB gives the
// terminal a new size (the next two bytes pick it), 0xFA stops and continues the
// program, the terminal showing something else meanwhile.
constexpr char kReadEnd = '\xFD';
constexpr char kPause = '\xFC';
constexpr char kResize = '\xFB';
constexpr char kStop = '\xFA';

console::Size size_from(char columns, char rows) {
    return {20 + static_cast<unsigned char>(columns) % 100,
            5 + static_cast<unsigned char>(rows) % 30};
}

// What happens at the terminal once the program has read `after` bytes of keys.
struct TerminalEvent {
    std::size_t after = 0;
    std::optional<console::Size> resize;  // else a stop and continue
};

// Checks the screen each time the program is about to wait for keys, where the profile
// lets the emulator show the model cell by cell.
class CheckedTerminal final : public console::TerminalPort {
  public:
    CheckedTerminal(console::Size size, bool cell_by_cell, bool escapes,
                    std::vector<TerminalEvent> events)
        : terminal_(size.columns, size.rows),
          escapes_(escapes),
          cell_by_cell_(cell_by_cell),
          events_(std::move(events)) {}
    EmulatedTerminal& emulated() { return terminal_; }
    // The console whose model the screen must show.
    void watch(const console::Console* console) { console_ = console; }
    std::size_t events_left() const { return events_.size() - next_event_; }

    Read read(char* buffer, std::size_t size, int timeout_ms) override {
        if (cell_by_cell_ && console_) check_screen();
        // Only after the check: the program has not seen the event yet.
        while (next_event_ < events_.size() && events_[next_event_].after <= keys_read_) {
            const TerminalEvent& event = events_[next_event_++];
            if (event.resize) {
                terminal_.resize(event.resize->columns, event.resize->rows);
            } else {
                // What a shell prints while the program is stopped; to a dumb terminal
                // it sends no escape sequence either.
                terminal_.write(escapes_ ? "\x1b[0m\x1b[2J\x1b[H[1]+ Stopped  zuzidez\r\n$ fg\r\n"
                                         : "\r\n[1]+ Stopped  zuzidez\r\n$ fg\r\n");
                terminal_.lose_content();
            }
        }
        const Read got = terminal_.read(buffer, size, timeout_ms);
        if (got.status == Status::ready) keys_read_ += got.bytes;
        return got;
    }
    bool write(std::string_view bytes) override { return terminal_.write(bytes); }
    console::Size size() override { return terminal_.size(); }
    Events take_events() override { return terminal_.take_events(); }
    void set_farewell(std::string_view bytes) override { terminal_.set_farewell(bytes); }

  private:
    void check_screen() {
        const console::Size s = terminal_.size();
        const int rows = std::min(s.rows, console::kRows);
        const console::Screen& screen = console_->screen();
        const int top = std::clamp(screen.cursor().row - rows + 1, 0, console::kRows - rows);
        // The columns a narrower terminal shows follow the cursor: they start where its
        // place on the terminal says, which must be a place the screen fills.
        const int columns = std::min(s.columns, console::kColumns);
        const int left = screen.cursor().column - terminal_.shown().cursor_column();
        std::string d = left < 0 || left > console::kColumns - columns
                            ? "the columns shown from " + std::to_string(left)
                            : difference(terminal_.shown(), screen, console::Colours::ansi16,
                                         columns, rows, top, left);
        if (d.empty()) return;
        std::string rows_shown;
        for (int row = 0; row < rows; ++row)
            rows_shown += "\n|" + terminal_.shown().row_text(row);
        std::string rows_held;
        for (int row = top; row < top + rows; ++row) {
            rows_held += "\n|";
            for (int column = 0; column < console::kColumns; ++column) {
                const char32_t g = screen.cell(column, row).glyph;
                rows_held += g < 0x80 ? static_cast<char>(g) : '?';
            }
        }
        fail("the terminal does not show the model: " + d + "; it shows (top " +
             std::to_string(top) + "):" + rows_shown + "\nwhere the model holds:" + rows_held);
    }

    EmulatedTerminal terminal_;
    bool escapes_;
    bool cell_by_cell_;
    std::vector<TerminalEvent> events_;
    std::size_t next_event_ = 0;
    std::size_t keys_read_ = 0;
    const console::Console* console_ = nullptr;
};

// An input that starts with 0xFE names the profile in its fourth byte: 0 UTF-8 in 16
// colours, 1 code page 437, 2 a dumb terminal (no escapes, no colour). 0xFF is the first.
console::TerminalProfile profile_of(const std::string& input, std::size_t& at) {
    console::TerminalProfile profile;
    profile.colours = console::Colours::ansi16;
    at = 3;
    if (input[0] != '\xFE' || input.size() < 4) return profile;
    at = 4;
    switch (static_cast<unsigned char>(input[3]) % 3) {
        case 1:
            profile.charset = console::Charset::cp437;
            break;
        case 2:
            profile.escapes = false;
            profile.colours = console::Colours::none;
            break;
        default:
            break;
    }
    return profile;
}

// What a terminal of this profile must never be sent.
void check_bytes_for(const console::TerminalProfile& profile, const std::string& written,
                     console::Size first_size) {
    if (!profile.escapes && written.find('\x1b') != std::string::npos)
        fail("an escape sequence sent to a dumb terminal");
    // The menu's box in the terminal's own character set, not in UTF-8; a terminal of
    // fewer rows shows the menu from below its box, and a narrower one the columns
    // around the cursor, which may leave out the box's corners but not its top line.
    if (profile.charset == console::Charset::cp437 && first_size.rows >= console::kRows &&
        written.find("\xC4\xC4\xC4") == std::string::npos)
        fail("the menu's box not sent in code page 437");
}

void run_at_a_terminal(const std::string& input) {
    std::size_t at = 0;
    const console::TerminalProfile profile = profile_of(input, at);
    const bool cell_by_cell = profile.escapes && profile.charset == console::Charset::utf8;
    std::vector<std::optional<std::string>> reads;  // nothing: a pause
    std::vector<TerminalEvent> events;
    std::string read;
    std::size_t typed = 0;
    auto end_read = [&] {
        if (!read.empty()) reads.emplace_back(std::move(read));
        read.clear();
    };
    for (; at < input.size(); ++at) {
        const char c = input[at];
        if (c == kReadEnd || c == kPause) {
            end_read();
            if (c == kPause) reads.emplace_back(std::nullopt);
        } else if (c == kResize && at + 2 < input.size()) {
            end_read();
            events.push_back({typed, size_from(input[at + 1], input[at + 2])});
            at += 2;
        } else if (c == kStop) {
            end_read();
            events.push_back({typed, std::nullopt});
        } else {
            read += c;
            ++typed;
        }
    }
    end_read();
    const console::Size first_size = size_from(input[1], input[2]);
    CheckedTerminal terminal(first_size, cell_by_cell, profile.escapes, std::move(events));
    for (std::optional<std::string>& r : reads) {
        if (r)
            terminal.emulated().type(std::move(*r));
        else
            terminal.emulated().pause();
    }
    {
        zuzidez::Run run(console::Console::on_terminal(terminal, profile), g_nowhere);
        terminal.watch(&run.console);
        zuzidez::menu_loop(run);
        terminal.watch(nullptr);
    }
    check_bytes_for(profile, terminal.emulated().written(), first_size);

    // KOVA.BAK is a KOVA.CFG of earlier in the run.
    for (const char* name : {"KOVA.CFG", "KOVA.BAK"}) {
        const std::string file = read_bytes((g_directory / name).string());
        for (std::size_t k = 0; k < file.size(); ++k) {
            const auto b = static_cast<unsigned char>(file[k]);
            const bool line_end = (b == '\r' && k + 1 < file.size() && file[k + 1] == '\n') ||
                                  (b == '\n' && k > 0 && file[k - 1] == '\r');
            if ((b < 0x20 && !line_end) || b == 0x7F)
                fail("control byte " + std::to_string(b) + " in " + name + " at " +
                     std::to_string(k));
        }
        std::filesystem::remove(g_directory / name);
    }
}

// The file put aside while KOVA.CFG is a link to /dev/full: outside the directory, which
// must hold nothing but KOVA.CFG and KOVA.BAK.
std::filesystem::path g_aside;

void swap_for_dev_full(bool to_full) {
    const std::filesystem::path file = g_directory / "KOVA.CFG";
    const std::filesystem::path aside = g_aside / "KOVA.CFG";
    if (to_full) {
        if (std::filesystem::exists(std::filesystem::symlink_status(file)))
            std::filesystem::rename(file, aside);
        std::filesystem::create_symlink("/dev/full", file);
    } else {
        std::filesystem::remove(file);
        if (std::filesystem::exists(aside)) std::filesystem::rename(aside, file);
    }
}

// The size past which no file may grow while the program runs, as a full disk of that
// size would make it: a write across it is cut short, the next fails.
class SizeLimit {
  public:
    explicit SizeLimit(std::optional<std::size_t> bytes) {
        if (!bytes) return;
        getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = *bytes;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) fail("cannot limit the file size");
        // A write past it must fail as on a full disk, not end the process; the fuzzer's
        // own handler, set after its initialization, would end it.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        set_ = true;
    }
    ~SizeLimit() {
        if (!set_) return;
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;

  private:
    rlimit before_{};
    void (*previous_)(int) = SIG_DFL;
    bool set_ = false;
};

void check_files(const ExpectedFiles& expected) {
    for (const auto& entry : std::filesystem::directory_iterator(g_directory)) {
        const std::string name = entry.path().filename().string();
        if (name != "KOVA.CFG" && name != "KOVA.BAK")
            fail("a file other than KOVA.CFG and KOVA.BAK");
    }
    const std::filesystem::path config = g_directory / "KOVA.CFG";
    if (expected.full) {
        if (!std::filesystem::is_symlink(config) ||
            std::filesystem::read_symlink(config) != "/dev/full")
            fail("KOVA.CFG is no longer the link to /dev/full");
        std::filesystem::remove(config);
    }
    const struct {
        std::filesystem::path path;
        const std::optional<std::string>& bytes;
    } files[] = {{expected.full ? g_aside / "KOVA.CFG" : config, expected.file},
                 {g_directory / "KOVA.BAK", expected.backup}};
    for (const auto& f : files) {
        const std::string name = f.path.filename().string();
        if (!f.bytes) {
            if (std::filesystem::exists(std::filesystem::symlink_status(f.path)))
                fail(name + " written without cause");
            continue;
        }
        if (!std::filesystem::exists(f.path)) fail(name + " missing");
        if (read_bytes(f.path) != *f.bytes) fail(name + " differs from the typed lines");
        std::filesystem::remove(f.path);
    }
}

void run_unattended(const std::string& input) {
    const Script script = script_of(input);
    const ExpectedFiles expected = expected_files(script);
    if (script.starts_full) swap_for_dev_full(true);
    bool full = script.starts_full;
    std::size_t at = 0;
    auto swap = expected.swaps.begin();
    {
        const SizeLimit limit(script.size_limit);
        zuzidez::Run run(
            console::Console::unattended([&](char* buffer, std::size_t room) -> std::ptrdiff_t {
                if (swap != expected.swaps.end() && *swap == at) {
                    full = !full;
                    swap_for_dev_full(full);
                    ++swap;
                }
                const std::size_t n = std::min(room, part_end(script, at) - at);
                std::memcpy(buffer, script.bytes.data() + at, n);
                at += n;
                return static_cast<std::ptrdiff_t>(n);
            }),
            // Arbitrary bytes are what the files are checked for: a script checked
            // against the questions would stop at nearly every input's first line.
            g_nowhere, zuzidez::ScriptAnswers::as_typed);
        zuzidez::menu_loop(run);
    }
    if (swap != expected.swaps.end()) fail("a swap of KOVA.CFG did not come");
    check_files(expected);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* shm = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(shm) + "/zuzidez-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("no temporary directory");
    g_directory = pattern;
    g_aside = g_directory.string() + "-aside";
    std::filesystem::create_directory(g_aside);
    if (chdir(pattern.c_str()) != 0) fail("cannot enter " + pattern);
    // The menu's prompts and the messages would drown the fuzzer's own output.
    g_nowhere = std::fopen("/dev/null", "w");
    if (std::freopen("/dev/null", "w", stdout) == nullptr) fail("cannot silence standard output");
    // Standard input with nothing in it yet, whatever the fuzzer was started with: a
    // script's next part has not come until the input function gives it.
    int never_written[2];
    if (pipe(never_written) != 0 || dup2(never_written[0], STDIN_FILENO) < 0)
        fail("cannot give standard input a pipe");
    std::atexit([] {
        std::filesystem::remove_all(g_directory);
        std::filesystem::remove_all(g_aside);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (size >= 3 && (data[0] == 0xFF || data[0] == 0xFE)) {
        run_at_a_terminal(input);
        return 0;
    }
    run_unattended(input);
    return 0;
}
