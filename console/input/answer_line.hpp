// The text of the answer line: the bytes typed and the cursor in them, and what each key
// does to them, the way readline and the PC's line input do it. It knows the text as
// characters, never where or how they are shown: the line editor draws it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keys.hpp"

namespace console {

class AnswerLine {
  public:
    // `utf8`: the locale's character set is UTF-8; otherwise every byte is a character.
    // `cp437`: that 8-bit set is code page 437, whose letters words are made of.
    AnswerLine(bool utf8, bool cp437);

    // A new line, empty. Up and Down walk `recall`, the earlier answers to the same
    // question, newest first; one offered twice is offered where it stands first, an
    // empty one not at all.
    void begin(std::span<const std::string> recall = {});

    // What a key did. edited: an editing key was taken, whether or not it changed the
    // text (Backspace at the start), and the line is to be shown as it now is.
    // untouched: the text and the cursor are as they were. last_line: the line ends,
    // and with it the input (Ctrl-Z after text).
    enum class Effect { edited, untouched, line_ended, last_line, input_ended };
    // One key; `text` holds the bytes of a Key::text.
    Effect press(Key key, std::string_view text = {});

    const std::string& text() const { return text_; }
    // The insertion point, a byte offset on a character boundary.
    std::size_t cursor() const { return at_; }
    // Whether a character typed takes the place of the one at the cursor.
    bool overwriting() const { return overwrite_; }

    // A character as the cursor steps over it: its bytes [begin, end) of the text, the
    // combining marks after it among them.
    struct Character {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Character> characters() const;
    // The first of `characters` that begins at `offset` or after it: the one the cursor
    // stands before, where `offset` is the cursor.
    static std::size_t at_or_after(const std::vector<Character>& characters, std::size_t offset);

    // The line typed; taken once the line has ended, the text is ready for the next.
    std::string take_line();
    // Whether a key was refused since the last call (the line is full).
    bool take_bell();

  private:
    // A change to the text as undo takes it back: `inserted` bytes from `begin` stand
    // where `removed` stood, and the cursor was at `cursor` before it.
    struct Change {
        std::size_t begin;
        std::string removed;
        std::size_t inserted;
        std::size_t cursor;
    };

    // What a key does to the line: one operation a key, looked up in one table
    // (operation_of); `text` holds the bytes of a Key::text.
    using Operation = Effect (AnswerLine::*)(std::string_view text);
    static Operation operation_of(Key key);
    Effect type_text(std::string_view text);
    Effect end_answer(std::string_view);
    Effect end_answer_and_input(std::string_view);
    Effect delete_or_end_input(std::string_view);
    Effect delete_forward(std::string_view);
    Effect delete_back(std::string_view);
    Effect move_left(std::string_view);
    Effect move_right(std::string_view);
    Effect move_word_left(std::string_view);
    Effect move_word_right(std::string_view);
    Effect move_home(std::string_view);
    Effect move_end(std::string_view);
    Effect toggle_overwrite(std::string_view);
    Effect kill_to_start(std::string_view);
    Effect kill_to_end(std::string_view);
    Effect kill_word_back(std::string_view);
    Effect kill_word_left(std::string_view);
    Effect kill_word_right(std::string_view);
    Effect yank(std::string_view);
    Effect transpose(std::string_view);
    Effect undo(std::string_view);
    Effect take_prefix(std::string_view);
    Effect clear_line(std::string_view);
    Effect recall_older(std::string_view);
    Effect recall_newer(std::string_view);
    Effect nothing(std::string_view);

    std::vector<std::size_t> character_ends(std::string_view bytes) const;
    void insert(std::string_view bytes);
    void replace(std::size_t begin, std::size_t end, std::string_view bytes);
    void keep_for_undo(std::size_t begin, std::size_t end, std::size_t inserted);
    Key after_prefix(Key key, std::string_view& text) const;
    void erase(std::size_t begin, std::size_t end);
    void kill(std::size_t begin, std::size_t end);  // erased, and kept for a yank
    void set_text(std::string text);
    bool in_word(const Character& character) const;
    void step_left();
    void step_right();
    void word_left();
    void word_right();
    void offer(std::span<const std::string> recall);

    bool utf8_;
    bool cp437_;
    std::string text_;
    std::size_t at_ = 0;  // the insertion point, a byte offset on a character boundary
    bool overwrite_ = false;
    bool bell_ = false;

    std::string killed_;               // what the last kill took, in this answer or an earlier one
    std::vector<std::string> recall_;  // newest first
    std::size_t recalled_ = 0;         // 0 on the line being typed, else recall_[recalled_ - 1]
    std::string draft_;                // the line being typed, kept while recall_ is walked

    // Back to the line as it was offered, change by change; a run of typed characters
    // is one change, as readline takes it. A recalled line starts a list of its own,
    // and the line being typed gets its list back when the walk returns to it.
    std::vector<Change> undo_;
    std::vector<Change> draft_undo_;
    std::size_t cursor_at_key_ = 0;  // where the cursor stood before the key now taken
    bool typing_ = false;            // the key now taken and the one before are typed text
    bool last_typed_ = false;
    bool prefixed_ = false;  // Ctrl-X came, and the key after it is still to come
};

}  // namespace console
