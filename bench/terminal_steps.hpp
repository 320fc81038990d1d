// The program at a terminal, step by step: the bytes of every screen step beside the
// least they could be, the time from a key to what it shows beside a trivial program's,
// and the system calls each key burst and each answer costs.
#pragma once

#include <string>
#include <vector>

#include "common.hpp"

namespace bench {

struct Programs {
    std::string program;       // zuzidez
    std::string plain_prompt;  // the trivial program to time it against
    bool quick = false;
};

void measure_screen_steps(const Programs& programs, std::vector<Figure>& figures);
void measure_key_latency(const Programs& programs, std::vector<Figure>& figures);
void measure_system_calls(const Programs& programs, std::vector<Figure>& figures);

}  // namespace bench
