// The two dialogues as the tests and the benchmarks know them, written out from the
// program's interface (its screens, README.md) and never taken from its own tables: how
// many questions each asks, the key texts of KOVA.CFG in their order, and the worked
// example's answers.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

inline const std::array<std::string, 23> kMainKeys = {
    "SYSTEM   = ", "WORK     = ", "QWKDIR   = ", "REPDIR   = ", "LOGFILE  = ", "PACKER   = ",
    "APPEND   = ", "ATFILTER = ", "VERBOSE  = ", "TTAG     = ", "PRIVNAME = ", "IMPORTTAG= ",
    "EXPORTTAG= ", "IMPORTTAG= ", "EXPORTTAG= ", "IMPORTTAG= ", "EXPORTTAG= ", "IMPORTTAG= ",
    "EXPORTTAG= ", "IMPORTTAG= ", "EXPORTTAG= ", "IMPORTTAG= ", "EXPORTTAG= "};
inline const std::array<std::string, 5> kConferenceKeys = {
    "CONF      = ", "  HUBNUM  = ", "  PRIVATE = ", "  TAG     = ", "  NEXTMSG = "};

// The worked example's answers, as README.md shows them: a new file, then a conference.
inline const std::vector<std::string> kWorkedExampleAnswers = {"WILDCAT3",
                                                               "C:\\MAIL\\WORK",
                                                               "C:\\MAIL\\QWK",
                                                               "C:\\MAIL\\REP",
                                                               "C:\\MAIL\\MAIL.LOG",
                                                               "PKZIP -es ! , PKUNZIP -o !",
                                                               "N",
                                                               "Y",
                                                               "N",
                                                               "Y",
                                                               "THE SYSOP",
                                                               "A,Imported from the hub",
                                                               "B,Sent from this board",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               ""};
inline const std::vector<std::string> kWorkedExampleConference = {"1", "12", "N", "A", "1"};

// How many questions each dialogue asks, and how many the new file's first screen does.
inline constexpr std::size_t kNewFileAnswerCount = std::tuple_size_v<decltype(kMainKeys)>;
inline constexpr std::size_t kConferenceAnswerCount = std::tuple_size_v<decltype(kConferenceKeys)>;
inline constexpr std::size_t kFirstScreenAnswers = 11;

// The worked example as the benchmarks type it at a terminal, two more tag lines filled.
inline const std::vector<std::string> kTypedNewFileAnswers = [] {
    std::vector<std::string> answers = kWorkedExampleAnswers;
    answers[13] = "C,From the second hub";
    answers[15] = "D,Local only";
    return answers;
}();
