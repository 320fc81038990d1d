/*
 * Pumps the input block by block through a LineReader into a ConfigJudge and turns the outcome
 * into an exit status. The file and standard-input entry points supply a name and a descriptor to
 * the one shared check.
 */
#include "config_check.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "config_judge.hpp"
#include "config_lines.hpp"
#include "messages.hpp"

namespace zuzidez {
namespace {

// A stream's error flag can be set while errno is 0; EIO then serves as the reason.
int write_failed(std::FILE* errors, int error) {
    std::fprintf(errors, "zuzidez: %s\n", write_error(error != 0 ? error : EIO).c_str());
    return 2;
}

int unreadable(std::FILE* errors, std::string_view name, int error) {
    std::fprintf(errors, "zuzidez: %s\n", cannot_read(name, error).c_str());
    return 2;
}

}  // namespace

int check_config(std::string_view name, const ReadBlock& read, std::FILE* out, std::FILE* errors) {
    ConfigJudge judge(name, out);
    LineReader lines(read, judge);
    while (lines.next_block()) {
        judge.print();  // what this block showed, before the next is waited for
        if (std::ferror(out)) return write_failed(errors, errno);
    }
    // The loop ends the same way at the end of input and on a failed read; this tells them apart.
    if (const std::optional<int> error = lines.read_error()) {
        std::fflush(out);  // the findings so far, before the reason they stop
        return unreadable(errors, name, *error);
    }
    // Keeps an errno left over from the reading from being reported as the reason for a failed
    // write.
    errno = 0;
    lines.finish();
    judge.print_summary();
    if (std::fflush(out) != 0 || std::ferror(out)) return write_failed(errors, errno);
    return judge.problems() == 0 ? 0 : 1;
}

int check_config_file(const std::string& path, std::FILE* out, std::FILE* errors) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return unreadable(errors, path, errno);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const int status = check_config(path, reading(fd), out, errors);
    ::close(fd);
    return status;
}

int check_standard_input(std::FILE* out, std::FILE* errors) {
    return check_config(kStandardInputName, reading(STDIN_FILENO), out, errors);
}

}  // namespace zuzidez
