// Numbers as --check's findings write them: the digits to_string gives, and nothing
// written past the room they are given.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "SOURCE/messages/messages.hpp"

namespace {

// Runs write_decimal over values on both sides of several digit-count boundaries, compares the
// text with std::to_string, then checks the guard bytes behind the permitted room.
TEST(WriteDecimal, GivesTheDigitsOfEveryLength) {
    const std::uint64_t numbers[] = {0,
                                     1,
                                     9,
                                     10,
                                     99,
                                     100,
                                     1'000,
                                     10'203,
                                     65'535,
                                     1'000'000,
                                     12'345'678,
                                     99'999'999,  // the last of eight digits
                                     100'000'000,
                                     100'000'001,
                                     4'294'967'295,
                                     4'294'967'296,
                                     10'000'000'000'000'000'000u,
                                     UINT64_MAX};
    constexpr char kUntouched = '#';
    for (const std::uint64_t number : numbers) {
        SCOPED_TRACE(number);
        // Four bytes more than the most a number may take, so a write just past the limit stays
        // inside the array and shows.
        char room[zuzidez::kMostDecimalBytes + 4];
        std::memset(room, kUntouched, sizeof room);
        char* end = zuzidez::write_decimal(room, number);
        // The text is taken by length, from room to the returned end, so no closing NUL is needed:
        // 10'203 must give end - room = 5.
        EXPECT_EQ(std::string(room, static_cast<std::size_t>(end - room)), std::to_string(number));
        // Starts at the limit, not at end: bytes between a short number and the limit may change.
        for (std::size_t k = zuzidez::kMostDecimalBytes; k < sizeof room; ++k)
            EXPECT_EQ(room[k], kUntouched) << k;
    }
}

}  // namespace
