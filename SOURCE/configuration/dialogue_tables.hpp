// The two dialogues, each one table: a row a question, in the order it is asked and its
// entry written, with its prompt, the entry of KOVA.CFG it answers (key text and kind)
// and its answer's field. What KOVA.CFG holds is taken from these (config_layout.hpp):
// a question is added here, and nowhere else.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "config_entry.hpp"

namespace zuzidez {

// The new file's answers, named after their entries; each holds the typed line.
struct NewFileAnswers {
    std::string syst, work, qwkdir, repdir, logfile, packer, append, atfilter, ver, ttag, privname;
    std::string importa, exporta, importb, exportb, importc, exportc, importd, exportd, importe,
        exporte, importf, exportf;
};
// The conference block's answers.
struct ConferenceAnswers {
    std::string conf, hubnum, pvt, tag, nextmsg;
};

template <typename Answers>
struct Question {
    std::string_view prompt;
    std::string_view prompt_continued;  // a second prompt text, shown right after the first
    layout::Entry entry;
    std::string Answers::*answer;  // the answer's field
    // The screen's last question: the next is asked on a screen of its own.
    bool ends_screen = false;
};

// Twelve questions answer these two in turn.
inline constexpr layout::Entry kImportTag{"IMPORTTAG= ", layout::Answer::tag_and_line};
inline constexpr layout::Entry kExportTag{"EXPORTTAG= ", layout::Answer::tag_and_line};

inline constexpr std::array<Question<NewFileAnswers>, 23> kNewFileQuestions = {{
    {"What Is The System For KOVA <e.g. WILDCAT3>? ", "", {"SYSTEM   = "}, &NewFileAnswers::syst},
    {"\r\nWhat the is drive & path of the work packet? ",
     "",
     {"WORK     = "},
     &NewFileAnswers::work},
    {"\r\nWhat the is drive & path of QWK packet     ? ",
     "",
     {"QWKDIR   = "},
     &NewFileAnswers::qwkdir},
    {"\r\nWhat is the drive & path of REP packet     ? ",
     "",
     {"REPDIR   = "},
     &NewFileAnswers::repdir},
    {"\r\nWhat is the drive, path, & file name of log? ",
     "",
     {"LOGFILE  = "},
     &NewFileAnswers::logfile},
    {"\r\nWhat is the packer name and commands, the    \r\n",
     "e.g. PKZIP -es ! , PKUNZIP -o !            ? ",
     {"PACKER   = "},
     &NewFileAnswers::packer},
    {"\r\nDo you want to append to the .REP each time  \r\n",
     "Y/N                                        ? ",
     {"APPEND   = ", layout::Answer::yes_no},
     &NewFileAnswers::append},
    {"\r\nTurn on AT Code filter  Y/N                ? ",
     "",
     {"ATFILTER = ", layout::Answer::yes_no},
     &NewFileAnswers::atfilter},
    {"\r\nTurn on verbose log listing  Y/N           ? ",
     "",
     {"VERBOSE  = ", layout::Answer::yes_no},
     &NewFileAnswers::ver},
    {"\r\nUse Kova Tagline  Y/N                      ? ",
     "",
     {"TTAG     = ", layout::Answer::yes_no},
     &NewFileAnswers::ttag},
    {"\r\nPrivate name <usually your name>           ? ",
     "",
     {"PRIVNAME = "},
     &NewFileAnswers::privname,
     true},
    {"\r\nImport tag 1 < TAG LETTER, TAGLINE >       ? ", "", kImportTag, &NewFileAnswers::importa},
    {"\r\nExport tag 1 < TAG LETTER, TAGLINE >       ? ", "", kExportTag, &NewFileAnswers::exporta},
    {"\r\nImport tag 2 < TAG LETTER, TAGLINE >       ? ", "", kImportTag, &NewFileAnswers::importb},
    {"\r\nExport tag 2 < TAG LETTER, TAGLINE >       ? ", "", kExportTag, &NewFileAnswers::exportb},
    {"\r\nImport tag 3 < TAG LETTER, TAGLINE >       ? ", "", kImportTag, &NewFileAnswers::importc},
    {"\r\nExport tag 3 < TAG LETTER, TAGLINE >       ? ", "", kExportTag, &NewFileAnswers::exportc},
    {"\r\nImport tag 4 < TAG LETTER, TAGLINE >       ? ", "", kImportTag, &NewFileAnswers::importd},
    {"\r\nExport tag 4 < TAG LETTER, TAGLINE >       ? ", "", kExportTag, &NewFileAnswers::exportd},
    {"\r\nImport tag 5 < TAG LETTER, TAGLINE >       ? ", "", kImportTag, &NewFileAnswers::importe},
    {"\r\nExport tag 5 < TAG LETTER, TAGLINE >       ? ", "", kExportTag, &NewFileAnswers::exporte},
    {"\r\nImport tag 6 < TAG LETTER, TAGLINE >       ? ", "", kImportTag, &NewFileAnswers::importf},
    {"\r\nExport tag 6 < TAG LETTER, TAGLINE >       ? ", "", kExportTag, &NewFileAnswers::exportf},
}};

// How many of the new file's questions the first screen asks.
inline constexpr std::size_t kFirstScreenQuestions = [] {
    std::size_t k = 0;
    while (k < kNewFileQuestions.size() && !kNewFileQuestions[k].ends_screen)
        ++k;
    return k + 1;
}();

inline constexpr std::array<Question<ConferenceAnswers>, 5> kConferenceQuestions = {{
    {"Enter your conference number      ? ",
     "",
     {"CONF      = ", layout::Answer::conference_number, layout::Unique::conference},
     &ConferenceAnswers::conf},
    {"Enter your hub's conference number? ",
     "",
     {"  HUBNUM  = ", layout::Answer::conference_number},
     &ConferenceAnswers::hubnum},
    {"Allow pvt. messages  Y/N          ? ",
     "",
     {"  PRIVATE = ", layout::Answer::yes_no},
     &ConferenceAnswers::pvt},
    {"Tag letter                        ? ",
     "",
     {"  TAG     = ", layout::Answer::letter},
     &ConferenceAnswers::tag},
    {"Next message number               ? ",
     "",
     {"  NEXTMSG = ", layout::Answer::whole_number},
     &ConferenceAnswers::nextmsg},
}};

}  // namespace zuzidez
