// What Up and Down call back at a question: the answers it was given earlier in the run,
// newest first, then what KOVA.CFG held for it when the dialogue began. A question is
// known by its answer field, the menu's choice by its own.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "SOURCE/checker/config_lines.hpp"
#include "SOURCE/configuration/config_layout.hpp"

namespace zuzidez {

// Where a dialogue's questions find what KOVA.CFG holds for them.
enum class OldValues {
    own_entry,       // the entry in the question's place, as a new file holds it
    of_every_block,  // that entry of each conference block, the last block first
};

// For each of `entries`, newest first, the values the bytes `read` delivers give it: the
// text after the key, as a line holds it. A line with a control byte, one too long to be
// an answer, and bytes that cannot be read give none.
std::vector<std::vector<std::string>> read_old_values(const ReadBlock& read,
                                                      std::span<const layout::Entry> entries,
                                                      OldValues where);

// The same of KOVA.CFG as it stands now; nothing where it is no regular file or cannot
// be read: a FIFO's reader or a device would lose what it holds.
std::vector<std::vector<std::string>> old_values_in_config_file(
    std::span<const layout::Entry> entries, OldValues where);

class Recall {
  public:
    // `in_use`: an operator types the answers and can call them back; else (a script)
    // nothing is kept, and the batch pays nothing for it.
    explicit Recall(bool in_use) : in_use_(in_use) {}
    bool in_use() const { return in_use_; }

    // An answer given to the question of `field`; one given before moves up to newest.
    void keep(const std::string* field, const std::string& answer);
    // What KOVA.CFG holds for the question of `field`, newest first, until forgotten.
    void set_old_values(const std::string* field, std::vector<std::string> values);
    void forget_old_values() {
        if (holds_old_values_) forget_each_old_value();
    }
    // For the question of `field`: its answers of this run, newest first, then its old
    // values. Repeats are the line editor's to drop.
    std::vector<std::string> offered(const std::string* field) const;

  private:
    void forget_each_old_value();

    struct Answers {
        std::vector<std::string> given;  // oldest first
        std::vector<std::string> old;    // newest first
    };
    std::unordered_map<const std::string*, Answers> answers_;
    bool in_use_;
    bool holds_old_values_ = false;
};

}  // namespace zuzidez
