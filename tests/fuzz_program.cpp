// The whole program on arbitrary input, whatever the bytes: without a terminal it must
// not crash, must leave KOVA.CFG and KOVA.BAK exactly as the typed lines make them, and
// must create nothing else. At a terminal (an input that starts with byte 0xFF; the
// next two bytes pick its size) the bytes are keys: no control byte may reach KOVA.CFG,
// and whenever the program waits for a key the terminal must show exactly the model.
#include <unistd.h>

#include <algorithm>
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

#include "SOURCE/menu.hpp"
#include "SOURCE/report.hpp"
#include "console/console.hpp"
#include "console/screen.hpp"
#include "emulated_terminal.hpp"
#include "model_on_screen.hpp"
#include "test_support.hpp"

namespace {

const char* const kHeader =
    "; KOVA.CFG File Created By: ZUZIDEZ V1.0\r\n"
    "; ZUZIDEZ V1.0 Copyright (C) The ZUZIDEZ developers. All rights reserved.\r\n";

// The lines as an operator's line input delivers them, worked out afresh here.
std::vector<std::string> typed_lines(const std::string& input) {
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;
    bool cut = false;  // a NUL ended the line's text
    for (char c : input) {
        if (c == '\x1a') break;
        pending = true;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            pending = false;
            cut = false;
        } else if (c == '\0') {
            cut = true;
        } else if (!cut && c != '\r' && line.size() < kLineBound) {
            line += c;
        }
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

// What KOVA.CFG and KOVA.BAK must hold after the program has read `input` in an empty
// directory; nothing where the file is not to exist.
struct ExpectedFiles {
    std::optional<std::string> file;
    std::optional<std::string> backup;  // the file as the last new-file dialogue found it
};

ExpectedFiles expected_files(const std::string& input) {
    const std::vector<std::string> lines = typed_lines(input);
    ExpectedFiles expected;
    std::optional<std::string>& file = expected.file;
    std::size_t next = 0;
    auto answer = [&] { return lines[next++]; };
    // A dialogue the input ends inside writes nothing, and the run ends with it.
    auto unfinished = [&](std::size_t answers) { return lines.size() - next < answers; };
    while (next < lines.size()) {
        const int choice = menu_choice(lines[next++]);
        if (choice == 3) break;
        if ((choice == 1 && unfinished(kMainKeys.size())) ||
            (choice == 2 && unfinished(kConferenceKeys.size())))
            break;
        if (choice == 1) {
            if (file && !file->empty()) expected.backup = file;
            file = kHeader;
            for (const std::string& key : kMainKeys)
                *file += key + answer() + "\r\n";
        } else if (choice == 2) {
            if (!file) file = "";
            *file += "\r\n";
            for (const std::string& key : kConferenceKeys)
                *file += key + answer() + "\r\n";
        }
    }
    return expected;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

std::filesystem::path g_directory;
std::FILE* g_nowhere = nullptr;

// Byte 0xFD ends one read of keys, 0xFC is a pause in the typing.
constexpr char kReadEnd = '\xFD';
constexpr char kPause = '\xFC';

// Checks the screen each time the program is about to wait for keys.
class CheckedTerminal final : public console::TerminalPort {
  public:
    CheckedTerminal(int columns, int rows) : terminal_(columns, rows) {}
    EmulatedTerminal& emulated() { return terminal_; }

    Read read(char* buffer, std::size_t size, int timeout_ms) override {
        check_screen();
        return terminal_.read(buffer, size, timeout_ms);
    }
    bool write(std::string_view bytes) override { return terminal_.write(bytes); }
    console::Size size() override { return terminal_.size(); }
    Events take_events() override { return terminal_.take_events(); }
    void set_farewell(std::string_view bytes) override { terminal_.set_farewell(bytes); }

  private:
    void check_screen() {
        const console::Size s = terminal_.size();
        const int rows = std::min(s.rows, console::kRows);
        const console::Screen& screen = console::screen();
        const int top = std::clamp(screen.cursor().row - rows + 1, 0, console::kRows - rows);
        const std::string d = difference(terminal_.shown(), screen, console::Colours::ansi16,
                                         std::min(s.columns, console::kColumns), rows, top);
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
};

void run_at_a_terminal(const std::string& input) {
    const int columns = 20 + static_cast<unsigned char>(input[1]) % 100;
    const int rows = 5 + static_cast<unsigned char>(input[2]) % 30;
    CheckedTerminal terminal(columns, rows);
    std::string read;
    for (std::size_t at = 3; at < input.size(); ++at) {
        if (input[at] == kReadEnd || input[at] == kPause) {
            if (!read.empty()) terminal.emulated().type(std::move(read));
            read.clear();
            if (input[at] == kPause) terminal.emulated().pause();
        } else {
            read += input[at];
        }
    }
    if (!read.empty()) terminal.emulated().type(read);
    console::TerminalProfile profile;
    profile.colours = console::Colours::ansi16;
    console::start_on_terminal(terminal, profile);
    zuzidez::menu_loop();
    // The session goes before its terminal does.
    console::start_unattended([](char*, std::size_t) -> std::ptrdiff_t { return 0; });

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* shm = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(shm) + "/zuzidez-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("no temporary directory");
    g_directory = pattern;
    if (chdir(pattern.c_str()) != 0) fail("cannot enter " + pattern);
    // The menu's prompts and the messages would drown the fuzzer's own output.
    g_nowhere = std::fopen("/dev/null", "w");
    if (std::freopen("/dev/null", "w", stdout) == nullptr) fail("cannot silence standard output");
    std::atexit([] { std::filesystem::remove_all(g_directory); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    zuzidez::str.clear();
    zuzidez::i = 0;
    zuzidez::clear_reports(g_nowhere);
    if (size >= 3 && data[0] == 0xFF) {
        run_at_a_terminal(input);
        return 0;
    }
    std::size_t at = 0;
    console::start_unattended([&](char* buffer, std::size_t room) -> std::ptrdiff_t {
        // Small reads, so lines are cut across the reader's buffer too.
        const std::size_t n = std::min({room, input.size() - at, std::size_t{1000}});
        std::memcpy(buffer, input.data() + at, n);
        at += n;
        return static_cast<std::ptrdiff_t>(n);
    });
    zuzidez::menu_loop();

    const ExpectedFiles expected = expected_files(input);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(g_directory)) {
        names.push_back(entry.path().filename().string());
    }
    for (const std::string& name : names) {
        if (name != "KOVA.CFG" && name != "KOVA.BAK")
            fail("a file other than KOVA.CFG and KOVA.BAK");
    }
    const struct {
        const char* name;
        const std::optional<std::string>& bytes;
    } files[] = {{"KOVA.CFG", expected.file}, {"KOVA.BAK", expected.backup}};
    for (const auto& f : files) {
        const std::filesystem::path path = g_directory / f.name;
        if (!f.bytes) {
            if (std::filesystem::exists(path)) fail(std::string(f.name) + " written without cause");
            continue;
        }
        if (!std::filesystem::exists(path)) fail(std::string(f.name) + " missing");
        if (read_bytes(path) != *f.bytes)
            fail(std::string(f.name) + " differs from the typed lines");
        std::filesystem::remove(path);
    }
    return 0;
}
