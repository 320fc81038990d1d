#include "answer_line.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <unordered_set>

#include "console/text/cp437.hpp"
#include "console/text/utf8.hpp"
#include "line_reader.hpp"

namespace console {

AnswerLine::AnswerLine(bool utf8, bool cp437) : utf8_(utf8), cp437_(cp437) {}

void AnswerLine::begin(std::span<const std::string> recall) {
    text_.clear();
    at_ = 0;
    offer(recall);
    draft_.clear();
    overwrite_ = false;  // each answer starts by inserting, whatever the last one did
    undo_.clear();
    draft_undo_.clear();
    last_typed_ = false;
    prefixed_ = false;
}

// Combining marks go with the character before them, every one of them: the cursor
// never stands between a letter and its marks.
std::vector<AnswerLine::Character> AnswerLine::characters() const {
    std::vector<Character> out;
    for (std::size_t at = 0; at < text_.size();) {
        Character c{at, at + 1};
        const auto byte = static_cast<std::uint8_t>(text_[at]);
        if (byte >= 0x80 && utf8_)
            c.end = at + decode_utf8(std::string_view(text_).substr(at)).length;
        while (utf8_ && c.end < text_.size()) {
            const Decoded m = decode_utf8(std::string_view(text_).substr(c.end));
            if (!m.valid || columns_of(m.glyph) != 0) break;
            c.end += m.length;
        }
        out.push_back(c);
        at = c.end;
    }
    return out;
}

std::size_t AnswerLine::at_or_after(const std::vector<Character>& characters, std::size_t offset) {
    std::size_t k = 0;
    while (k < characters.size() && characters[k].begin < offset)
        ++k;
    return k;
}

// The byte ends of the characters in `bytes`, in order.
std::vector<std::size_t> AnswerLine::character_ends(std::string_view bytes) const {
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
void AnswerLine::insert(std::string_view bytes) {
    if (!overwrite_ && text_.size() + bytes.size() <= kLineBound) {
        replace(at_, at_, bytes);  // a key typed: no character needs counting
        at_ += bytes.size();
        return;
    }
    const std::vector<std::size_t> ends = character_ends(bytes);
    const std::vector<Character> u = overwrite_ ? characters() : std::vector<Character>{};
    const std::size_t first = at_or_after(u, at_);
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
void AnswerLine::replace(std::size_t begin, std::size_t end, std::string_view bytes) {
    if (std::string_view(text_).substr(begin, end - begin) == bytes) return;
    keep_for_undo(begin, end, bytes.size());
    text_.replace(begin, end - begin, bytes);
}

// A typed character that goes on where the typing before it ended joins its change.
void AnswerLine::keep_for_undo(std::size_t begin, std::size_t end, std::size_t inserted) {
    if (typing_ && !undo_.empty() && undo_.back().begin + undo_.back().inserted == begin) {
        Change& run = undo_.back();
        run.removed.append(text_, begin, end - begin);
        run.inserted += inserted;
        return;
    }
    undo_.push_back({begin, text_.substr(begin, end - begin), inserted, cursor_at_key_});
}

// Ctrl-X and Ctrl-U is undo, as readline has it; Ctrl-X and any other key is ignored
// whole, so no half of a command acts. Of text typed with it only the first character
// is the key, and only it goes.
Key AnswerLine::after_prefix(Key key, std::string_view& text) const {
    if (key == Key::kill_to_start) return Key::undo;
    if (key != Key::text) return Key::ignored;
    text.remove_prefix(character_ends(text).front());
    return text.empty() ? Key::ignored : Key::text;
}

void AnswerLine::erase(std::size_t begin, std::size_t end) {
    replace(begin, end, {});
    at_ = begin;
}

void AnswerLine::kill(std::size_t begin, std::size_t end) {
    if (begin == end) return;  // a kill of nothing keeps the last one for a yank
    killed_ = text_.substr(begin, end - begin);
    erase(begin, end);
}

// A recalled line is offered as the answer was: undo goes back to it, not past it.
void AnswerLine::set_text(std::string text) {
    text_ = std::move(text);
    at_ = text_.size();
    undo_.clear();
}

void AnswerLine::step_left() {
    const std::vector<Character> u = characters();
    const std::size_t k = at_or_after(u, at_);
    if (k > 0) at_ = u[k - 1].begin;
}

void AnswerLine::step_right() {
    const std::vector<Character> u = characters();
    const std::size_t k = at_or_after(u, at_);
    if (k < u.size()) at_ = u[k].end;
}

// Whether a character is part of a word: its own code point, not the glyph shown for it.
// In an 8-bit locale other than code page 437 the bytes above ASCII are taken for
// letters, as most of them are in every such character set.
bool AnswerLine::in_word(const Character& character) const {
    const auto byte = static_cast<std::uint8_t>(text_[character.begin]);
    if (byte < 0x80) return is_word_character(byte);
    if (utf8_) {
        const Decoded d = decode_utf8(std::string_view(text_).substr(character.begin));
        return d.valid && is_word_character(d.glyph);
    }
    return !cp437_ || is_word_character(cp437_glyph(byte));
}

void AnswerLine::word_left() {
    const std::vector<Character> u = characters();
    std::size_t k = at_or_after(u, at_);
    while (k > 0 && !in_word(u[k - 1]))
        --k;
    while (k > 0 && in_word(u[k - 1]))
        --k;
    at_ = k < u.size() ? u[k].begin : text_.size();
}

void AnswerLine::word_right() {
    const std::vector<Character> u = characters();
    std::size_t k = at_or_after(u, at_);
    while (k < u.size() && !in_word(u[k]))
        ++k;
    while (k < u.size() && in_word(u[k]))
        ++k;
    at_ = k < u.size() ? u[k].begin : text_.size();
}

void AnswerLine::offer(std::span<const std::string> recall) {
    recall_.clear();
    recalled_ = 0;
    std::unordered_set<std::string_view> offered;
    for (const std::string& answer : recall) {
        if (!answer.empty() && offered.insert(answer).second) recall_.push_back(answer);
    }
}

AnswerLine::Effect AnswerLine::press(Key key, std::string_view text) {
    if (prefixed_) {
        prefixed_ = false;
        key = after_prefix(key, text);
    }
    typing_ = key == Key::text && last_typed_;
    last_typed_ = key == Key::text;
    cursor_at_key_ = at_;
    return (this->*operation_of(key))(text);
}

AnswerLine::Operation AnswerLine::operation_of(Key key) {
    struct Row {
        Key key;
        Operation operation;
    };
    static constexpr Row kRows[] = {
        {Key::text, &AnswerLine::type_text},
        {Key::enter, &AnswerLine::end_answer},
        {Key::end_of_input, &AnswerLine::end_answer_and_input},
        {Key::delete_or_end, &AnswerLine::delete_or_end_input},
        {Key::delete_forward, &AnswerLine::delete_forward},
        {Key::backspace, &AnswerLine::delete_back},
        {Key::left, &AnswerLine::move_left},
        {Key::right, &AnswerLine::move_right},
        {Key::word_left, &AnswerLine::move_word_left},
        {Key::word_right, &AnswerLine::move_word_right},
        {Key::home, &AnswerLine::move_home},
        {Key::end, &AnswerLine::move_end},
        {Key::toggle_overwrite, &AnswerLine::toggle_overwrite},
        {Key::kill_to_start, &AnswerLine::kill_to_start},
        {Key::kill_to_end, &AnswerLine::kill_to_end},
        {Key::kill_word_back, &AnswerLine::kill_word_back},
        {Key::kill_word_left, &AnswerLine::kill_word_left},
        {Key::kill_word_right, &AnswerLine::kill_word_right},
        {Key::yank, &AnswerLine::yank},
        {Key::transpose, &AnswerLine::transpose},
        {Key::undo, &AnswerLine::undo},
        {Key::prefix, &AnswerLine::take_prefix},
        {Key::clear_line, &AnswerLine::clear_line},
        {Key::history_back, &AnswerLine::recall_older},
        {Key::history_forward, &AnswerLine::recall_newer},
        // Ctrl-L is the session's to paint; a paste's marks are the session's to take.
        {Key::repaint, &AnswerLine::nothing},
        {Key::paste_start, &AnswerLine::nothing},
        {Key::paste_end, &AnswerLine::nothing},
        {Key::ignored, &AnswerLine::nothing},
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

AnswerLine::Effect AnswerLine::type_text(std::string_view text) {
    insert(text);
    return Effect::edited;
}

// The line ends with the cursor after its last character, as the PC's line input
// leaves it.
AnswerLine::Effect AnswerLine::end_answer(std::string_view) {
    at_ = text_.size();
    return Effect::line_ended;
}

// Ctrl-Z ends the input; after text it ends the line first, as the PC's line input did.
AnswerLine::Effect AnswerLine::end_answer_and_input(std::string_view text) {
    if (text_.empty()) return Effect::input_ended;
    end_answer(text);
    return Effect::last_line;
}

AnswerLine::Effect AnswerLine::delete_or_end_input(std::string_view text) {
    if (text_.empty()) return Effect::input_ended;
    return delete_forward(text);
}

AnswerLine::Effect AnswerLine::delete_forward(std::string_view) {
    if (at_ < text_.size()) {
        const std::size_t begin = at_;
        step_right();
        erase(begin, at_);
    }
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::delete_back(std::string_view) {
    if (at_ > 0) {
        const std::size_t end = at_;
        step_left();
        erase(at_, end);
    }
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::move_left(std::string_view) {
    step_left();
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::move_right(std::string_view) {
    step_right();
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::move_word_left(std::string_view) {
    word_left();
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::move_word_right(std::string_view) {
    word_right();
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::move_home(std::string_view) {
    at_ = 0;
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::move_end(std::string_view) {
    at_ = text_.size();
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::toggle_overwrite(std::string_view) {
    overwrite_ = !overwrite_;
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::kill_to_start(std::string_view) {
    kill(0, at_);
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::kill_to_end(std::string_view) {
    kill(at_, text_.size());
    return Effect::edited;
}

// Back over blanks, then over what is not blank, as a shell's Ctrl-W does.
AnswerLine::Effect AnswerLine::kill_word_back(std::string_view) {
    const std::vector<Character> u = characters();
    std::size_t k = at_or_after(u, at_);
    while (k > 0 && text_[u[k - 1].begin] == ' ')
        --k;
    while (k > 0 && text_[u[k - 1].begin] != ' ')
        --k;
    kill(k < u.size() ? u[k].begin : text_.size(), at_);
    return Effect::edited;
}

// Words as Alt-B and Alt-F take them: letters and digits.
AnswerLine::Effect AnswerLine::kill_word_left(std::string_view) {
    const std::size_t end = at_;
    word_left();
    kill(at_, end);
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::kill_word_right(std::string_view) {
    const std::size_t begin = at_;
    word_right();
    kill(begin, at_);
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::yank(std::string_view) {
    insert(killed_);
    return Effect::edited;
}

// At the end of the line the last two change places, as readline's Ctrl-T does; the
// cursor ends after both.
AnswerLine::Effect AnswerLine::transpose(std::string_view) {
    const std::vector<Character> u = characters();
    std::size_t k = at_or_after(u, at_);
    if (u.size() < 2 || k == 0) return Effect::edited;
    if (k == u.size()) --k;
    const std::string before = text_.substr(u[k - 1].begin, u[k - 1].end - u[k - 1].begin);
    const std::string under = text_.substr(u[k].begin, u[k].end - u[k].begin);
    replace(u[k - 1].begin, u[k].end, under + before);
    at_ = u[k].end;
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::undo(std::string_view) {
    if (undo_.empty()) return Effect::edited;
    const Change change = std::move(undo_.back());
    undo_.pop_back();
    text_.replace(change.begin, change.inserted, change.removed);
    at_ = change.cursor;
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::take_prefix(std::string_view) {
    prefixed_ = true;
    return Effect::untouched;
}

AnswerLine::Effect AnswerLine::clear_line(std::string_view) {
    kill(0, text_.size());
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::recall_older(std::string_view) {
    if (recalled_ == recall_.size()) return Effect::edited;
    if (recalled_ == 0) {
        draft_ = text_;
        draft_undo_ = std::move(undo_);
    }
    set_text(recall_[recalled_++]);
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::recall_newer(std::string_view) {
    if (recalled_ == 0) return Effect::edited;
    --recalled_;
    set_text(recalled_ == 0 ? draft_ : recall_[recalled_ - 1]);
    if (recalled_ == 0) undo_ = std::move(draft_undo_);
    return Effect::edited;
}

AnswerLine::Effect AnswerLine::nothing(std::string_view) {
    return Effect::untouched;
}

std::string AnswerLine::take_line() {
    std::string line = std::move(text_);
    begin();
    return line;
}

bool AnswerLine::take_bell() {
    const bool rang = bell_;
    bell_ = false;
    return rang;
}

}  // namespace console
