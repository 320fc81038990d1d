// What one run of the program owns, made where it starts and handed to the menu and the
// dialogues: the console it runs on, the failures it has to report, the file a script's
// dialogues keep between them, and the answers the operator can call back.
#pragma once

#include <cstdio>
#include <optional>

#include "SOURCE/configuration/dialogue_tables.hpp"
#include "SOURCE/writer/config_file.hpp"
#include "after_failure.hpp"
#include "console/console.hpp"
#include "recall.hpp"
#include "reports.hpp"
#include "script_answers.hpp"

namespace zuzidez {

class Run {
  public:
    explicit Run(console::Console console, std::FILE* errors = stderr,
                 ScriptAnswers script_answers = ScriptAnswers::checked);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // While a dialogue writes `file`, each wait for input sends it first what was
    // written, so nothing typed is lost meanwhile; between dialogues (nullptr) a wait
    // lets other programs write KOVA.CFG.
    void writing(ConfigFile* file) {
        dialogue_file_ = file;
        refused_.reset();
    }
    // The failure that refused what the dialogue wrote, once a wait for input met it.
    const std::optional<Failure>& refused() const { return refused_; }
    // Whether a line of input is there to be read without waiting.
    bool input_at_hand() const;

    console::Console console;
    Reports reports;
    HeldFile held_file;
    Recall recall;  // in use where the operator types at the terminal
    // The answers typed at the terminal, each field holding the typed line: a dialogue
    // reads each into the room the last run of it left.
    NewFileAnswers new_file_answers;
    ConferenceAnswers conference_answers;
    AfterFailure after_failure;
    // Whether the lines read are checked against the questions they answer.
    const bool checks_lines;
    // Set where a script's lines were found out of step: the run ends there.
    bool out_of_step = false;

  private:
    bool before_waiting();
    // Shown while another program writes KOVA.CFG and the dialogue waits for it.
    void show_waiting_notice();

    ConfigFile* dialogue_file_ = nullptr;
    std::optional<Failure> refused_;
};

}  // namespace zuzidez
