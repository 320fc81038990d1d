/*
 * Runs a table of typed menu lines through choice_of and compares each with the 16-bit number
 * expected.
 */
#include <gtest/gtest.h>

#include "SOURCE/dialogues/menu.hpp"

namespace {

TEST(Choice, ReadsTheLineByAtoiRules) {
    const struct {
        std::string line;
        // Numbers past 16 bits stop at the nearest end: 65537 gives 32767, where keeping only its
        // low 16 bits would give 1, a real choice.
        std::int16_t choice;
    } cases[] = {
        {"1", 1},
        {"2", 2},
        {"3", 3},
        {"", 0},
        {"x", 0},
        {" 2", 2},
        {"\t\v\f3", 3},
        {"+1", 1},
        {"-3", -3},
        {"12", 12},
        {"3abc", 3},
        {"a3", 0},
        {"- 3", 0},
        {"0003", 3},
        {"32767", 32767},
        {"32768", 32767},
        {"65537", 32767},
        {"-32769", -32768},
        {"99999999999999999999999", 32767},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zuzidez::choice_of(c.line), c.choice) << '"' << c.line << '"';
    }
}

}  // namespace
