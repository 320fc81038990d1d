// What KOVA.CFG holds, in one place: the two header lines of a new file, its entries in
// the order they stand in it, and the entries of a conference block. The dialogues
// write it, the writer takes its header, and --check judges a file against it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zuzidez::layout {

// What an answer must look like for KOVA to take it.
enum class Answer { text, yes_no, whole_number, conference_number, letter, tag_and_line };
// Answers that must differ from one conference block to the next.
enum class Unique { no, conference, tag_letter };

struct Entry {
    std::string_view key;  // the key text: key name, blanks, "= "
    Answer answer = Answer::text;
    Unique unique = Unique::no;
};

// The name in a key text, as messages name the entry: "NEXTMSG" of "  NEXTMSG = ".
constexpr std::string_view key_name(std::string_view key) {
    const std::size_t begin = key.find_first_not_of(' ');
    const std::size_t end = key.find_first_of(" =", begin);
    return key.substr(begin, end - begin);
}

// The two comment lines a new file opens with, each ended by LF.
inline constexpr std::string_view kNewFileHeader =
    "; KOVA.CFG File Created By: ZUZIDEZ V1.0\n"
    "; ZUZIDEZ V1.0 Copyright (C) The ZUZIDEZ developers. All rights reserved.\n";

inline constexpr Entry kImportTag{"IMPORTTAG= ", Answer::tag_and_line};
inline constexpr Entry kExportTag{"EXPORTTAG= ", Answer::tag_and_line};

inline constexpr std::array<Entry, 23> kNewFileEntries = {{
    {"SYSTEM   = "},
    {"WORK     = "},
    {"QWKDIR   = "},
    {"REPDIR   = "},
    {"LOGFILE  = "},
    {"PACKER   = "},
    {"APPEND   = ", Answer::yes_no},
    {"ATFILTER = ", Answer::yes_no},
    {"VERBOSE  = ", Answer::yes_no},
    {"TTAG     = ", Answer::yes_no},
    {"PRIVNAME = "},
    kImportTag,
    kExportTag,
    kImportTag,
    kExportTag,
    kImportTag,
    kExportTag,
    kImportTag,
    kExportTag,
    kImportTag,
    kExportTag,
    kImportTag,
    kExportTag,
}};

// A block opens with an empty line, then these.
inline constexpr std::array<Entry, 5> kConferenceEntries = {{
    {"CONF      = ", Answer::conference_number, Unique::conference},
    {"  HUBNUM  = ", Answer::conference_number},
    {"  PRIVATE = ", Answer::yes_no},
    {"  TAG     = ", Answer::letter, Unique::tag_letter},
    {"  NEXTMSG = ", Answer::whole_number},
}};

}  // namespace zuzidez::layout
