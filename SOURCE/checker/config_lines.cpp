#include "config_lines.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "SOURCE/files/system_calls.hpp"

namespace zuzidez {
namespace {

// Larger blocks made the kernel's copy into them slower on the machine measured.
constexpr std::size_t kBlockBytes = 64 * 1024;

// The bytes below it are control bytes: the line ends, the DOS mark, and what no answer
// may hold.
constexpr unsigned char kFirstTextByte = 0x20;

// Control bytes are looked for this many at a time, a bit for each byte: a short line's
// end then costs a few instructions and no branch that guesses each line's length.
constexpr std::size_t kScanBytes = 64;

// Bit k is set where byte k of the kScanBytes bytes at `bytes` is a control byte.
std::uint64_t control_bits(const char* bytes) {
#if defined(__SSE2__)
    const __m128i last_control = _mm_set1_epi8(kFirstTextByte - 1);
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < kScanBytes / 16; ++k) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(sixteen, last_control), sixteen);
        bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(control))} << (16 * k);
    }
    return bits;
#else
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < kScanBytes; ++k)
        bits |= std::uint64_t{static_cast<unsigned char>(bytes[k]) < kFirstTextByte} << k;
    return bits;
#endif
}

// The control bits of the kScanBytes bytes of `block` from `chunk` on; past its end there
// are none.
std::uint64_t controls_in(std::string_view block, std::size_t chunk) {
    const std::size_t left = block.size() - chunk;
    if (left >= kScanBytes) return control_bits(block.data() + chunk);
    char tail[kScanBytes];
    std::memset(tail, kFirstTextByte, sizeof tail);
    std::memcpy(tail, block.data() + chunk, left);
    return control_bits(tail);
}

// Cuts bytes into lines at CR LF, CR CR LF, a lone LF or a lone CR, however the blocks
// they come in cut them. A line's kept text is handed on where it stands in its block; only a line
// that runs on into the next block, or that a byte 26 breaks, has its kept bytes copied.
class LineSplitter {
  public:
    LineSplitter(LineSink& sink, std::size_t kept_bytes) : sink_(sink), kept_bytes_(kept_bytes) {
        carried_.reserve(kept_bytes_);
    }

    void take(std::string_view block) {
        if (block.empty()) return;
        block_ = block;
        std::size_t at = end_pending_crs();
        for (std::size_t chunk = 0; chunk < block.size(); chunk += kScanBytes) {
            std::uint64_t controls = controls_in(block, chunk);
            // The LF of a CR LF, or of one cut by the blocks, may be this chunk's first
            // byte and taken already.
            if (at > chunk) controls &= ~std::uint64_t{0} << (at - chunk);
            while (controls != 0) {
                const std::size_t control =
                    chunk + static_cast<std::size_t>(std::countr_zero(controls));
                at = take_up_to(at, control);
                // The control byte is taken, and the CR and LF of its line end with it.
                const std::size_t taken = at - chunk;
                controls = taken >= kScanBytes ? 0 : controls & (~std::uint64_t{0} << taken);
            }
        }
        add_text(at, block.size());
        carry_kept_text();
        last_byte_is_mark_ = block.back() == '\x1a';
    }

