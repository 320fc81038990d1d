// zuzidez --check on arbitrary file bytes: it must not crash and must end, and what it
// prints must be well formed: findings "KOVA.CFG:LINE: message" with LINE one of the
// file's lines, then one summary line; a status that agrees with them. The first byte
// picks how the bytes come in (block sizes, and whether the read fails part way), so
// findings that span blocks and a read that fails are reached too.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "SOURCE/checker/config_check.hpp"

namespace {

[[noreturn]] void fail(const std::string& what, std::string_view printed) {
    std::fprintf(stderr, "fuzz check failed: %s\nprinted:\n%.*s\n", what.c_str(),
                 static_cast<int>(printed.size()), printed.data());
    std::abort();
}

// Lines as --check counts them: ended by CR LF, a lone LF or a lone CR; bytes after the
// last line end make one more.
std::uint64_t lines_in(std::string_view bytes) {
    std::uint64_t lines = 0;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        if (bytes[k] == '\n') {
            ++lines;
        } else if (bytes[k] == '\r') {
            ++lines;
            if (k + 1 < bytes.size() && bytes[k + 1] == '\n') ++k;
        }
    }
    const char last = bytes.empty() ? '\n' : bytes.back();
    if (last != '\n' && last != '\r') ++lines;
    return lines;
}

std::vector<std::string_view> printed_lines(std::string_view printed) {
    std::vector<std::string_view> lines;
    while (!printed.empty()) {
        const std::size_t end = printed.find('\n');
        if (end == std::string_view::npos) fail("output does not end in a line end", printed);
        lines.push_back(printed.substr(0, end));
        printed.remove_prefix(end + 1);
    }
    return lines;
}

void check_finding(std::string_view line, std::uint64_t file_lines, std::string_view printed) {
    constexpr std::string_view kName = "KOVA.CFG:";
    if (!line.starts_with(kName)) fail("a finding without the file's name", printed);
    line.remove_prefix(kName.size());
    std::size_t digits = 0;
    std::uint64_t number = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9' && digits < 19)
        number = number * 10 + static_cast<std::uint64_t>(line[digits++] - '0');
    if (digits == 0 || line.substr(digits, 2) != ": " || line.size() == digits + 2)
        fail("a finding not in the form FILE:LINE: message", printed);
    if (number < 1 || number > std::max<std::uint64_t>(file_lines, 1))
        fail("a finding names line " + std::to_string(number) + " of a file of " +
                 std::to_string(file_lines) + " lines",
             printed);
}

// The count a summary gives of problems, as "; N problems", "; 1 problem" or
// "; no problems".
std::uint64_t problems_in(std::string_view summary, std::string_view printed) {
    const std::size_t at = summary.rfind("; ");
    if (!summary.starts_with("KOVA.CFG: ") || at == std::string_view::npos)
        fail("no summary line last", printed);
    const std::string_view count = summary.substr(at + 2);
    if (count == "no problems") return 0;
    if (count == "1 problem") return 1;
    if (!count.ends_with(" problems")) fail("a summary without its count of problems", printed);
    return std::strtoull(std::string(count).c_str(), nullptr, 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Low bits: the most bytes a read gives (1 to 64, or all at once); high bit: the
    // read fails once the bytes are given, as a disk error would.
    const std::size_t block = (data[0] & 0x3F) == 0 ? SIZE_MAX : (data[0] & 0x3F);
    const bool read_fails = (data[0] & 0x80) != 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::size_t at = 0;
    std::size_t reads = 0;
    const zuzidez::ReadBlock read = [&](char* buffer, std::size_t room) -> long {
        // Ends even if the checker keeps asking after the end.
        if (++reads > file.size() + 2) fail("reads on after the end of the file", {});
        if (at == file.size() && read_fails) {
            errno = EIO;
            return -1;
        }
        const std::size_t n = std::min({room, block, file.size() - at});
        std::memcpy(buffer, file.data() + at, n);
        at += n;
        return static_cast<long>(n);
    };
    char* out_bytes = nullptr;
    std::size_t out_size = 0;
    char* error_bytes = nullptr;
    std::size_t error_size = 0;
    std::FILE* out = open_memstream(&out_bytes, &out_size);
    std::FILE* errors = open_memstream(&error_bytes, &error_size);
    if (!out || !errors) fail("no memory stream", {});
    const int status = zuzidez::check_config("KOVA.CFG", read, out, errors);
    std::fclose(out);
    std::fclose(errors);
    const std::string printed(out_bytes, out_size);
    const std::string error_text(error_bytes, error_size);
    std::free(out_bytes);
    std::free(error_bytes);

    if (read_fails) {
        if (status != 2) fail("a failed read does not give status 2", printed);
        if (error_text !=
            "zuzidez: cannot read KOVA.CFG: " + std::string(std::strerror(EIO)) + "\n")
            fail("a failed read is told as \"" + error_text + "\"", printed);
        for (std::string_view line : printed_lines(printed))
            if (!line.starts_with("KOVA.CFG:")) fail("a line that is not a finding", printed);
        return 0;
    }
    if (!error_text.empty()) fail("a message on the error stream: " + error_text, printed);
    const std::vector<std::string_view> lines = printed_lines(printed);
    if (lines.empty()) fail("no summary", printed);
    const std::uint64_t file_lines = lines_in(file);
    for (std::size_t k = 0; k + 1 < lines.size(); ++k)
        check_finding(lines[k], file_lines, printed);
    const std::uint64_t problems = problems_in(lines.back(), printed);
    if (problems < lines.size() - 1 && problems != 0)
        fail("fewer problems counted than findings printed", printed);
    if ((problems == 0) != (lines.size() == 1)) fail("findings and a count disagree", printed);
    if (status != (problems == 0 ? 0 : 1))
        fail("status " + std::to_string(status) + " for " + std::to_string(problems) + " problems",
             printed);
    return 0;
}
