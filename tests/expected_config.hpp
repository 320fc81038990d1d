// What KOVA.CFG must hold, written out from the file format, independently of the
// program's own tables: the key texts in their order, and a conference block.
#pragma once

#include <array>
#include <string>
#include <vector>

inline const std::array<std::string, 23> kMainKeys = {
    "SYSTEM   = ", "WORK     = ", "QWKDIR   = ", "REPDIR   = ", "LOGFILE  = ", "PACKER   = ",
    "APPEND   = ", "ATFILTER = ", "VERBOSE  = ", "TTAG     = ", "PRIVNAME = ", "IMPORTTAG= ",
    "EXPORTTAG= ", "IMPORTTAG= ", "EXPORTTAG= ", "IMPORTTAG= ", "EXPORTTAG= ", "IMPORTTAG= ",
    "EXPORTTAG= ", "IMPORTTAG= ", "EXPORTTAG= ", "IMPORTTAG= ", "EXPORTTAG= "};
inline const std::array<std::string, 5> kConferenceKeys = {
    "CONF      = ", "  HUBNUM  = ", "  PRIVATE = ", "  TAG     = ", "  NEXTMSG = "};

// The empty line that opens a block, then its five entries.
inline std::string conference_block(const std::vector<std::string>& answers) {
    std::string out = "\r\n";
    for (std::size_t k = 0; k < kConferenceKeys.size(); ++k)
        out += kConferenceKeys[k] + answers[k] + "\r\n";
    return out;
}
