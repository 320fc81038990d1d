// The two dialogues that write KOVA.CFG, and their answer fields.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "question.hpp"

namespace zuzidez {

// Menu entry 1: asks 23 questions on two screens and writes a complete new KOVA.CFG.
int create();
// Menu entry 2: asks five questions and appends one conference block to KOVA.CFG.
int add();

// The two comment lines a new file opens with, each ended by LF.
inline constexpr std::string_view kNewFileHeader =
    "; KOVA.CFG File Created By: ZUZIDEZ V1.0\n"
    "; ZUZIDEZ V1.0 Copyright (C) The ZUZIDEZ developers. All rights reserved.\n";

// Each dialogue's questions in the order their entries stand in the file; what checks a
// file takes its key texts from here.
std::span<const Question> new_file_questions();
std::span<const Question> conference_questions();

// The new file's answers, named after their entries; each holds the typed line and LF.
extern std::string syst, work, qwkdir, repdir, logfile, packer, append, atfilter, ver, ttag,
    privname;
extern std::string importa, exporta, importb, exportb, importc, exportc, importd, exportd, importe,
    exporte, importf, exportf;
// The conference block's answers.
extern std::string conf, hubnum, pvt, tag, nextmsg;

}  // namespace zuzidez
