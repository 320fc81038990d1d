// The two dialogues that write KOVA.CFG, and their answer fields.
#pragma once

#include <string>

#include "run.hpp"

namespace zuzidez {

// Menu entry 1: asks 23 questions on two screens and writes a complete new KOVA.CFG.
int create(Run& run);
// Menu entry 2: asks five questions and appends one conference block to KOVA.CFG.
int add(Run& run);

// The new file's answers, named after their entries; each holds the typed line and LF.
extern std::string syst, work, qwkdir, repdir, logfile, packer, append, atfilter, ver, ttag,
    privname;
extern std::string importa, exporta, importb, exportb, importc, exportc, importd, exportd, importe,
    exporte, importf, exportf;
// The conference block's answers.
extern std::string conf, hubnum, pvt, tag, nextmsg;

}  // namespace zuzidez
