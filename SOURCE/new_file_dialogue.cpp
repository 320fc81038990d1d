#include <array>

#include "config_file.hpp"
#include "console/colours.hpp"
#include "console/console.hpp"
#include "dialogues.hpp"
#include "question.hpp"

namespace zuzidez {

std::string syst, work, qwkdir, repdir, logfile, packer, append, atfilter, ver, ttag, privname;
std::string importa, exporta, importb, exportb, importc, exportc, importd, exportd, importe,
    exporte, importf, exportf;

namespace {

using console::colour::kBlack;
using console::colour::kBlue;
using console::colour::kWhite;

// The first eleven are asked on the first screen, the twelve tags on the tag screen.
constexpr std::size_t kFirstScreenLength = 11;

const std::array<Question, 23> kNewFileQuestions = {{
    {"What Is The System For KOVA <e.g. WILDCAT3>? ", "", "SYSTEM   = ", &syst},
    {"\r\nWhat the is drive & path of the work packet? ", "", "WORK     = ", &work},
    {"\r\nWhat the is drive & path of QWK packet     ? ", "", "QWKDIR   = ", &qwkdir},
    {"\r\nWhat is the drive & path of REP packet     ? ", "", "REPDIR   = ", &repdir},
    {"\r\nWhat is the drive, path, & file name of log? ", "", "LOGFILE  = ", &logfile},
    {"\r\nWhat is the packer name and commands, the    \r\n",
     "e.g. PKZIP -es ! , PKUNZIP -o !            ? ", "PACKER   = ", &packer},
    {"\r\nDo you want to append to the .REP each time  \r\n",
     "Y/N                                        ? ", "APPEND   = ", &append},
    {"\r\nTurn on AT Code filter  Y/N                ? ", "", "ATFILTER = ", &atfilter},
    {"\r\nTurn on verbose log listing  Y/N           ? ", "", "VERBOSE  = ", &ver},
    {"\r\nUse Kova Tagline  Y/N                      ? ", "", "TTAG     = ", &ttag},
    {"\r\nPrivate name <usually your name>           ? ", "", "PRIVNAME = ", &privname},
    {"\r\nImport tag 1 < TAG LETTER, TAGLINE >       ? ", "", "IMPORTTAG= ", &importa},
    {"\r\nExport tag 1 < TAG LETTER, TAGLINE >       ? ", "", "EXPORTTAG= ", &exporta},
    {"\r\nImport tag 2 < TAG LETTER, TAGLINE >       ? ", "", "IMPORTTAG= ", &importb},
    {"\r\nExport tag 2 < TAG LETTER, TAGLINE >       ? ", "", "EXPORTTAG= ", &exportb},
    {"\r\nImport tag 3 < TAG LETTER, TAGLINE >       ? ", "", "IMPORTTAG= ", &importc},
    {"\r\nExport tag 3 < TAG LETTER, TAGLINE >       ? ", "", "EXPORTTAG= ", &exportc},
    {"\r\nImport tag 4 < TAG LETTER, TAGLINE >       ? ", "", "IMPORTTAG= ", &importd},
    {"\r\nExport tag 4 < TAG LETTER, TAGLINE >       ? ", "", "EXPORTTAG= ", &exportd},
    {"\r\nImport tag 5 < TAG LETTER, TAGLINE >       ? ", "", "IMPORTTAG= ", &importe},
    {"\r\nExport tag 5 < TAG LETTER, TAGLINE >       ? ", "", "EXPORTTAG= ", &exporte},
    {"\r\nImport tag 6 < TAG LETTER, TAGLINE >       ? ", "", "IMPORTTAG= ", &importf},
    {"\r\nExport tag 6 < TAG LETTER, TAGLINE >       ? ", "", "EXPORTTAG= ", &exportf},
}};

void white_on_blue() {
    console::textcolor(kWhite);
    console::textbackground(kBlue);
}

void change_to_tag_screen() {
    console::textcolor(kWhite);
    console::textbackground(kBlack);
    console::clrscr();
    white_on_blue();
}

Asked ask_both_screens(ConfigFile& file) {
    file.write(kNewFileHeader);
    // At a terminal the header is in the new file before the first question, so a full
    // disk shows before anything is typed.
    Asked asked{written_before_waiting(file)};
    white_on_blue();
    const std::span<const Question> questions = new_file_questions();
    ask(questions.first(kFirstScreenLength), file, asked);
    if (stop_asking(asked)) return asked;
    change_to_tag_screen();
    ask(questions.subspan(kFirstScreenLength), file, asked);
    return asked;
}

}  // namespace

std::span<const Question> new_file_questions() {
    return kNewFileQuestions;
}

int create() {
    constexpr Dialogue dialogue{kNewFileQuestions.size(),
                                "the new-file dialogue did not finish; KOVA.CFG is as it was"};
    if (skipped_after_a_failure(dialogue)) return 1;
    begin_dialogue(dialogue);
    ConfigFile file(ConfigFile::Mode::replace, show_waiting_notice);
    if (!file.is_open()) {
        refuse_dialogue(dialogue, file);
        return 1;
    }
    console::clrscr();
    const Asked asked = ask_both_screens(file);
    console::textbackground(kBlack);
    console::clrscr();
    finish_dialogue(dialogue, file, asked);
    return 1;
}

}  // namespace zuzidez
