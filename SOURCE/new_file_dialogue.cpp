/*
 * Asks the operator or a script for the settings of a new configuration file and writes them to
 * it. Two tables run in parallel: the questions here give prompts and answer fields, the layout's
 * entries give the keys, and both are cut at the same place for the two screens. create opens the
 * file, has both screens asked, then hands the collected state to finish_dialogue, and a success
 * message follows only if that returns true.
 */
#include <array>

#include "config_check.hpp"
#include "config_file.hpp"
#include "config_layout.hpp"
#include "console/colours.hpp"
#include "dialogues.hpp"
#include "messages.hpp"
#include "question.hpp"

namespace zuzidez {

// These need static storage: the constexpr question table below holds their addresses.
std::string syst, work, qwkdir, repdir, logfile, packer, append, atfilter, ver, ttag, privname;
std::string importa, exporta, importb, exportb, importc, exportc, importd, exportd, importe,
    exporte, importf, exportf;

namespace {

using console::colour::kBlack;
using console::colour::kBlue;
using console::colour::kWhite;

// The first eleven are asked on the first screen, the twelve tags on the tag screen.
constexpr std::size_t kFirstScreenLength = 11;

// Row k here belongs to row k of layout::kNewFileEntries, so a question may only be moved, added
// or removed together with its entry.
constexpr std::array<Question, 23> kNewFileQuestions = {{
    {"What Is The System For KOVA <e.g. WILDCAT3>? ", "", &syst},
    {"\r\nWhat the is drive & path of the work packet? ", "", &work},
    {"\r\nWhat the is drive & path of QWK packet     ? ", "", &qwkdir},
    {"\r\nWhat is the drive & path of REP packet     ? ", "", &repdir},
    {"\r\nWhat is the drive, path, & file name of log? ", "", &logfile},
    {"\r\nWhat is the packer name and commands, the    \r\n",
     "e.g. PKZIP -es ! , PKUNZIP -o !            ? ", &packer},
    {"\r\nDo you want to append to the .REP each time  \r\n",
     "Y/N                                        ? ", &append},
    {"\r\nTurn on AT Code filter  Y/N                ? ", "", &atfilter},
    {"\r\nTurn on verbose log listing  Y/N           ? ", "", &ver},
    {"\r\nUse Kova Tagline  Y/N                      ? ", "", &ttag},
    {"\r\nPrivate name <usually your name>           ? ", "", &privname},
    {"\r\nImport tag 1 < TAG LETTER, TAGLINE >       ? ", "", &importa},
    {"\r\nExport tag 1 < TAG LETTER, TAGLINE >       ? ", "", &exporta},
    {"\r\nImport tag 2 < TAG LETTER, TAGLINE >       ? ", "", &importb},
    {"\r\nExport tag 2 < TAG LETTER, TAGLINE >       ? ", "", &exportb},
    {"\r\nImport tag 3 < TAG LETTER, TAGLINE >       ? ", "", &importc},
    {"\r\nExport tag 3 < TAG LETTER, TAGLINE >       ? ", "", &exportc},
    {"\r\nImport tag 4 < TAG LETTER, TAGLINE >       ? ", "", &importd},
    {"\r\nExport tag 4 < TAG LETTER, TAGLINE >       ? ", "", &exportd},
    {"\r\nImport tag 5 < TAG LETTER, TAGLINE >       ? ", "", &importe},
    {"\r\nExport tag 5 < TAG LETTER, TAGLINE >       ? ", "", &exporte},
    {"\r\nImport tag 6 < TAG LETTER, TAGLINE >       ? ", "", &importf},
    {"\r\nExport tag 6 < TAG LETTER, TAGLINE >       ? ", "", &exportf},
}};

// Compares only the lengths: two rows swapped in one table would still compile and pair an answer
// with the wrong entry.
static_assert(kNewFileQuestions.size() == layout::kNewFileEntries.size());

void white_on_blue(console::Console& console) {
    console.textcolor(kWhite);
    console.textbackground(kBlue);
}

// The clear comes between the two colour settings, so the emptied screen is black and only the
// text written afterwards stands on blue.
void change_to_tag_screen(console::Console& console) {
    console.textcolor(kWhite);
    console.textbackground(kBlack);
    console.clrscr();
    white_on_blue(console);
}

Asked ask_both_screens(Run& run, ConfigFile& file) {
    // At a terminal the header is in the new file before the operator types, so a full
    // disk shows before anything is typed.
    file.write(layout::kNewFileHeader);
    // One state serves both calls of ask, so a failure on the first screen is still known on the
    // second.
    Asked asked;
    white_on_blue(run.console);
    const std::span<const Question> questions = kNewFileQuestions;
    const std::span<const layout::Entry> entries = layout::kNewFileEntries;
    ask(run, questions.first(kFirstScreenLength), entries.first(kFirstScreenLength), file, asked);
    // Leaves before the tag screen is painted; the caller still gets the state and finishes the
    // dialogue with it.
    if (stop_asking(run, asked)) return asked;
    change_to_tag_screen(run.console);
    // Starting at 11 of 23 leaves the twelve tags.
    ask(run, questions.subspan(kFirstScreenLength), entries.subspan(kFirstScreenLength), file,
        asked);
    return asked;
}

// At a terminal on the menu's message row; in a script only where conferences moved
// aside, which the operator must know of, on standard error: where KOVA.BAK cannot be
// read to count them, that they may have.
void say_what_was_written(Run& run, Replaced replaced) {
    if (replaced != Replaced::kept_as_backup) {
        if (run.console.input_is_terminal())
            run.reports.show_on_menu(new_file_written(replaced, 0));
        return;
    }
    const std::optional<std::uint64_t> conferences_kept = conferences_in(kBackupFileName);
    const std::string message = new_file_written(replaced, conferences_kept);
    if (run.console.input_is_terminal()) {
        run.reports.show_on_menu(message);
    } else if (conferences_kept.value_or(1) > 0) {
        run.reports.tell(message);
    }
}

}  // namespace

// Returns 1 on every path, so the result does not tell the caller whether a file was written.
int create(Run& run) {
    // With own_entry a repeated key gives each question the old value from its own place: the
    // third line of a key goes to the third entry with that key.
    static constexpr Dialogue dialogue{kNewFileQuestions.size(), kNewFileDialogue,
                                       kNewFileUnfinished,       kNewFileUnfinishedNoFile,
                                       kNewFileQuestions,        layout::kNewFileEntries,
                                       OldValues::own_entry};
    // Checked before the ConfigFile exists, so a skipped dialogue does not touch the
    // configuration.
    if (skipped_after_a_failure(run, dialogue)) return 1;
    ConfigFile file(ConfigFile::Mode::replace, run.held_file);
    if (!begin_dialogue(run, dialogue, file)) return 1;
    run.console.clrscr();
    const Asked asked = ask_both_screens(run, file);
    run.console.textbackground(kBlack);
    run.console.clrscr();
    if (finish_dialogue(run, dialogue, file, asked)) say_what_was_written(run, file.replaced());
    return 1;
}

}  // namespace zuzidez
