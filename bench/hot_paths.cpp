// The program's hot paths in process: painting a screen from the model, one question
// step of a dialogue as the painter takes it, and writing one conference block. With
// --question-steps it paints only the question steps, each between callgrind's
// collection toggles, and prints how many and how many cells they changed.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "SOURCE/dialogues/menu.hpp"
#include "SOURCE/run/run.hpp"
#include "SOURCE/writer/config_file.hpp"
#include "console/console.hpp"
#include "console/input/line_editor.hpp"
#include "console/painter/painter.hpp"
#include "console/screen/screen.hpp"
#include "console/terminal/terminal_port.hpp"
#include "tests/support/dialogue_fixture.hpp"

namespace {

// The menu screen the program draws, drawn by the program's own menu on an unseen console.
console::Screen menu_screen() {
    zuzidez::Run run{console::Console::unseen()};
    zuzidez::draw_menu(run);
    return run.console.screen();
}

// A terminal that types a script, one burst a read, and keeps the model as the program
// had it painted before each read.
class ScriptedTerminal final : public console::TerminalPort {
  public:
    explicit ScriptedTerminal(std::deque<std::string> bursts) : bursts_(std::move(bursts)) {}
    Read read(char* buffer, std::size_t size, int timeout_ms) override {
        if (timeout_ms >= 0) return {Status::timed_out};
        if (console) painted.push_back(console->screen());
        if (bursts_.empty()) return {Status::hung_up};
        const std::string next = std::move(bursts_.front());
        bursts_.pop_front();
        const std::size_t n = std::min(size, next.size());
        std::memcpy(buffer, next.data(), n);
        return {Status::ready, n};
    }
    bool write(std::string_view) override { return true; }
    console::Size size() override { return {80, 25}; }
    Events take_events() override { return {}; }
    void set_farewell(std::string_view) override {}

    std::vector<console::Screen> painted;
    const console::Console* console = nullptr;  // whose model is painted

  private:
    std::deque<std::string> bursts_;
};

struct QuestionStep {
    console::Screen before;  // the answer typed
    console::Screen after;   // the next question asked
    int changed_cells = 0;
};

int changed_cells(const console::Screen& a, const console::Screen& b) {
    int n = 0;
    for (int row = 0; row < console::kRows; ++row) {
        for (int column = 0; column < console::kColumns; ++column) {
            if (!(a.cell(column, row) == b.cell(column, row))) ++n;
        }
    }
    return n;
}

// The question steps of the first screen of a new file: the real dialogue at a terminal
// that types each answer, then Enter.
std::vector<QuestionStep> question_steps() {
    const std::vector<std::string> answers(kTypedNewFileAnswers.begin(),
                                           kTypedNewFileAnswers.begin() + kFirstScreenAnswers);
    std::deque<std::string> bursts = {"1", "\r"};
    for (const std::string& a : answers) {
        bursts.push_back(a);
        bursts.push_back("\r");
    }
    char pattern[] = "/tmp/zuzidez-hot-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ScriptedTerminal terminal(bursts);
    // The answers end before the dialogue does, on purpose: its report is no news.
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    {
        zuzidez::Run run(console::Console::on_terminal(terminal, console::TerminalProfile{}),
                         nowhere != nullptr ? nowhere : stderr);
        terminal.console = &run.console;
        zuzidez::menu_loop(run);
        terminal.console = nullptr;
    }
    if (nowhere != nullptr) std::fclose(nowhere);
    std::filesystem::current_path(was);
    std::filesystem::remove_all(dir);
    // Painted before each read: the menu, "1", the first question, then for each answer
    // the answer typed and the next question. The last answer leads to the tag screen.
    std::vector<QuestionStep> steps;
    for (std::size_t answer = 0; answer + 1 < answers.size(); ++answer) {
        const std::size_t typed = 3 + 2 * answer;
        if (typed + 1 >= terminal.painted.size()) break;
        QuestionStep s{terminal.painted[typed], terminal.painted[typed + 1], 0};
        s.changed_cells = changed_cells(s.before, s.after);
        steps.push_back(s);
    }
    return steps;
}

void PaintMenuFromNothing(benchmark::State& state) {
    const console::Screen screen = menu_screen();
    std::size_t bytes = 0;
    for (auto _ : state) {
        console::Painter painter(console::TerminalProfile{});
        const std::string out = painter.update(screen);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(PaintMenuFromNothing);

void RepaintMenuAfterAChoice(benchmark::State& state) {
    const console::Screen menu = menu_screen();
    console::Screen screen = menu;
    console::Painter painter(console::TerminalProfile{});
    painter.update(screen);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The choice typed and painted, then the menu drawn again over it.
        console::LineEditor editor(screen, true, false);
        editor.begin();
        editor.press(console::Key::text, "4");
        editor.press(console::Key::enter);
        painter.update(screen);
        screen = menu;
        const std::string out = painter.update(screen);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(RepaintMenuAfterAChoice);

// One question step: the answer on the screen, then the next question painted.
void PaintAQuestionStep(benchmark::State& state) {
    const std::vector<QuestionStep> steps = question_steps();
    const QuestionStep& step = steps.at(steps.size() / 2);
    console::Painter painter(console::TerminalProfile{});
    std::size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        painter.update(step.before);
        state.ResumeTiming();
        const std::string out = painter.update(step.after);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["changed_cells"] = step.changed_cells;
}
BENCHMARK(PaintAQuestionStep);

void WriteOneConferenceBlock(benchmark::State& state) {
    char pattern[] = "/tmp/zuzidez-hot-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const char* keys[] = {
        "CONF      = ", "  HUBNUM  = ", "  PRIVATE = ", "  TAG     = ", "  NEXTMSG = "};
    const char* answers[] = {"1\n", "12\n", "N\n", "A\n", "1\n"};
    zuzidez::HeldFile held;
    for (auto _ : state) {
        zuzidez::ConfigFile file(zuzidez::ConfigFile::Mode::append, held);
        if (file.open()) state.SkipWithError("KOVA.CFG cannot be opened");
        file.write("\n");
        for (int k = 0; k < 5; ++k) {
            file.write(keys[k]);
            file.write(answers[k]);
        }
        file.commit(false);
    }
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
}
BENCHMARK(WriteOneConferenceBlock);

// Each question step painted once, callgrind collecting inside the second update only.
int paint_question_steps_for_callgrind() {
    const std::vector<QuestionStep> steps = question_steps();
    long cells = 0;
    std::size_t bytes = 0;
    for (const QuestionStep& s : steps) {
        console::Painter painter(console::TerminalProfile{});
        painter.update(s.before);
        CALLGRIND_TOGGLE_COLLECT;
        const std::string out = painter.update(s.after);
        CALLGRIND_TOGGLE_COLLECT;
        bytes += out.size();
        cells += s.changed_cells;
    }
    std::printf("updates %zu changed_cells %ld bytes %zu\n", steps.size(), cells, bytes);
    return steps.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--question-steps") == 0)
        return paint_question_steps_for_callgrind();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
