// A screen model shown on a terminal: the painter keeps the terminal showing the model,
// and at the terminal the line editor takes the keys and draws the answer in the model.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "console/input/line_editor.hpp"
#include "console/painter/painter.hpp"
#include "console/painter/terminal_profile.hpp"
#include "console/screen/screen.hpp"
#include "terminal_port.hpp"

namespace console {

class TerminalSession {
  public:
    // `keys`: the lines are typed at this terminal (else they come from a file or pipe
    // and are not shown).
    TerminalSession(Screen& screen, TerminalPort& port, TerminalProfile profile, bool keys,
                    bool newline_returns);

    // Brings the terminal up to the model, in one write.
    void refresh();
    // The last refresh: the terminal left usable, default colours, the cursor below
    // the last text.
    void finish();
    bool painting() const { return painting_; }
    // Whether keys typed ahead are waiting to be taken: the next line needs no wait.
    bool typed_ahead() const { return !pending_.empty(); }

    enum class LineEnd { line, end_of_input, hung_up };
    // One line typed at the terminal, edited and shown in the model as it is typed; Up
    // and Down call back the answers of `recall`, newest first.
    LineEnd read_line(std::string& line, std::span<const std::string> recall = {});

    // For input from a file or pipe: paints, waits for input, reads what there is.
    TerminalPort::Read read_input(char* buffer, std::size_t size);

    // Drops the unread rest of a paste now in progress: the keys pending up to its end
    // mark, and those that come later until the mark does. The bell rings if text was
    // dropped. Keys after the mark, and keys that are no paste, are kept.
    void drop_rest_of_paste();

  private:
    bool fill_keys(bool complete_wanted);
    std::optional<LineEnd> take_keys(std::string& line);
    bool line_feed_of_return(std::string_view rest);
    std::size_t drop_paste(std::string_view keys);
    std::size_t text_to_take(std::string_view run, bool complete) const;
    std::string bells();
    std::string modes_to_ask();
    std::string farewell() const;

    Screen& screen_;
    TerminalPort& port_;
    Painter painter_;
    LineEditor editor_;
    bool keys_;
    bool painting_ = true;
    bool paste_mode_on_ = false;  // the terminal was asked for bracketed paste
    bool meta_mode_on_ = false;   // xterm was asked to send Esc for Alt
    std::string farewell_set_;    // what the port sends if a signal ends the program

    std::string pending_;            // keys read but not yet taken
    bool pending_complete_ = false;  // nothing more came after them
    bool in_paste_ = false;
    bool dropping_paste_ = false;  // the rest of a paste goes, up to its end mark
    bool paste_text_dropped_ = false;
    bool paste_bell_ = false;      // to ring at the next paint
    bool drop_line_feed_ = false;  // a CR that ended a line was the last byte read
    bool ended_ = false;
};

}  // namespace console
