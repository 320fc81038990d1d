#include "line_editor.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <unordered_set>

#include "console/text/cp437.hpp"
#include "console/text/utf8.hpp"

namespace console {
namespace {

// A cell's column, counted from the top left; also for a cell scrolled off above the
// screen, whose count is negative.
int column_of(int cell) {
    return (cell % kColumns + kColumns) % kColumns;
}

}  // namespace

LineEditor::LineEditor(Screen& screen, bool utf8, bool cp437)
    : screen_(screen), utf8_(utf8), cp437_(cp437) {}

void LineEditor::begin(std::span<const std::string> recall) {
    const Position p = screen_.cursor();
    start_ = p.row * kColumns + p.column;
    under_.clear();
    above_.clear();
    below_.clear();
    drawn_ = 0;
    text_.clear();
    at_ = 0;
    offer(recall);
    draft_.clear();
    overwrite_ = false;  // each answer starts by inserting, whatever the last one did
    undo_.clear();
    draft_undo_.clear();
    last_typed_ = false;
    prefixed_ = false;
    show_the_mode();
}

std::vector<LineEditor::Unit> LineEditor::units() const {
    std::vector<Unit> out;
    for (std::size_t at = 0; at < text_.size();) {
        Unit u{at, at + 1, Cell{}, 1};
        const auto byte = static_cast<std::uint8_t>(text_[at]);
        if (byte < 0x80 || !utf8_) {
            u.cell.glyph = byte < 0x80 || !cp437_ ? char32_t{byte} : cp437_glyph(byte);
            u.cell.typed = byte >= 0x80 && !cp437_;
        } else {
            const Decoded d = decode_utf8(std::string_view(text_).substr(at));
            u.end = at + d.length;
            // What a terminal would draw in a width of its own, and a C1 control, which
            // would be a command to it, show as invalid bytes do.
            const int width = d.valid ? columns_of(d.glyph) : -1;
            // A mark with nothing before it to sit on is drawn over a blank.
            u.cell.glyph = width < 0 ? kReplacement : width == 0 ? U' ' : d.glyph;
            if (width == 0) u.cell.marks.add(d.glyph);
            u.width = std::max(width, 1);
        }
        // Combining marks go with the character before them, every one of them; a cell
        // shows as many as it holds.
        while (utf8_ && u.end < text_.size()) {
            const Decoded m = decode_utf8(std::string_view(text_).substr(u.end));
            if (!m.valid || columns_of(m.glyph) != 0) break;
            u.cell.marks.add(m.glyph);
            u.end += m.length;
        }
        out.push_back(u);
        at = u.end;
    }
    return out;
}

std::size_t LineEditor::unit_at_or_after(const std::vector<Unit>& u, std::size_t offset) const {
    std::size_t k = 0;
    while (k < u.size() && u[k].begin < offset)
        ++k;
    return k;
}

// The byte ends of the characters in `bytes`, in order.
std::vector<std::size_t> LineEditor::character_ends(std::string_view bytes) const {
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < bytes.size();) {
        at += utf8_ ? std::max<std::size_t>(1, decode_utf8(bytes.substr(at)).length) : 1;
        ends.push_back(std::min(at, bytes.size()));
    }
    return ends;
}

// As many of the typed characters as the bound leaves room for, each whole; in
// overwrite mode each takes the place of one already there, and only those typed take
// one: a character that does not fit deletes nothing.
void LineEditor::insert(std::string_view bytes) {
    if (!overwrite_ && text_.size() + bytes.size() <= kLineBound) {
        replace(at_, at_, bytes);  // a key typed: no character needs counting
        at_ += bytes.size();
        return;
    }
    const std::vector<std::size_t> ends = character_ends(bytes);
    const std::vector<Unit> u = overwrite_ ? units() : std::vector<Unit>{};
    const std::size_t first = unit_at_or_after(u, at_);
    std::size_t count = ends.size();
    std::size_t replaced_end = at_;
    for (; count > 0; --count) {
        replaced_end = at_;
        if (overwrite_ && first < u.size())
            replaced_end = u[std::min(first + count, u.size()) - 1].end;
        if (text_.size() - (replaced_end - at_) + ends[count - 1] <= kLineBound) break;
    }
    if (count < ends.size()) bell_ = true;
    if (count == 0) return;
    const std::string_view typed = bytes.substr(0, ends[count - 1]);
    replace(at_, replaced_end, typed);
    at_ += typed.size();
}

