// KOVA.CFG's bytes cut into lines for --check as they are read, a block at a time: of
// each line its number, its first bytes, its length, the little of the rest a judgement
// of it needs, and how it ends. A line of any length costs the same memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zuzidez {

// Fills `buffer` with up to `size` bytes and gives their count: 0 at the end, -1 with
// errno set when the bytes cannot be read.
using ReadBlock = std::function<long(char* buffer, std::size_t size)>;

// The blocks of an open descriptor, a read that a signal broke off taken again.
ReadBlock reading(int fd);

// CR CR LF, which a repair that adds a CR to every LF leaves on a line that had one, is
// one line end, so a line's number is the one an editor shows.
enum class Ending { cr_lf, lf, cr, cr_cr_lf, none };

// Enough of a line for its key text and for what a finding quotes; of the rest only
// what the checks need is kept, so a line of any length costs the same memory.
inline constexpr std::size_t kKeptBytes = 256;

// The digits past the kept bytes are counted up to this and no further: it tells every
// number a QWK packet's 16 bits hold from all larger ones.
inline constexpr std::uint32_t kRestValueCeiling = 65536;

struct Line {
    std::uint64_t number = 0;
    // The text's first kept bytes (a byte 26 is no text), valid while the line is taken.
    std::string_view kept;
    std::uint64_t length = 0;              // of the whole text
    bool rest_is_digits = true;            // the bytes past `kept`
    std::uint32_t rest_value = 0;          // their value, held at kRestValueCeiling
    std::optional<unsigned char> control;  // the first byte below 0x20 in the text
    bool all_nul = true;                   // no byte of the text but NUL
    int marks = 0;  // bytes 26 on the line, not counting one that ends the file
    Ending ending = Ending::none;
};

// Where the lines go, in the order they stand in the file.
class LineSink {
  public:
    // A line with its line end, or the last one without.
    virtual void take(const Line& line) = 0;
    // Bytes 26 after the last line end, with no text: they make no line, but the file
    // ends there.
    virtual void take_marks(const Line& line) = 0;
    // After the last line; `last_line` is the number of the file's last line, 0 for none.
    virtual void finish(std::uint64_t last_line) = 0;

  protected:
    ~LineSink() = default;
};

// Reads the bytes a block at a time and hands on their lines, of each the first
// `kept_bytes` bytes of its text.
class LineReader {
  public:
    LineReader(const ReadBlock& read, LineSink& sink, std::size_t kept_bytes = kKeptBytes);
    ~LineReader();

    // Reads one more block and hands on the lines it ends. False at the end of the bytes
    // and when they cannot be read (then read_error() holds the errno).
    bool next_block();
    std::optional<int> read_error() const;
    // After the end of the bytes: hands on the last line and the end.
    void finish();

  private:
    class Reading;
    std::unique_ptr<Reading> reading_;
};

}  // namespace zuzidez
