/*
 * Replays kept screen operations onto a Screen in the order they came. Until draw_at_once, clears,
 * moves and texts queue in kept_, the texts' bytes lying end to end in text_, while a colour
 * change only updates attribute_, which each entry copies. A full queue, a look through drawn() or
 * the switch to drawing at once sends the queue through draw_kept, which empties it.
 */
#include "deferred_screen.hpp"

#include <cstring>

namespace console {

void DeferredScreen::keep(const Kept& kept) {
    if (kept_count_ == kept_.size()) draw_kept();
    kept_[kept_count_++] = kept;
}

// Kept when there is room after the kept operations are drawn, else drawn now, which is
// always exact.
void DeferredScreen::keep_or_draw_slowly(Op op, std::string_view bytes) {
    // With both buffers empty, only a text longer than all of text_ still fails to fit, and the
    // keep_or_draw below cannot come back here.
    if (deferred_) draw_kept();
    if (!deferred_ || bytes.size() > text_.size()) {
        // Bit 7 goes with the foreground and bits 4 to 6 are the background: 0x9E gives 0x8E and
        // 1.
        screen_.set_foreground(attribute_ & 0x8F);
        screen_.set_background((attribute_ >> 4) & 0x07);
        if (op == Op::write) {
            screen_.write(bytes);
        } else {
            screen_.write_unattributed(bytes);
        }
        return;
    }
    keep_or_draw(op, bytes);
}

void DeferredScreen::draw_kept() {
    std::size_t text_begin = 0;
    for (std::size_t k = 0; k < kept_count_; ++k) {
        const Kept& kept = kept_[k];
        // The colours are set as they were when the operation came.
        screen_.set_foreground(kept.attribute & 0x8F);
        screen_.set_background((kept.attribute >> 4) & 0x07);
        switch (kept.op) {
            case Op::clear:
                screen_.clear();
                break;
            case Op::move:
                screen_.move_cursor(kept.column, kept.row);
                break;
            case Op::write:
            case Op::unattributed: {
                const std::string_view text(text_.data() + text_begin, kept.text_end - text_begin);
                // Only texts advance this: "AB", a move, then "CDE" have text_end 2, 0 and 5, so
                // the second text is bytes 2 to 4.
                text_begin = kept.text_end;
                if (kept.op == Op::write) {
                    screen_.write(text);
                } else {
                    screen_.write_unattributed(text);
                }
                break;
            }
        }
    }
    // Colours set after the last kept operation have not reached the screen yet, and direct
    // drawing relies on them.
    screen_.set_foreground(attribute_ & 0x8F);
    screen_.set_background((attribute_ >> 4) & 0x07);
    drop_kept();
}

void DeferredScreen::clear() {
    if (!deferred_) {
        screen_.clear();
        return;
    }
    // What was kept before the clear no longer shows.
    drop_kept();
    keep({Op::clear, attribute_, 0, 0, 0});
}

void DeferredScreen::set_foreground(int colour) {
    attribute_ = with_foreground(attribute_, colour);
    if (!deferred_) screen_.set_foreground(colour);
}

void DeferredScreen::set_background(int colour) {
    attribute_ = with_background(attribute_, colour);
    if (!deferred_) screen_.set_background(colour);
}

void DeferredScreen::move_cursor(int column, int row) {
    if (deferred_) {
        keep({Op::move, attribute_, column, row, 0});
    } else {
        screen_.move_cursor(column, row);
    }
}

void DeferredScreen::draw_at_once() {
    // Must come before the flag changes, or later operations would be drawn ahead of older ones.
    draw_kept();
    deferred_ = false;
}

Screen& DeferredScreen::drawn() {
    draw_kept();
    return screen_;
}

}  // namespace console