// Every change to the text goes through here, so undo knows it.
void LineEditor::replace(std::size_t begin, std::size_t end, std::string_view bytes) {
    if (std::string_view(text_).substr(begin, end - begin) == bytes) return;
    keep_for_undo(begin, end, bytes.size());
    text_.replace(begin, end - begin, bytes);
}

// A typed character that goes on where the typing before it ended joins its change.
void LineEditor::keep_for_undo(std::size_t begin, std::size_t end, std::size_t inserted) {
    if (typing_ && !undo_.empty() && undo_.back().begin + undo_.back().inserted == begin) {
        Change& run = undo_.back();
        run.removed.append(text_, begin, end - begin);
        run.inserted += inserted;
        return;
    }
    undo_.push_back({begin, text_.substr(begin, end - begin), inserted, cursor_at_key_});
}

void LineEditor::undo() {
    if (undo_.empty()) return;
    const Change change = std::move(undo_.back());
    undo_.pop_back();
    text_.replace(change.begin, change.inserted, change.removed);
    at_ = change.cursor;
}

// Ctrl-X and Ctrl-U is undo, as readline has it; Ctrl-X and any other key is ignored
// whole, so no half of a command acts. Of text typed with it only the first character
// is the key, and only it goes.
Key LineEditor::after_prefix(Key key, std::string_view& text) const {
    if (key == Key::kill_to_start) return Key::undo;
    if (key != Key::text) return Key::ignored;
    text.remove_prefix(character_ends(text).front());
    return text.empty() ? Key::ignored : Key::text;
}

void LineEditor::erase(std::size_t begin, std::size_t end) {
    replace(begin, end, {});
    at_ = begin;
}

// A recalled line is offered as the answer was: undo goes back to it, not past it.
void LineEditor::set_text(std::string text) {
    text_ = std::move(text);
    at_ = text_.size();
    undo_.clear();
}

void LineEditor::step_left() {
    const std::vector<Unit> u = units();
    const std::size_t k = unit_at_or_after(u, at_);
    if (k > 0) at_ = u[k - 1].begin;
}

void LineEditor::step_right() {
    const std::vector<Unit> u = units();
    const std::size_t k = unit_at_or_after(u, at_);
    if (k < u.size()) at_ = u[k].end;
}

// Whether a character is part of a word: its own code point, not the glyph shown for it.
// In an 8-bit locale other than code page 437 the bytes above ASCII are taken for
// letters, as most of them are in every such character set.
bool LineEditor::in_word(const Unit& unit) const {
    const auto byte = static_cast<std::uint8_t>(text_[unit.begin]);
    if (byte < 0x80) return is_word_character(byte);
    if (utf8_) {
        const Decoded d = decode_utf8(std::string_view(text_).substr(unit.begin));
        return d.valid && is_word_character(d.glyph);
    }
    return !cp437_ || is_word_character(cp437_glyph(byte));
}

void LineEditor::word_left() {
    const std::vector<Unit> u = units();
    std::size_t k = unit_at_or_after(u, at_);
    while (k > 0 && !in_word(u[k - 1]))
        --k;
    while (k > 0 && in_word(u[k - 1]))
        --k;
    at_ = k < u.size() ? u[k].begin : text_.size();
}

void LineEditor::word_right() {
    const std::vector<Unit> u = units();
    std::size_t k = unit_at_or_after(u, at_);
    while (k < u.size() && !in_word(u[k]))
        ++k;
    while (k < u.size() && in_word(u[k]))
        ++k;
    at_ = k < u.size() ? u[k].begin : text_.size();
}

