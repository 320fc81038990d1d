// The answers the measurements type into a whole new file's dialogue, the tag lines
// filled in part as an operator would.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

inline const std::vector<std::string> kNewFileAnswers = {
    "WILDCAT3",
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
    "C,From the second hub",
    "",
    "D,Local only",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

// The questions of its first screen; the tag questions follow on a screen of their own.
inline constexpr std::size_t kFirstScreenAnswers = 11;

}  // namespace bench
