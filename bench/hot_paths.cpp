// The program's hot paths in process: painting a screen from the model, and writing
// one conference block.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "SOURCE/config_file.hpp"
#include "SOURCE/menu.hpp"
#include "console/console.hpp"
#include "console/line_editor.hpp"
#include "console/painter.hpp"
#include "console/screen.hpp"

namespace {

// The menu screen the program draws, drawn by the program's own menu on an unseen console.
console::Screen menu_screen() {
    console::start_unseen();
    zuzidez::draw_menu();
    return console::screen();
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

void WriteOneConferenceBlock(benchmark::State& state) {
    char pattern[] = "/tmp/zuzidez-hot-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const char* keys[] = {
        "CONF      = ", "  HUBNUM  = ", "  PRIVATE = ", "  TAG     = ", "  NEXTMSG = "};
    const char* answers[] = {"1\n", "12\n", "N\n", "A\n", "1\n"};
    for (auto _ : state) {
        zuzidez::ConfigFile file(zuzidez::ConfigFile::Mode::append);
        file.write("\n");
        for (int k = 0; k < 5; ++k) {
            file.write(keys[k]);
            file.write(answers[k]);
            file.flush();
        }
        file.close();
    }
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
}
BENCHMARK(WriteOneConferenceBlock);

}  // namespace

BENCHMARK_MAIN();