// Back over blanks, then over what is not blank, as a shell's Ctrl-W does.
void LineEditor::kill_word_back() {
    const std::vector<Unit> u = units();
    std::size_t k = unit_at_or_after(u, at_);
    while (k > 0 && text_[u[k - 1].begin] == ' ')
        --k;
    while (k > 0 && text_[u[k - 1].begin] != ' ')
        --k;
    kill(k < u.size() ? u[k].begin : text_.size(), at_);
}

void LineEditor::kill(std::size_t begin, std::size_t end) {
    if (begin == end) return;  // a kill of nothing keeps the last one for a yank
    killed_ = text_.substr(begin, end - begin);
    erase(begin, end);
}

// Words as Alt-B and Alt-F take them: letters and digits.
void LineEditor::kill_word_left() {
    const std::size_t end = at_;
    word_left();
    kill(at_, end);
}

void LineEditor::kill_word_right() {
    const std::size_t begin = at_;
    word_right();
    kill(begin, at_);
}

// At the end of the line the last two change places, as readline's Ctrl-T does; the
// cursor ends after both.
void LineEditor::transpose() {
    const std::vector<Unit> u = units();
    std::size_t k = unit_at_or_after(u, at_);
    if (u.size() < 2 || k == 0) return;
    if (k == u.size()) --k;
    const std::string before = text_.substr(u[k - 1].begin, u[k - 1].end - u[k - 1].begin);
    const std::string under = text_.substr(u[k].begin, u[k].end - u[k].begin);
    replace(u[k - 1].begin, u[k].end, under + before);
    at_ = u[k].end;
}

void LineEditor::offer(std::span<const std::string> recall) {
    recall_.clear();
    recalled_ = 0;
    std::unordered_set<std::string_view> offered;
    for (const std::string& answer : recall) {
        if (!answer.empty() && offered.insert(answer).second) recall_.push_back(answer);
    }
}

void LineEditor::recall_older() {
    if (recalled_ == recall_.size()) return;
    if (recalled_ == 0) {
        draft_ = text_;
        draft_undo_ = std::move(undo_);
    }
    set_text(recall_[recalled_++]);
}

void LineEditor::recall_newer() {
    if (recalled_ == 0) return;
    --recalled_;
    set_text(recalled_ == 0 ? draft_ : recall_[recalled_ - 1]);
    if (recalled_ == 0) undo_ = std::move(draft_undo_);
}

LineEditor::Outcome LineEditor::press(Key key, std::string_view text) {
    if (prefixed_) {
        prefixed_ = false;
        key = after_prefix(key, text);
    }
    typing_ = key == Key::text && last_typed_;
    last_typed_ = key == Key::text;
    cursor_at_key_ = at_;
    return (this->*operation_of(key))(text);
}

