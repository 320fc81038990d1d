// What the tests share, written out from the program's interfaces independently of its
// own tables: the dialogues (dialogue_fixture.hpp), a conference block, the answer lines
// a script types, the menu's standard output, the line bound, and files' bytes.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dialogue_fixture.hpp"

// `count` answers that tell themselves apart: `prefix` and 1, 2, ...
inline std::vector<std::string> numbered(const std::string& prefix, std::size_t count) {
    std::vector<std::string> answers;
    for (std::size_t k = 1; k <= count; ++k)
        answers.push_back(prefix + std::to_string(k));
    return answers;
}

// 23 answers of the kinds the new file's entries take, told apart by `prefix`: texts,
// Y or N where the entry asks for it, and tag letters with their taglines.
inline std::vector<std::string> new_file_answers(const std::string& prefix) {
    std::vector<std::string> answers = numbered(prefix, kNewFileAnswerCount);
    for (std::size_t k = 6; k <= 9; ++k)
        answers[k] = k % 2 == 0 ? "Y" : "N";
    for (std::size_t k = 11; k < kNewFileAnswerCount; ++k)
        answers[k] = std::string(1, static_cast<char>('A' + k - 11)) + "," + answers[k];
    return answers;
}

// The empty line that opens a block, then its five entries.
inline std::string conference_block(const std::vector<std::string>& answers) {
    std::string out = "\r\n";
    for (std::size_t k = 0; k < kConferenceKeys.size(); ++k)
        out += kConferenceKeys[k] + answers[k] + "\r\n";
    return out;
}

// Lines as a script types them, each ended by LF.
inline std::string lines_of(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}
// Menu entry 1 or 2 and the dialogue's answers.
inline std::string create_input(const std::vector<std::string>& answers) {
    return "1\n" + lines_of(answers);
}
inline std::string add_input(const std::vector<std::string>& answers) {
    return "2\n" + lines_of(answers);
}

// What the menu writes to standard output when that is not the screen: the line breaks
// above the menu lines and the prompt; and the farewell.
inline const std::string kMenuOutput = "\r\n\r\n\r\n\nENTER A NUMBER ->";
inline const std::string kFarewell = "Returning To Your Environment\n";

// The most bytes of a line the program keeps.
inline constexpr std::size_t kLineBound = 4095;

// A file's bytes, or nothing if it cannot be read.
// Escape sequences and line ends spelt out, so a failure shows which bytes differ.
inline std::string legible(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        if (c == '\x1b') {
            out += "\\e";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

#ifdef ZUZIDEZ_SANITIZED
// AddressSanitizer reports a segmentation fault itself and exits with status 1.
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// Polls until `ready` holds; false if it never did within `timeout`.
inline bool eventually(const std::function<bool()>& ready,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
