// The screen model as the console operations build it. While nothing can see it (no
// terminal paints it) the operations are kept, not drawn, and drawn only when someone
// looks: a clear makes everything kept before it moot, so an unattended run draws almost
// nothing. Shown, every operation is drawn at once.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "screen.hpp"

namespace console {

class DeferredScreen {
  public:
    void clear();
    void set_foreground(int colour);
    void set_background(int colour);
    void move_cursor(int column, int row);
    void write(std::string_view bytes) { keep_or_draw(Op::write, bytes); }
    void write_unattributed(std::string_view bytes) { keep_or_draw(Op::unattributed, bytes); }

    // Drawn from here on, each operation as it comes: something shows the screen now.
    void draw_at_once();
    // The screen as every operation so far leaves it.
    Screen& drawn();

  private:
    enum class Op : std::uint8_t { clear, move, write, unattributed };
    struct Kept {
        Op op;
        std::uint8_t attribute;  // the current attribute when it came
        int column;              // for a move
        int row;
        std::uint32_t text_end;  // for a write: its bytes end here in text_
    };
    // Inline, for an unattended batch writes a dozen texts a dialogue.
    void keep_or_draw(Op op, std::string_view bytes) {
        if (bytes.empty()) return;
        if (deferred_ && kept_count_ < kept_.size() && bytes.size() <= text_.size() - text_size_) {
            std::memcpy(text_.data() + text_size_, bytes.data(), bytes.size());
            text_size_ += bytes.size();
            kept_[kept_count_++] = {op, attribute_, 0, 0, static_cast<std::uint32_t>(text_size_)};
            return;
        }
        keep_or_draw_slowly(op, bytes);
    }
    void keep_or_draw_slowly(Op op, std::string_view bytes);
    void keep(const Kept& kept);
    void draw_kept();
    void drop_kept() {
        kept_count_ = 0;
        text_size_ = 0;
    }

    Screen screen_;
    bool deferred_ = true;
    std::uint8_t attribute_ = kStartAttribute;  // the screen's, kept up to date meanwhile
    // A screen's worth of operations, and the bytes they write; more are drawn first.
    std::array<Kept, 512> kept_;
    std::size_t kept_count_ = 0;
    std::array<char, 16384> text_;
    std::size_t text_size_ = 0;
};

}  // namespace console