LineEditor::Operation LineEditor::operation_of(Key key) {
    struct Row {
        Key key;
        Operation operation;
    };
    static constexpr Row kRows[] = {
        {Key::text, &LineEditor::type_text},
        {Key::enter, &LineEditor::end_answer},
        {Key::end_of_input, &LineEditor::end_answer_and_input},
        {Key::delete_or_end, &LineEditor::delete_or_end_input},
        {Key::delete_forward, &LineEditor::delete_forward},
        {Key::backspace, &LineEditor::delete_back},
        {Key::left, &LineEditor::move_left},
        {Key::right, &LineEditor::move_right},
        {Key::word_left, &LineEditor::move_word_left},
        {Key::word_right, &LineEditor::move_word_right},
        {Key::home, &LineEditor::move_home},
        {Key::end, &LineEditor::move_end},
        {Key::toggle_overwrite, &LineEditor::toggle_overwrite},
        {Key::kill_to_start, &LineEditor::kill_to_start},
        {Key::kill_to_end, &LineEditor::kill_to_end},
        {Key::kill_word_back, &LineEditor::kill_word_back_key},
        {Key::kill_word_left, &LineEditor::kill_word_left_key},
        {Key::kill_word_right, &LineEditor::kill_word_right_key},
        {Key::yank, &LineEditor::yank},
        {Key::transpose, &LineEditor::transpose_key},
        {Key::undo, &LineEditor::undo_key},
        {Key::prefix, &LineEditor::take_prefix},
        {Key::clear_line, &LineEditor::clear_line},
        {Key::history_back, &LineEditor::recall_older_key},
        {Key::history_forward, &LineEditor::recall_newer_key},
        // Ctrl-L is the session's to paint; a paste's marks are the session's to take.
        {Key::repaint, &LineEditor::nothing},
        {Key::paste_start, &LineEditor::nothing},
        {Key::paste_end, &LineEditor::nothing},
        {Key::ignored, &LineEditor::nothing},
    };
    // Key::ignored is the last key: every key has a row, in the keys' order.
    constexpr std::size_t kKeys = static_cast<std::size_t>(Key::ignored) + 1;
    static_assert(std::size(kRows) == kKeys, "a key without an operation, or one twice");
    static_assert(
        [] {
            std::array<bool, kKeys> named{};
            for (const Row& row : kRows) {
                bool& seen = named[static_cast<std::size_t>(row.key)];
                if (seen) return false;
                seen = true;
            }
            return true;
        }(),
        "a key named twice leaves another without its operation");
    static const auto kTable = [] {
        std::array<Operation, kKeys> table{};
        for (const Row& row : kRows)
            table[static_cast<std::size_t>(row.key)] = row.operation;
        return table;
    }();
    return kTable[static_cast<std::size_t>(key)];
}

LineEditor::Outcome LineEditor::drawn() {
    draw();
    return Outcome::editing;
}

LineEditor::Outcome LineEditor::type_text(std::string_view text) {
    insert(text);
    return drawn();
}

LineEditor::Outcome LineEditor::end_answer(std::string_view) {
    end_line();
    return Outcome::line_ended;
}

// Ctrl-Z ends the input; after text it ends the line first, as the PC's line input did.
LineEditor::Outcome LineEditor::end_answer_and_input(std::string_view) {
    if (text_.empty()) return Outcome::input_ended;
    end_line();
    return Outcome::last_line;
}

LineEditor::Outcome LineEditor::delete_or_end_input(std::string_view text) {
    if (text_.empty()) return Outcome::input_ended;
    return delete_forward(text);
}

LineEditor::Outcome LineEditor::delete_forward(std::string_view) {
    if (at_ < text_.size()) {
        const std::size_t begin = at_;
        step_right();
        erase(begin, at_);
    }
    return drawn();
}

LineEditor::Outcome LineEditor::delete_back(std::string_view) {
    if (at_ > 0) {
        const std::size_t end = at_;
        step_left();
        erase(at_, end);
    }
    return drawn();
}

LineEditor::Outcome LineEditor::move_left(std::string_view) {
    step_left();
    return drawn();
}

LineEditor::Outcome LineEditor::move_right(std::string_view) {
    step_right();
    return drawn();
}

LineEditor::Outcome LineEditor::move_word_left(std::string_view) {
    word_left();
    return drawn();
}

LineEditor::Outcome LineEditor::move_word_right(std::string_view) {
    word_right();
    return drawn();
}

LineEditor::Outcome LineEditor::move_home(std::string_view) {
    move_to(0);
    return drawn();
}

LineEditor::Outcome LineEditor::move_end(std::string_view) {
    move_to(text_.size());
    return drawn();
}

LineEditor::Outcome LineEditor::toggle_overwrite(std::string_view) {
    overwrite_ = !overwrite_;
    show_the_mode();
    return drawn();
}

LineEditor::Outcome LineEditor::kill_to_start(std::string_view) {
    kill(0, at_);
    return drawn();
}

LineEditor::Outcome LineEditor::kill_to_end(std::string_view) {
    kill(at_, text_.size());
    return drawn();
}

