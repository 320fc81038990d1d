// Lines of standard input, read in blocks and cut into lines as the PC's line input
// delivered them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The most bytes of a line that are kept: what a terminal's line editor holds. The rest
// of a longer line is read and dropped, so it never turns into the next answer.
constexpr std::size_t kLineBound = 4095;

class LineReader {
    // The bytes a plain line's text holds none of: its end, and what is read the
    // careful way (a CR, Ctrl-Z, a NUL).
    static constexpr std::array<bool, 256> kStopsPlainText = [] {
        std::array<bool, 256> stops{};
        for (const unsigned char c : {'\n', '\r', '\x1a', '\0'})
            stops[c] = true;
        return stops;
    }();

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
    // left as it was.
    bool next_text(std::string& text) {
        const std::optional<std::string_view> line = next_view();
        if (!line) return false;
        text.assign(*line);
        return true;
    }
    // The same as a view, good until the next line is asked for: of the buffer itself
    // for a script's usual line, plain bytes up to its LF all in the buffer (a batch
    // reads six a dialogue, none of them copied), else of the line put together.
    [[gnu::always_inline]] std::optional<std::string_view> next_view() {
        const char* start = buffer_.get() + begin_;
        const char* stop = buffer_.get() + end_;
        const char* at = start;
        while (at < stop && !kStopsPlainText[static_cast<unsigned char>(*at)])
            ++at;
        const auto length = static_cast<std::size_t>(at - start);
        if (at == stop || *at != '\n' || length > kLineBound) return next_view_read_on();
        text_length_ = length;
        begin_ += length + 1;
        ++lines_;
        return std::string_view(start, length);
    }
    // How many lines next_text and next_view have handed out.
    std::uint64_t lines() const { return lines_; }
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
    std::optional<std::string_view> next_view_read_on();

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
    std::uint64_t lines_ = 0;
    std::string assembled_;  // the last line, where it was not whole in the buffer
};

}  // namespace console
