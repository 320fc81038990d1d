// A terminal for a session to run on without tmux: the keys come from a script of
// reads, and what the session writes goes into a real terminal emulator (libvterm).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/terminal/terminal_port.hpp"
#include "vterm_screen.hpp"

class EmulatedTerminal final : public console::TerminalPort {
  public:
    explicit EmulatedTerminal(int columns = 80, int rows = 25);

    // The bytes of the next read, as a terminal delivers a burst of keys.
    void type(std::string bytes) { reads_.emplace_back(std::move(bytes)); }
    // Nothing more comes for a while here: a short wait times out.
    void pause() { reads_.emplace_back(std::nullopt); }
    void resize(int columns, int rows);
    // The terminal showed something else meanwhile, as after a stop.
    void lose_content() { content_lost_ = true; }

    const VtermScreen& shown() const { return vt_; }
    const std::string& written() const { return written_; }
    // How long each read that was to wait asked to wait, in milliseconds, in order.
    const std::vector<int>& waits() const { return waits_; }
    int writes() const { return writes_; }

    Read read(char* buffer, std::size_t size, int timeout_ms) override;
    bool write(std::string_view bytes) override;
    console::Size size() override;
    Events take_events() override;
    void set_farewell(std::string_view) override {}

  private:
    int columns_;
    int rows_;
    VtermScreen vt_;
    std::deque<std::optional<std::string>> reads_;
    bool resized_ = false;
    bool content_lost_ = false;
    bool reshaped_ = false;
    console::Size asked_;
    std::string written_;
    int writes_ = 0;
    std::vector<int> waits_;
};
