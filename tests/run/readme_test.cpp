// The screens README.md shows are the program's own, captured in tmux: this fails when
// they drift apart. With ZUZIDEZ_WRITE_README=1 it writes the captures into README.md.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/test_support.hpp"
#include "tests/support/tmux_session.hpp"

namespace {

// The screen's rows, trailing blanks and the empty rows at the bottom left out.
std::string screen_text(const VtermScreen& s) {
    std::string text;
    int last = 24;
    while (last >= 0 && s.row_text(last).empty())
        --last;
    for (int row = 0; row <= last; ++row)
        text += s.row_text(row) + "\n";
    return text;
}

void answer(TmuxSession& tmux, const std::string& text) {
    tmux.type(text);
    tmux.key("Enter");
}

bool row_starts(const VtermScreen& s, int row, const std::string& text) {
    return s.row_text(row).rfind(text, 0) == 0;
}

// Each screen as the README shows it, reached the way an operator reaches it.
std::map<std::string, std::string> capture_screens() {
    std::map<std::string, std::string> screens;
    TmuxSession tmux(program(), terminal_environment());
    auto capture = [&](const std::string& name,
                       const std::function<bool(const VtermScreen&)>& ready) {
        EXPECT_TRUE(tmux.wait_for(ready)) << name;
        screens[name] = screen_text(*tmux.snapshot());
    };
    capture("menu", menu_shown);
    answer(tmux, "1");
    // Each screen is captured at its last question, before that answer.
    const std::vector<std::string>& file = kWorkedExampleAnswers;
    constexpr std::size_t kPrivateName = 10;
    for (std::size_t k = 0; k < kPrivateName; ++k)
        answer(tmux, file[k]);
    capture("new-file", [](const VtermScreen& s) { return row_starts(s, 22, "Private name"); });
    for (std::size_t k = kPrivateName; k + 1 < file.size(); ++k)
        answer(tmux, file[k]);
    capture("tag-screen", [](const VtermScreen& s) { return row_starts(s, 23, "Export tag 6"); });
    answer(tmux, file.back());
    EXPECT_TRUE(tmux.wait_for(menu_shown));
    answer(tmux, "2");
    const std::vector<std::string>& conference = kWorkedExampleConference;
    for (std::size_t k = 0; k + 1 < conference.size(); ++k)
        answer(tmux, conference[k]);
    capture("add-conference",
            [](const VtermScreen& s) { return row_starts(s, 4, "Next message number"); });
    answer(tmux, conference.back());
    EXPECT_TRUE(tmux.wait_for(menu_shown));
    answer(tmux, "3");
    EXPECT_EQ(tmux.exit_status(), 0);
    return screens;
}

// The text between "<!-- screen: NAME -->" and the end of the code block after it.
struct Block {
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
};

Block find_block(const std::string& readme, const std::string& name) {
    Block b;
    const std::size_t mark = readme.find("<!-- screen: " + name + " -->");
    if (mark == std::string::npos) return b;
    const std::size_t fence = readme.find("```text\n", mark);
    if (fence == std::string::npos) return b;
    b.begin = fence + 8;
    b.end = readme.find("```\n", b.begin);
    return b;
}

TEST(Readme, ScreensAreTheProgramsOwn) {
    const std::map<std::string, std::string> screens = capture_screens();
    ASSERT_EQ(screens.size(), 4u);
    std::string readme = read_bytes(ZUZIDEZ_README);
    const bool write = std::getenv("ZUZIDEZ_WRITE_README") != nullptr;
    for (const auto& [name, text] : screens) {
        const Block b = find_block(readme, name);
        ASSERT_NE(b.end, std::string::npos) << "README.md has no screen " << name;
        if (write) {
            readme.replace(b.begin, b.end - b.begin, text);
        } else {
            EXPECT_EQ(readme.substr(b.begin, b.end - b.begin), text) << "screen " << name;
        }
    }
    if (write) std::ofstream(ZUZIDEZ_README, std::ios::binary) << readme;
}

}  // namespace
