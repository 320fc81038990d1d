#include "terminal_session.hpp"

#include <array>
#include <utility>

#include "console/painter/escapes.hpp"
#include "console/text/utf8.hpp"

namespace console {
namespace {

// Bracketed paste: the terminal marks pasted text, so its line ends are told from Enter.
using escape::kPasteMarksOff;
using escape::kPasteMarksOn;

}  // namespace

TerminalSession::TerminalSession(Screen& screen, TerminalPort& port, TerminalProfile profile,
                                 bool keys, bool newline_returns)
    : screen_(screen),
      port_(port),
      painter_(profile),
      editor_(screen, profile.charset == Charset::utf8, profile.charset == Charset::cp437),
      keys_(keys) {
    const Size size = port_.size();
    painter_.resize(size.columns, size.rows);
    painter_.set_newline_returns(newline_returns);
}

std::string TerminalSession::farewell() const {
    std::string out = painter_.farewell();
    if (paste_mode_on_) out += kPasteMarksOff;
    if (meta_mode_on_) out += escape::kMetaSendsEscapeRestored;
    return out;
}

// The modes keys are read in, asked for again after the terminal showed something else:
// after a stop, the farewell gave the terminal its own back.
std::string TerminalSession::modes_to_ask() {
    std::string bytes;
    if (!keys_ || !painter_.profile().escapes) return bytes;
    if (!paste_mode_on_) {
        bytes += kPasteMarksOn;
        paste_mode_on_ = true;
    }
    if (painter_.profile().meta_sends_escape && !meta_mode_on_) {
        bytes += escape::kMetaSendsEscapeOn;
        meta_mode_on_ = true;
    }
    return bytes;
}

void TerminalSession::refresh() {
    if (!painting_) return;
    const TerminalPort::Events events = port_.take_events();
    if (events.resized) {
        const Size size = port_.size();
        painter_.resize(size.columns, size.rows);  // paints again only if the size changed
    }
    if (events.reshaped) painter_.invalidate();
    if (events.content_lost) {
        painter_.invalidate();
        paste_mode_on_ = false;
        meta_mode_on_ = false;
    }
    std::string bytes = modes_to_ask();
    bytes += painter_.update(screen_);
    bytes += bells();
    if (!bytes.empty() && !port_.write(bytes)) {
        painting_ = false;  // the terminal is gone; the file still gets every answer
        port_.set_farewell({});
        return;
    }
    // Most refreshes leave the last row of text where it was.
    std::string now = farewell();
    if (now != farewell_set_) {
        port_.set_farewell(now);
        farewell_set_ = std::move(now);
    }
}

// One bell for whatever rang since the last paint: a full line, a paste's rest dropped.
std::string TerminalSession::bells() {
    const bool line_full = editor_.take_bell();
    const bool paste_dropped = std::exchange(paste_bell_, false);
    return line_full || paste_dropped ? std::string(1, escape::kBell) : std::string();
}

void TerminalSession::finish() {
    if (!painting_) return;
    port_.take_events();
    painter_.leave_black_to_the_terminal();
    std::string bytes = painter_.update(screen_);
    bytes += bells();
    bytes += farewell();
    paste_mode_on_ = false;
    meta_mode_on_ = false;
    port_.set_farewell({});
    farewell_set_.clear();
    port_.write(bytes);
}

TerminalPort::Read TerminalSession::read_input(char* buffer, std::size_t size) {
    for (;;) {
        refresh();
        const TerminalPort::Read read = port_.read(buffer, size, -1);
        if (read.status != TerminalPort::Status::interrupted) return read;
    }
}

TerminalSession::LineEnd TerminalSession::read_line(std::string& line,
                                                    std::span<const std::string> recall) {
    if (ended_) return LineEnd::end_of_input;
    editor_.begin(recall);
    for (;;) {
        // The screen is painted when the program is about to wait, not before: a line
        // typed ahead is shown with its prompt in one write, and a paste of many
        // answers ends in one screen, not one for each. Once the input has ended no
        // wait comes: it is painted now.
        if (const std::optional<LineEnd> end = take_keys(line)) {
            if (ended_) refresh();
            return *end;
        }
        refresh();
        if (!fill_keys(!pending_.empty())) return LineEnd::hung_up;
    }
}

// Reads more keys; with `complete_wanted` only briefly, and when nothing comes what is
// pending counts as whole.
bool TerminalSession::fill_keys(bool complete_wanted) {
    std::array<char, 4096> buffer;
    for (;;) {
        const TerminalPort::Read read =
            port_.read(buffer.data(), buffer.size(),
                       complete_wanted ? painter_.profile().sequence_wait_ms : -1);
        switch (read.status) {
            case TerminalPort::Status::ready:
                pending_.append(buffer.data(), read.bytes);
                pending_complete_ = false;
                return true;
            case TerminalPort::Status::timed_out:
                pending_complete_ = true;
                return true;
            case TerminalPort::Status::interrupted:
                refresh();
                continue;
            case TerminalPort::Status::ended:
            case TerminalPort::Status::hung_up:
            case TerminalPort::Status::failed:
                return false;
        }
    }
}

// How much of a run of printable bytes to take now: a UTF-8 character cut by the end of
// what was read waits for its other bytes.
std::size_t TerminalSession::text_to_take(std::string_view run, bool complete) const {
    if (complete || painter_.profile().charset != Charset::utf8) return run.size();
    for (std::size_t back = 1; back <= 3 && back <= run.size(); ++back) {
        const std::string_view tail = run.substr(run.size() - back);
        if ((static_cast<unsigned char>(tail[0]) & 0xC0) == 0x80) continue;
        return incomplete_utf8(tail) ? run.size() - back : run.size();
    }
    return run.size();
}

// The LF right after a CR that ended a line belongs to that line end.
bool TerminalSession::line_feed_of_return(std::string_view rest) {
    if (!drop_line_feed_) return false;
    drop_line_feed_ = false;
    return rest[0] == '\n';
}

// A paste answers the dialogue it began in: what is left of it when the dialogue ends
// would otherwise choose from the menu.
void TerminalSession::drop_rest_of_paste() {
    if (!in_paste_) return;
    dropping_paste_ = true;
    paste_text_dropped_ = false;
    pending_.erase(0, drop_paste(pending_));
    if (pending_.empty()) pending_complete_ = false;
}

// Drops the paste's keys from the front of `keys`, up to and with its end mark; stops
// short of a sequence still on its way. Returns the bytes dropped.
std::size_t TerminalSession::drop_paste(std::string_view keys) {
    std::size_t at = 0;
    while (at < keys.size() && dropping_paste_) {
        const KeyPress press = next_key(keys.substr(at), pending_complete_);
        if (press.length == 0) break;
        at += press.length;
        if (press.key == Key::paste_end) {
            dropping_paste_ = false;
            in_paste_ = false;
        } else if ((press.key == Key::text || press.key == Key::enter) && !paste_text_dropped_) {
            paste_text_dropped_ = true;
            paste_bell_ = true;
        }
    }
    return at;
}

std::optional<TerminalSession::LineEnd> TerminalSession::take_keys(std::string& line) {
    std::size_t at = 0;
    std::optional<LineEnd> end;
    while (at < pending_.size() && !end) {
        const std::string_view rest = std::string_view(pending_).substr(at);
        if (line_feed_of_return(rest)) {
            ++at;
            continue;
        }
        if (dropping_paste_) {
            at += drop_paste(rest);
            if (dropping_paste_) break;  // its end mark is still to come
            continue;
        }
        KeyPress press = next_key(rest, pending_complete_);
        if (press.key == Key::text)
            press.length = text_to_take(rest.substr(0, press.length),
                                        pending_complete_ || press.length < rest.size());
        if (press.length == 0) break;  // the rest is still on its way
        at += press.length;
        const std::string_view text = rest.substr(0, press.length);

        if (press.key == Key::paste_start || press.key == Key::paste_end) {
            in_paste_ = press.key == Key::paste_start;
            continue;
        }
        // Pasted text is typed text and line ends; no other byte of it is a key.
        if (in_paste_ && press.key != Key::text && press.key != Key::enter) continue;
        // The editor sees Ctrl-L too: after Ctrl-X it is the key that ends the prefix.
        if (press.key == Key::repaint) painter_.invalidate();
        const LineEditor::Outcome outcome = editor_.press(press.key, text);
        if (outcome == LineEditor::Outcome::editing) continue;
        if (outcome == LineEditor::Outcome::input_ended) {
            ended_ = true;
            end = LineEnd::end_of_input;
            break;
        }
        if (outcome == LineEditor::Outcome::last_line) ended_ = true;
        // A CR LF is one line end, not two, wherever the reads cut it: a paste the
        // terminal does not mark (the Linux console's) comes in reads of its own size.
        if (text[0] == '\r') {
            if (at < pending_.size()) {
                if (pending_[at] == '\n') ++at;
            } else {
                drop_line_feed_ = true;
            }
        }
        line = editor_.take_line();
        end = LineEnd::line;
    }
    pending_.erase(0, at);
    if (pending_.empty()) pending_complete_ = false;
    return end;
}

}  // namespace console
