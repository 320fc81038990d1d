// Lines of standard input, read in blocks and cut into lines as the PC's line input
// delivered them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace console {

// The most bytes of a line that are kept: what a terminal's line editor holds. The rest
// of a longer line is read and dropped, so it never turns into the next answer.
constexpr std::size_t kLineBound = 4095;

class LineReader {
  public:
    // Fills a buffer with what input there is, blocking if need be; returns the bytes
    // read, or 0 or less at the end of input.
    using Source = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

    explicit LineReader(Source source, std::size_t block = 65536);

    // The next line, or nothing once the input has ended. Ctrl-Z (byte 26) ends the
    // input for good; the bytes before it still make a line.
    // A line comes without its line end and its CR bytes. A NUL ends its text: the rest
    // of the line is read and dropped.
    std::optional<std::string> next();
    // The next line's text alone into `text`; false once the input has ended, `text`
    // left as it was. Inline for a script's usual line, plain bytes up to its LF all in
    // the buffer: a batch reads six a dialogue.
    bool next_text(std::string& text) {
        const char* start = buffer_.get() + begin_;
        const char* stop = buffer_.get() + end_;
        const char* at = start;
        while (at < stop && *at != '\n' && *at != '\r' && *at != '\x1a' && *at != '\0')
            ++at;
        const auto length = static_cast<std::size_t>(at - start);
        if (at == stop || *at != '\n' || length > kLineBound) return next_text_read_on(text);
        text.assign(start, length);
        text_length_ = length;
        begin_ += length + 1;
        return true;
    }
    // The length the last line's text had as it came, bytes past kLineBound counted: what
    // a message quoting it says of a line it cut.
    std::uint64_t text_length() const { return text_length_; }
    // Whether next() has its answer without reading more: a whole line is buffered, or
    // the input has ended.
    bool line_ready() const;
    // 0 while the input is readable or once it simply ended; the errno of a read that
    // failed, which ended it too.
    int error() const { return error_; }

  private:
    bool fill();
    bool next_text_read_on(std::string& text);

    Source source_;
    // Left as the allocator gives it: only what a read fills is ever touched, so a short
    // input costs a page of the block, not all of it.
    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    int error_ = 0;
    std::uint64_t text_length_ = 0;
};

}  // namespace console
