// The program without a terminal, its answers from a file: a batch of add dialogues
// beside the plain loop that appends the same blocks, and its memory as the batch grows.
#pragma once

#include <string>
#include <vector>

#include "common.hpp"

namespace bench {

void measure_batches(const std::string& program, const std::string& plain_loop, bool quick,
                     std::vector<Figure>& figures);

}  // namespace bench
