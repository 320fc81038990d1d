/*
 * Feeds LineReader from sources held in memory and checks the lines it hands back, so no terminal
 * or file is needed. A small input struct supplies the bytes in chunks of a set size and counts
 * the reads, and a helper gathers the lines through either of the reader's two calls. A table of
 * inputs runs through both calls at several chunk sizes. The other tests cover the length bound,
 * the number of reads, and how the end of the input is told apart from a failed read.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "console/input/line_reader.hpp"

using console::kLineBound;
using console::LineReader;
using namespace std::string_literals;

namespace {

// Input handed over in chunks of `chunk` bytes, counting the reads.
struct ChunkedInput {
    std::string bytes;
    std::size_t chunk;
    std::size_t at = 0;
    int reads = 0;

    // The callback holds `this`, so the struct must stay in place and outlive the reader. Once all
    // bytes are handed out n is 0, which stands for the end of the input.
    LineReader reader(std::size_t block = 65536) {
        return LineReader(
            [this](char* buffer, std::size_t size) -> std::ptrdiff_t {
                ++reads;
                const std::size_t n = std::min({chunk, size, bytes.size() - at});
                bytes.copy(buffer, n, at);
                at += n;
                return static_cast<std::ptrdiff_t>(n);
            },
            block);
    }
};

// Every line, through next() or through next_text(), which copies a plain line at once.
std::vector<std::string> all_lines(const std::string& input, std::size_t chunk, bool as_text) {
    ChunkedInput in{input, chunk};
    LineReader reader = in.reader();
    std::vector<std::string> lines;
    if (as_text) {
        // One string serves all the calls, so next_text() has to replace what the last line left
        // in it.
        for (std::string line; reader.next_text(line);)
            lines.push_back(line);
    } else {
        while (auto line = reader.next())
            lines.push_back(*line);
    }
    return lines;
}

TEST(LineReader, CutsLinesAsTheLineInputDelivers) {
    // Inputs with a NUL carry the s suffix, which keeps the literal's full length; built from a
    // plain pointer they would stop at the NUL. Literals are split after \x1a because a hex escape
    // takes in all the hex digits that follow, and the next letter there is one.
    const struct {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"plain lines", "1\nabc\n", {"1", "abc"}},
        {"empty lines count", "\n\n", {"", ""}},
        {"CR dropped anywhere", "a\rb\r\n\r\n", {"ab", ""}},
        {"last line without LF", "x\nlast", {"x", "last"}},
        {"nothing at all", "", {}},
        {"Ctrl-Z ends the input, bytes before it delivered",
         "a\nbc\x1a"
         "d\nzz\n",
         {"a", "bc"}},
        {"Ctrl-Z at a line start",
         "a\n\x1a"
         "b\n",
         {"a"}},
        {"blanks and 8-bit bytes kept", "  x \xE9\xFF\n", {"  x \xE9\xFF"}},
        // As C's stored text ends at a NUL: the rest of its line is read and dropped.
        {"a NUL ends the answer", "first\na\0b\nnext\n"s, {"first", "a", "next"}},
        {"a NUL first gives an empty answer", "\0abc\n\n"s, {"", ""}},
        {"a NUL before a CR LF", "a\r\nb\0c\r\nd\r\n"s, {"a", "b", "d"}},
        {"a NUL in the last line without LF", "x\nlast\0more"s, {"x", "last"}},
        {"Ctrl-Z after a NUL still ends the input",
         "a\0b\x1a"
         "c\nd\n"s,
         {"a"}},
        {"a NUL past the line bound",
         std::string(kLineBound + 10, 'n') + "\0x\ny\n"s,
         {std::string(kLineBound, 'n'), "y"}},
    };
    for (const auto& c : cases) {
        for (const bool as_text : {false, true}) {
            // Chunks of one byte put a read boundary between any two bytes, such as a CR and its
            // LF; 4096 hands a short input over whole.
            for (std::size_t chunk : {1u, 3u, 4096u}) {
                EXPECT_EQ(all_lines(c.input, chunk, as_text), c.lines)
                    << c.name << ", chunk " << chunk << (as_text ? ", next_text" : ", next");
            }
        }
    }
}

TEST(LineReader, BoundsALongLineAndDropsItsRest) {
    // The third line, 1048576 bytes, is sixteen chunks long, so its rest has to be dropped across
    // reads.
    const std::string input = std::string(kLineBound, 'a') + "\n" +
                              std::string(kLineBound + 1, 'b') + "\n" + std::string(1 << 20, 'c') +
                              "\nnext\n";
    ChunkedInput in{input, 65536};
    LineReader reader = in.reader();
    auto exact = reader.next();
    ASSERT_TRUE(exact);
    EXPECT_EQ(*exact, std::string(kLineBound, 'a'));
    auto one_over = reader.next();
    ASSERT_TRUE(one_over);
    EXPECT_EQ(*one_over, std::string(kLineBound, 'b'));
    auto huge = reader.next();
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->size(), kLineBound);
    auto next = reader.next();
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, "next");  // nothing of the long lines turned into an answer
    EXPECT_FALSE(reader.next());
}

// The bound the README gives, 4095 bytes, at its edge: a line of 4095 is whole, one of
// 4096 loses its last byte.
TEST(LineReader, KeepsLinesUpTo4095Bytes) {
    // The numbers are written out, so a changed kLineBound fails here, while the tests that use
    // the constant would follow it.
    for (const std::size_t length : {4094u, 4095u, 4096u}) {
        SCOPED_TRACE(length);
        ChunkedInput in{std::string(length, 'a') + "\nnext\n", 65536};
        LineReader reader = in.reader();
        const auto line = reader.next();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->size(), std::min<std::size_t>(length, 4095));
        EXPECT_EQ(reader.next(), "next");
    }
}

TEST(LineReader, ReadsInBlocksNotBytes) {
    std::string input;
    for (int n = 0; n < 2000; ++n)
        input += "line " + std::to_string(n) + "\n";
    ChunkedInput in{input, 1 << 20};
    LineReader reader = in.reader(4096);
    int lines = 0;
    while (reader.next())
        ++lines;
    EXPECT_EQ(lines, 2000);
    // The input is 18890 bytes, so the limit is 4 + 2 = 6: four full blocks, a partial one and the
    // read that finds the end.
    EXPECT_LE(in.reads, static_cast<int>(input.size() / 4096) + 2);
}

TEST(LineReader, StaysEndedAfterTheEnd) {
    ChunkedInput in{"a\n", 10};
    LineReader reader = in.reader();
    EXPECT_TRUE(reader.next());
    EXPECT_FALSE(reader.next());
    // Counted once the end has been seen: a further next() must not ask the source again.
    const int reads = in.reads;
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(in.reads, reads);
}

// A read that fails ends the input as its end does, but says why; a partial last line
// read before it is still a line.
TEST(LineReader, TellsAFailedReadFromTheEnd) {
    const struct {
        const char* name;
        std::ptrdiff_t last_read;
        int error;
    } cases[] = {{"the end", 0, 0}, {"a failed read", -1, EIO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        LineReader reader([&](char* buffer, std::size_t) -> std::ptrdiff_t {
            if (reads++ == 0) {
                std::memcpy(buffer, "a\nb", 3);
                return 3;
            }
            errno = c.error;
            return c.last_read;
        });
        EXPECT_EQ(reader.next(), "a");
        EXPECT_EQ(reader.error(), 0);
        // The first read leaves "b" without its LF, so this call has to read again and meets the
        // end or the failure, yet still returns the line.
        EXPECT_EQ(reader.next(), "b");
        EXPECT_FALSE(reader.next());
        EXPECT_EQ(reader.error(), c.error);
    }
}

}  // namespace
