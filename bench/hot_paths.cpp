// The program's hot paths in process: painting a screen from the model, and writing
// one conference block.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "SOURCE/config_file.hpp"
#include "console/echo.hpp"
#include "console/painter.hpp"
#include "console/screen.hpp"
#include "tests/menu_screen.hpp"

namespace {

void PaintMenuFromNothing(benchmark::State& state) {
    console::Screen screen;
    draw_menu_screen(screen);
    std::size_t bytes = 0;
    for (auto _ : state) {
        console::Painter painter(console::TerminalProfile{});
        const std::string out = painter.update(screen, true);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(PaintMenuFromNothing);

void RepaintMenuAfterAChoice(benchmark::State& state) {
    console::Screen screen;
    draw_menu_screen(screen);
    console::Painter painter(console::TerminalProfile{});
    painter.update(screen, true);
    std::size_t bytes = 0;
    const console::EchoText typed = console::echo_text("4", console::Charset::utf8, true);
    for (auto _ : state) {
        // The choice echoed by the terminal, then the menu drawn again over it.
        painter.note_echo(typed, true);
        draw_menu_screen(screen);
        const std::string out = painter.update(screen, true);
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
