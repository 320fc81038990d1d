// One question of a dialogue and the loop that walks a table of them: each answer is
// one configuration entry of KOVA.CFG, written the moment it is typed.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "config_file.hpp"

namespace zuzidez {

struct Question {
    std::string_view prompt;
    std::string_view prompt_continued;  // a second prompt text, shown right after the first
    std::string_view key;               // the entry's key text: key name, blanks, "= "
    std::string* answer;                // the answer field: the typed line and its LF
};

struct Asked {
    bool written = true;        // false once the file refused a write: nothing more is written
    int missing = 0;            // answers the input ended before, written empty
    bool input_failed = false;  // standard input could not be read: nothing more is asked
    bool answer_held = false;   // the last answer is still held by the file, not yet sent
};

// One line of standard input; false at its end or when it cannot be read, which is
// then reported (once).
bool read_line(std::string& line);

// Shown while another program writes KOVA.CFG and the dialogue waits for it.
void show_waiting_notice();

// Before the program may wait for the operator, what is written goes to the file, so
// nothing typed is lost while it waits; lines already read need no wait. False when
// the file refused it.
bool written_before_waiting(ConfigFile& file);

// Asks each question in order: its prompt on the screen, one line of input into its
// field with an LF appended, the entry (key text and field) to the file. After the end
// of input the answers are empty, so the file stays whole; once the input cannot be
// read nothing more is asked or written. Once the file refuses a write the operator is
// asked nothing more; a script's remaining answers are still read, so none is taken for
// a menu choice.
void ask(std::span<const Question> questions, ConfigFile& file, Asked& asked);

// Whether the dialogue ends here: the input failed, or a write failed at a terminal.
bool stop_asking(const Asked& asked);

// Ends a dialogue's use of the file and says what went wrong, if anything did.
void finish_dialogue(ConfigFile& file, const Asked& asked);

// The dialogue could not open the file: nothing was asked, nothing written. A script's
// `answers` lines for the dialogue are read and dropped, so none is taken for a menu
// choice.
void refuse_dialogue(const ConfigFile& file, std::size_t answers);

// Brings to disk what an unattended run wrote, before the program ends.
bool sync_deferred_writes();

}  // namespace zuzidez