LineEditor::Outcome LineEditor::kill_word_back_key(std::string_view) {
    kill_word_back();
    return drawn();
}

LineEditor::Outcome LineEditor::kill_word_left_key(std::string_view) {
    kill_word_left();
    return drawn();
}

LineEditor::Outcome LineEditor::kill_word_right_key(std::string_view) {
    kill_word_right();
    return drawn();
}

LineEditor::Outcome LineEditor::yank(std::string_view) {
    insert(killed_);
    return drawn();
}

LineEditor::Outcome LineEditor::transpose_key(std::string_view) {
    transpose();
    return drawn();
}

LineEditor::Outcome LineEditor::undo_key(std::string_view) {
    undo();
    return drawn();
}

LineEditor::Outcome LineEditor::take_prefix(std::string_view) {
    prefixed_ = true;
    return Outcome::editing;
}

LineEditor::Outcome LineEditor::clear_line(std::string_view) {
    kill(0, text_.size());
    return drawn();
}

LineEditor::Outcome LineEditor::recall_older_key(std::string_view) {
    recall_older();
    return drawn();
}

LineEditor::Outcome LineEditor::recall_newer_key(std::string_view) {
    recall_newer();
    return drawn();
}

LineEditor::Outcome LineEditor::nothing(std::string_view) {
    return Outcome::editing;
}

std::string LineEditor::take_line() {
    std::string line = std::move(text_);
    begin();
    return line;
}

bool LineEditor::take_bell() {
    const bool rang = bell_;
    bell_ = false;
    return rang;
}

void LineEditor::show_the_mode() {
    screen_.set_cursor_shape(overwrite_ ? CursorShape::overwriting : CursorShape::terminal_own);
}

// The line input leaves the cursor at the start of the row below the answer, in the
// terminal's own shape: what follows is no answer to overwrite.
void LineEditor::end_line() {
    at_ = text_.size();
    draw();
    screen_.set_cursor_shape(CursorShape::terminal_own);
    const int row = std::clamp(position_of(drawn_).row + 1, 0, kRows);
    if (row == kRows) shift_view(1);
    screen_.place_cursor({0, std::min(row, kRows - 1)});
}

Position LineEditor::position_of(int offset) const {
    const int cell = start_ + offset;
    const int column = column_of(cell);
    return {column, (cell - column) / kColumns};
}

bool LineEditor::on_screen(int offset) const {
    const int cell = start_ + offset;
    return cell >= 0 && cell < kCells;
}

Cell* LineEditor::off_screen(int offset) {
    const Position p = position_of(offset);
    if (p.row < 0) {
        const int kept = static_cast<int>(above_.size()) + p.row;
        if (kept < 0) return nullptr;
        return &above_[static_cast<std::size_t>(kept)][static_cast<std::size_t>(p.column)];
    }
    const auto kept = static_cast<std::size_t>(p.row - kRows);
    if (kept >= below_.size()) return nullptr;
    return &below_[kept][static_cast<std::size_t>(p.column)];
}

void LineEditor::put(int offset, const Cell& cell) {
    if (on_screen(offset)) {
        screen_.put(position_of(offset), cell);
    } else if (Cell* kept = off_screen(offset)) {
        *kept = cell;
    }
}

const Cell& LineEditor::original(int offset) {
    while (static_cast<int>(under_.size()) <= offset) {
        const int k = static_cast<int>(under_.size());
        const Position p = position_of(k);
        const Cell* kept = on_screen(k) ? nullptr : off_screen(k);
        under_.push_back(on_screen(k) ? screen_.cell(p.column, p.row) : kept ? *kept : Cell{});
    }
    return under_[static_cast<std::size_t>(offset)];
}

// Rows below the last the answer reached come blank in the current colours, as the PC
// scrolled them in the moment a character went into its last cell.
void LineEditor::extend_to(int offset) {
    while (position_of(offset).row >= kRows + static_cast<int>(below_.size())) {
        Row blank;
        blank.fill(Cell{U' ', 0, screen_.attribute(), false});
        below_.push_back(blank);
    }
}

