#include "line_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace console {

LineReader::LineReader(Source source, std::size_t block)
    : source_(std::move(source)),
      buffer_(std::make_unique_for_overwrite<char[]>(block)),
      size_(block) {}

bool LineReader::fill() {
    if (ended_) return false;
    const std::ptrdiff_t n = source_(buffer_.get(), size_);
    if (n <= 0) {
        if (n < 0) error_ = errno;
        ended_ = true;
        return false;
    }
    begin_ = 0;
    end_ = static_cast<std::size_t>(n);
    return true;
}

bool LineReader::line_ready() const {
    if (ended_) return true;
    const char* begin = buffer_.get() + begin_;
    const char* end = buffer_.get() + end_;
    return std::find_if(begin, end, [](char c) { return c == '\n' || c == '\x1a'; }) != end;
}

std::optional<std::string> LineReader::next() {
    std::string line;
    text_length_ = 0;
    bool any = false;      // read anything at all, even the end
    bool on_line = false;  // a byte of this line came, kept or not
    bool cut = false;      // a NUL came: the answer's text ended there, as C's text does
    while (begin_ < end_ || fill()) {
        any = true;
        while (begin_ < end_) {
            const char byte = buffer_[begin_++];
            if (byte == '\n') return line;
            if (byte == '\x1a') {
                ended_ = true;
                begin_ = end_;
                if (!on_line) return std::nullopt;
                return line;
            }
            on_line = true;
            cut = cut || byte == '\0';
            if (cut || byte == '\r') continue;
            ++text_length_;
            if (line.size() < kLineBound) line.push_back(byte);
        }
    }
    if (!any) return std::nullopt;
    return line;
}

// Anything but a plain line already in the buffer: a CR, a NUL, a Ctrl-Z, a line longer
// than is kept, or one whose end is still to be read.
std::optional<std::string_view> LineReader::next_view_read_on() {
    std::optional<std::string> read = next();
    if (!read) return std::nullopt;
    assembled_ = std::move(*read);
    ++lines_;
    return assembled_;
}

}  // namespace console