    // The bytes have ended: the last line is handed on, then the end.
    void finish() {
        if (pending_crs_ > 0) {
            // Nothing came after them: each is a line end of its own.
            for (; pending_crs_ > 0; --pending_crs_)
                end_line(Ending::cr);
        } else if (line_.length > 0 || line_.marks > 0) {
            // The file's last byte, when it is 26, is the one place a DOS mark may stand.
            if (last_byte_is_mark_) --line_.marks;
            line_.ending = Ending::none;
            line_.number = ++lines_;
            line_.kept = carried_;  // the end of its last block carried it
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
    // Takes the text from `at` and the control byte at `control` after it; returns where
    // the bytes after them begin.
    std::size_t take_up_to(std::size_t at, std::size_t control) {
        if (!begun_ && control - at <= kept_bytes_) {
            if (const std::optional<PlainEnd> end = plain_end(control))
                return take_plain_line(at, control, *end);
        }
        add_text(at, control);
        return take_control(control);
    }

    // A line end that this block holds whole, and where the next line begins.
    struct PlainEnd {
        Ending ending;
        std::size_t next;
    };
    std::optional<PlainEnd> plain_end(std::size_t at) const {
        if (block_[at] == '\n') return PlainEnd{Ending::lf, at + 1};
        if (block_[at] != '\r') return std::nullopt;
        return cr_end(at);
    }

    // The line end that the CR at `at` begins, where the block holds enough to tell.
    std::optional<PlainEnd> cr_end(std::size_t at) const {
        const std::size_t size = block_.size();
        if (at + 1 == size) return std::nullopt;
        if (block_[at + 1] == '\n') return PlainEnd{Ending::cr_lf, at + 2};
        if (block_[at + 1] != '\r') return PlainEnd{Ending::cr, at + 1};
        if (at + 2 == size) return std::nullopt;
        if (block_[at + 2] == '\n') return PlainEnd{Ending::cr_cr_lf, at + 3};
        return PlainEnd{Ending::cr, at + 1};
    }

    // The CRs that ended the block before, ended now the bytes after them tell how:
    // returns where this block's own bytes begin.
    std::size_t end_pending_crs() {
        std::size_t at = 0;
        while (pending_crs_ > 0 && at < block_.size()) {
            const char next = block_[at];
            if (pending_crs_ == 2) {
                if (next == '\n') {
                    end_line(Ending::cr_cr_lf);
                    pending_crs_ = 0;
                    return at + 1;
                }
                end_line(Ending::cr);  // the first CR stood alone; the second is still open
                pending_crs_ = 1;
                continue;
            }
            if (next == '\n') {
                end_line(Ending::cr_lf);
                pending_crs_ = 0;
                return at + 1;
            }
            if (next != '\r') {
                end_line(Ending::cr);
                pending_crs_ = 0;
                return at;
            }
            if (at + 1 == block_.size()) {
                pending_crs_ = 2;  // CR, then this block's lone CR: the next block tells
                return at + 1;
            }
            if (block_[at + 1] == '\n') {
                end_line(Ending::cr_cr_lf);
                pending_crs_ = 0;
                return at + 2;
            }
            end_line(Ending::cr);  // the CR before stood alone; this one is read as any
            pending_crs_ = 0;
            return at;
        }
        return at;
    }

    // Nearly every line: its text from `from` to `to` has no control byte, it all is
    // kept, and its line end follows in the block. It is handed on as it stands, with
    // none of the bookkeeping of a line that comes in pieces; returns where the next
    // line begins.
    std::size_t take_plain_line(std::size_t from, std::size_t to, PlainEnd end) {
        line_.kept = std::string_view(block_.data() + from, to - from);
        line_.length = to - from;
        line_.all_nul = from == to;
        line_.ending = end.ending;
        line_.number = ++lines_;
        sink_.take(line_);
        line_.length = 0;
        line_.all_nul = true;
        return end.next;
    }

    // Returns where the bytes after the control byte at `at` begin.
    std::size_t take_control(std::size_t at) {
        switch (block_[at]) {
            case '\n':
                end_line(Ending::lf);
                return at + 1;
            case '\r': {
                if (const std::optional<PlainEnd> end = cr_end(at)) {
                    end_line(end->ending);
                    return end->next;
                }
                // The next block says whether LF follows: the CRs up to the block's end.
                pending_crs_ = static_cast<int>(block_.size() - at);
                return block_.size();
            }
            case '\x1a':
                // No text: the line's text goes on after it, so its kept bytes no longer
                // stand together in the block.
                carry_kept_text();
                ++line_.marks;
                begun_ = true;
                return at + 1;
            default:
                if (!line_.control) line_.control = static_cast<unsigned char>(block_[at]);
                add_text(at, at + 1, block_[at] == '\0');
                return at + 1;
        }
    }

    void add_text(std::size_t from, std::size_t to, bool nul = false) {
        if (from == to) return;
        begun_ = true;
        line_.all_nul = line_.all_nul && nul;
        if (line_.length == 0 && !is_carried_) kept_from_ = from;
        line_.length += to - from;
        const std::size_t kept = std::min(kept_bytes_ - kept_size_, to - from);
        if (is_carried_) carried_.append(block_.data() + from, kept);
        kept_size_ += kept;
        if (kept < to - from) add_rest_digits(block_.substr(from + kept, to - from - kept));
    }

    std::string_view kept_text() const {
        if (is_carried_) return carried_;
        if (kept_size_ == 0) return {};
        return {block_.data() + kept_from_, kept_size_};
    }

    // The line's kept bytes so far are copied out of the block they stand in.
    void carry_kept_text() {
        if (is_carried_ || line_.length == 0) return;
        carried_.assign(block_.data() + kept_from_, kept_size_);
        is_carried_ = true;
    }

    // Past the kept bytes a number is all a judgement still needs of a line.
    void add_rest_digits(std::string_view rest) {
        for (const char c : rest) {
            if (!line_.rest_is_digits) return;
            if (c < '0' || c > '9') {
                line_.rest_is_digits = false;
                return;
            }
            line_.rest_value = std::min(
                kRestValueCeiling, line_.rest_value * 10 + static_cast<std::uint32_t>(c - '0'));
        }
    }

    void end_line(Ending ending) {
        line_.ending = ending;
        line_.number = ++lines_;
        line_.kept = kept_text();
        sink_.take(line_);
        line_.length = 0;
        line_.rest_is_digits = true;
        line_.rest_value = 0;
        line_.control.reset();
        line_.all_nul = true;
        line_.marks = 0;
        kept_size_ = 0;
        is_carried_ = false;
        carried_.clear();
        begun_ = false;
    }

    LineSink& sink_;
    const std::size_t kept_bytes_;
    Line line_;
    std::string_view block_;     // the block being cut
    std::size_t kept_from_ = 0;  // where in it the line's text begins
    std::size_t kept_size_ = 0;  // how many of its bytes are kept
    bool begun_ = false;         // the line has text or a byte 26 so far
    bool is_carried_ = false;    // the kept bytes are in carried_, not in the block
    std::string carried_;
    std::uint64_t lines_ = 0;
    int pending_crs_ = 0;  // CRs that ended the last block, their line end not yet known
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
