#include "config_lines.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "SOURCE/files/system_calls.hpp"

namespace zuzidez {
namespace {

// Larger blocks made the kernel's copy into them slower on the machine measured.
constexpr std::size_t kBlockBytes = 64 * 1024;

// The first byte below 0x20 from `p`, or `end`, looked for a word at a time while none
// is there.
const char* find_control(const char* p, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    const auto has_control = [](const char* at) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        return ((word - kOnes * 0x20) & ~word & kHighBits) != 0;
    };
    // Long answers are passed over 32 bytes at a time, short lines 8.
    while (end - p >= 32 &&
           !(has_control(p) || has_control(p + 8) || has_control(p + 16) || has_control(p + 24)))
        p += 32;
    while (end - p >= 8 && !has_control(p))
        p += 8;
    while (p < end && static_cast<unsigned char>(*p) >= 0x20)
        ++p;
    return p;
}

// Cuts bytes into lines at CR LF, a lone LF or a lone CR, however the blocks they come
// in cut them.
class LineSplitter {
  public:
    LineSplitter(LineSink& sink, std::size_t kept_bytes) : sink_(sink), kept_bytes_(kept_bytes) {
        line_.kept.reserve(kept_bytes_);
    }

    void take(std::string_view block) {
        if (block.empty()) return;
        const char* p = block.data();
        const char* const end = p + block.size();
        if (after_cr_) {
            after_cr_ = false;
            if (*p == '\n') ++p;
            end_line(p == block.data() ? Ending::cr : Ending::cr_lf);
        }
        while (p < end) {
            const char* const control = find_control(p, end);
            add_text(p, control);
            if (control == end) break;
            p = take_control(control, end);
        }
        last_byte_is_mark_ = block.back() == '\x1a';
    }

    // The bytes have ended: the last line is handed on, then the end.
    void finish() {
        if (after_cr_) {
            end_line(Ending::cr);
        } else if (line_.length > 0 || line_.marks > 0) {
            // The file's last byte, when it is 26, is the one place a DOS mark may stand.
            if (last_byte_is_mark_) --line_.marks;
            line_.ending = Ending::none;
            line_.number = ++lines_;
            // Marks alone make no line, but the file ends there.
            if (line_.length > 0) {
                sink_.take(line_);
            } else {
                sink_.take_marks(line_);
            }
        }
        sink_.finish(lines_);
    }

  private:
    // Returns where the bytes after the control byte at `at` begin.
    const char* take_control(const char* at, const char* end) {
        switch (*at) {
            case '\n':
                end_line(Ending::lf);
                return at + 1;
            case '\r':
                if (at + 1 == end) {
                    after_cr_ = true;  // the next block says whether LF follows
                    return end;
                }
                end_line(at[1] == '\n' ? Ending::cr_lf : Ending::cr);
                return at[1] == '\n' ? at + 2 : at + 1;
            case '\x1a':
                ++line_.marks;
                return at + 1;
            default:
                if (!line_.control) line_.control = static_cast<unsigned char>(*at);
                add_text(at, at + 1, *at == '\0');
                return at + 1;
        }
    }

    void add_text(const char* from, const char* to, bool nul = false) {
        if (from != to) line_.all_nul = line_.all_nul && nul;
        line_.length += static_cast<std::uint64_t>(to - from);
        const std::size_t room = kept_bytes_ - line_.kept.size();
        const std::size_t kept = std::min(room, static_cast<std::size_t>(to - from));
        line_.kept.append(from, kept);
        add_rest_digits(from + kept, to);
    }

    // Past the kept bytes a number is all a judgement still needs of a line.
    void add_rest_digits(const char* from, const char* to) {
        for (const char* p = from; p < to && line_.rest_is_digits; ++p) {
            if (*p < '0' || *p > '9') {
                line_.rest_is_digits = false;
                break;
            }
            line_.rest_value = std::min(
                kRestValueCeiling, line_.rest_value * 10 + static_cast<std::uint32_t>(*p - '0'));
        }
    }

    void end_line(Ending ending) {
        line_.ending = ending;
        line_.number = ++lines_;
        sink_.take(line_);
        line_.kept.clear();
        line_.length = 0;
        line_.rest_is_digits = true;
        line_.rest_value = 0;
        line_.control.reset();
        line_.all_nul = true;
        line_.marks = 0;
    }

    LineSink& sink_;
    const std::size_t kept_bytes_;
    Line line_;
    std::uint64_t lines_ = 0;
    bool after_cr_ = false;
    bool last_byte_is_mark_ = false;
};

}  // namespace

// ---- Blocks to lines

class LineReader::Reading {
  public:
    Reading(const ReadBlock& read, LineSink& sink, std::size_t kept_bytes)
        : read_(read), lines_(sink, kept_bytes), block_(kBlockBytes) {}

    bool next_block() {
        const long n = read_(block_.data(), block_.size());
        if (n < 0) {
            error_ = errno;
            return false;
        }
        if (n == 0) return false;
        // What the lines meet on their way, a failed write of findings, is then told by
        // its own errno, not one the read left behind.
        errno = 0;
        lines_.take(std::string_view(block_.data(), static_cast<std::size_t>(n)));
        return true;
    }

    std::optional<int> error() const { return error_; }
    void finish() { lines_.finish(); }

  private:
    const ReadBlock& read_;
    LineSplitter lines_;
    std::vector<char> block_;
    std::optional<int> error_;
};

LineReader::LineReader(const ReadBlock& read, LineSink& sink, std::size_t kept_bytes)
    : reading_(std::make_unique<Reading>(read, sink, kept_bytes)) {}

LineReader::~LineReader() = default;

bool LineReader::next_block() {
    return reading_->next_block();
}

std::optional<int> LineReader::read_error() const {
    return reading_->error();
}

void LineReader::finish() {
    reading_->finish();
}

ReadBlock reading(int fd) {
    return [fd](char* buffer, std::size_t size) -> long {
        for (;;) {
            const ssize_t n = sys::calls().read(fd, buffer, size);
            if (n >= 0 || errno != EINTR) return static_cast<long>(n);
        }
    };
}

}  // namespace zuzidez
