#include "menu.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "SOURCE/messages/messages.hpp"
#include "SOURCE/writer/config_file.hpp"
#include "SOURCE/writer/own_files.hpp"
#include "console/screen/colours.hpp"
#include "dialogues.hpp"
#include "question.hpp"

namespace zuzidez {

namespace {

using console::colour::kLightBlue;
using console::colour::kLightRed;
using console::colour::kWhite;
using console::colour::kYellow;

struct MenuLine {
    int colour;
    std::string_view text;
};

constexpr std::array<MenuLine, 3> kMenuLines = {{
    {kLightRed, "                1. Create Actual KOVA.CFG File\r\n"},
    {kLightBlue, "                2. Add A Conference To KOVA.CFG\r\n"},
    {kLightRed, "                3. Exit To Your Environment\r\n"},
}};

// Code page 437 box drawing: corners 0xDA 0xBF 0xC0 0xD9, rules 0xC4 and 0xB3.
constexpr std::string_view kBoxTop =
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF\r\n";
constexpr std::string_view kBoxBottom =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9\r\n";
constexpr std::string_view kBoxSide = "\xB3";

void draw_title(console::Console& console) {
    console.textcolor(kWhite);
    console.cputs(kBoxTop);
    console.cputs(kBoxSide);
    console.textcolor(kYellow);
    console.cputs("  ZUZIDEZ  V1.0");
    console.textcolor(kWhite);
    console.cputs("                      \xB3\r\n");
    console.cputs(kBoxBottom);
}

// Below the prompt row, so the menu stays as it is; kept until the next choice clears it.
void show_message_of_last_choice(Run& run) {
    if (!run.reports.has_menu_message()) return;  // the menu after nearly every dialogue
    const std::string message = run.reports.take_menu_message();
    if (message.empty()) return;
    run.console.gotoxy(1, 22);
    run.console.cputs(std::string_view(message).substr(0, 80));
}

void dispatch(Run& run, std::int16_t i) {
    switch (i) {
        case 1:
            create(run);
            break;
        case 2:
            add(run);
            break;
        case 3:
            exit(run.console);
            break;
        default:
            break;
    }
}

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

// What the menu writes to standard output: below the title, the gap puts ends with its
// LF, and the prompt.
constexpr std::string_view kMenuGap = "\r\n\r\n\r\n";
constexpr std::string_view kMenuPrompt = "ENTER A NUMBER ->";
constexpr std::array<char, kMenuGap.size() + 1 + kMenuPrompt.size()> kMenuOutput = [] {
    std::array<char, kMenuGap.size() + 1 + kMenuPrompt.size()> bytes{};
    auto at = std::copy(kMenuGap.begin(), kMenuGap.end(), bytes.begin());
    *at++ = '\n';
    std::copy(kMenuPrompt.begin(), kMenuPrompt.end(), at);
    return bytes;
}();

void draw_menu(Run& run) {
    console::Console& console = run.console;
    // A script's batch draws nothing: only standard output's part is written for it, in
    // one piece.
    if (!console.draws()) {
        if (run.reports.has_menu_message()) run.reports.take_menu_message();
        console.printf({kMenuOutput.data(), kMenuOutput.size()});
        return;
    }
    console.clrscr();
    draw_title(console);
    console.puts(kMenuGap);
    for (const MenuLine& line : kMenuLines) {
        console.textcolor(line.colour);
        console.cputs(line.text);
    }
    show_message_of_last_choice(run);
    console.gotoxy(1, 20);
    console.printf(kMenuPrompt);
}

std::int16_t choice_of(std::string_view line) {
    // A script's usual line: one digit.
    if (line.size() == 1 && line[0] >= '0' && line[0] <= '9')
        return static_cast<std::int16_t>(line[0] - '0');
    std::size_t at = 0;
    while (at < line.size() && is_white_space(line[at]))
        ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-')) negative = line[at++] == '-';
    constexpr long kLimit = 1L << 16;  // past any 16-bit value; kept there, not wrapped
    long value = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        value = std::min(kLimit, value * 10 + (line[at] - '0'));
    }
    if (negative) value = -value;
    constexpr long kLowest = std::numeric_limits<std::int16_t>::min();
    constexpr long kHighest = std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(std::clamp(value, kLowest, kHighest));
}

int exit(console::Console& console) {
    console.puts("Returning To Your Environment");
    return 0;
}

namespace {

bool chooses_an_entry(std::int16_t choice) {
    return choice >= 1 && choice <= static_cast<std::int16_t>(kMenuLines.size());
}

// A script's line that chooses nothing is an answer that slipped onto the menu: what
// follows it is out of step with the questions. Enter alone chooses nothing, as ever.
bool out_of_step_at_menu(Run& run, std::string_view str, std::int16_t i) {
    if (!run.checks_lines || str.empty() || chooses_an_entry(i)) return false;
    run.reports.report(
        no_menu_choice(run.console.lines_read(), {str, run.console.last_line_length(str)}));
    run.out_of_step = true;
    return true;
}

// A script's lines that come after its exit choice were meant for something. Only what
// is at hand is read: a writer that keeps the pipe open is not waited for, and a source
// without end is counted no further than this.
constexpr std::uint64_t kLinesCountedAfterExit = 100000;

void report_lines_after_exit(Run& run) {
    if (run.console.input_is_terminal()) return;
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::string line;
    while (count < kLinesCountedAfterExit && run.input_at_hand() && read_line(run, line)) {
        if (line.empty()) continue;
        if (count++ == 0) first = run.console.lines_read();
    }
    if (count == 0) return;
    const bool more = count == kLinesCountedAfterExit && run.input_at_hand();
    run.reports.report(lines_after_exit(first, count, more));
}

// The menu's line: typed into `typed`, where Up finds it again, or a script's line as
// the console read it.
bool read_menu_line(Run& run, std::string& typed, std::string_view& line) {
    if (!run.console.input_is_terminal()) {
        const std::optional<std::string_view> read = read_script_line(run);
        if (read) line = *read;
        return read.has_value();
    }
    if (!read_answer(run, typed)) return false;
    line = typed;
    return true;
}

}  // namespace

int menu_loop(Run& run) {
    remove_leftovers();
    std::string typed;     // the line typed at the menu
    std::string_view str;  // the menu's line, typed or a script's
    for (;;) {
        draw_menu(run);
        await_choice(run);
        // At the end of input the same choice would come round for ever: it ends the
        // program the way choice 3 does, as does input that cannot be read.
        const bool read = read_menu_line(run, typed, str);
        const std::int16_t i = read ? choice_of(str) : 3;  // the choice made of it
        if (read && out_of_step_at_menu(run, str, i)) break;
        run.console.clrscr();
        dispatch(run, i);
        run.console.drop_rest_of_paste();
        if (run.out_of_step) break;
        if (i == 3) {
            if (read) report_lines_after_exit(run);
            break;
        }
    }
    sync_deferred_writes(run);
    run.console.finish();
    run.reports.write_messages_held_for_the_screen();
    return run.reports.anything_reported() ? 1 : 0;
}

}  // namespace zuzidez
