// The two dialogues that write KOVA.CFG, and their answer fields.
#pragma once

#include <string>

#include "SOURCE/run/run.hpp"

namespace zuzidez {

// Menu entry 1: asks 23 questions on two screens and writes a complete new KOVA.CFG.
int create(Run& run);
// Menu entry 2: asks five questions and appends one conference block to KOVA.CFG.
int add(Run& run);

}  // namespace zuzidez