void LineEditor::restore_cells() {
    for (int k = 0; k < drawn_; ++k)
        put(k, under_[static_cast<std::size_t>(k)]);
    drawn_ = 0;
}

// Each unit's first cell from start_, and last the cell after the answer. A wide
// character does not fit in the last column: it goes to the next row. Scrolling keeps
// the columns, so the cells hold wherever the start goes by whole rows.
std::vector<int> LineEditor::lay_out(const std::vector<Unit>& units) const {
    std::vector<int> at;
    at.reserve(units.size() + 1);
    int k = 0;
    for (const Unit& u : units) {
        if (u.width == 2 && column_of(start_ + k) == kColumns - 1) ++k;
        at.push_back(k);
        k += u.width;
    }
    at.push_back(k);
    return at;
}

// Rows the model moves up (down where negative) for the answer's `cells` and its cursor.
// An answer that fits on the screen shows whole, from its start. Otherwise the screen
// scrolls as the PC's did while the answer grows at its foot; once the cursor has been
// taken above the top (`browsing`: rows are kept below), the rows stay put while the
// cursor is on them, and move no further than to bring it back on the screen.
int LineEditor::view_shift(int cells, int cursor, bool browsing) const {
    const int start_row = position_of(0).row;
    const int end_row = position_of(cells - 1).row;
    const int cursor_row = position_of(cursor).row;
    int shift = 0;
    if (start_row < 0 && column_of(start_) + cells <= kCells) {
        shift = start_row;
    } else if (!browsing && end_row >= kRows) {
        shift = end_row - (kRows - 1);
    }
    if (cursor_row - shift < 0) shift = cursor_row;
    if (cursor_row - shift >= kRows) shift = cursor_row - (kRows - 1);
    return shift;
}

LineEditor::Row LineEditor::row_of_screen(int row) const {
    Row cells;
    for (int column = 0; column < kColumns; ++column)
        cells[static_cast<std::size_t>(column)] = screen_.cell(column, row);
    return cells;
}

void LineEditor::put_row(int row, const Row& cells) {
    for (int column = 0; column < kColumns; ++column)
        screen_.put({column, row}, cells[static_cast<std::size_t>(column)]);
}

void LineEditor::scroll_one_row_up() {
    above_.push_back(row_of_screen(0));
    screen_.scroll_up();
    if (!below_.empty()) {
        put_row(kRows - 1, below_.front());
        below_.pop_front();
    }
    start_ -= kColumns;
}

void LineEditor::scroll_one_row_down() {
    if (above_.empty()) return;
    below_.push_front(row_of_screen(kRows - 1));
    for (int row = kRows - 1; row > 0; --row)
        put_row(row, row_of_screen(row - 1));
    put_row(0, above_.back());
    above_.pop_back();
    start_ += kColumns;
}

void LineEditor::shift_view(int rows) {
    for (; rows > 0; --rows)
        scroll_one_row_up();
    for (; rows < 0; ++rows)
        scroll_one_row_down();
}

void LineEditor::draw() {
    restore_cells();
    const std::vector<Unit> u = units();
    const std::vector<int> at = lay_out(u);
    const int cursor = at[unit_at_or_after(u, at_)];
    const int cells = std::max(at.back(), cursor + 1);
    const bool browsing = !below_.empty();
    extend_to(cells - 1);
    for (std::size_t n = 0; n < u.size(); ++n) {
        const int k = at[n];
        Cell cell = u[n].cell;
        cell.attribute = original(k).attribute;
        put(k, cell);
        if (u[n].width == 2) {
            original(k + 1);
            put(k + 1, {kWideTail, 0, cell.attribute});
        }
    }
    drawn_ = at.back();
    shift_view(view_shift(cells, cursor, browsing));
    screen_.place_cursor(position_of(cursor));
}

}  // namespace console
