#include "config_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config_judge.hpp"
#include "config_lines.hpp"
#include "file_io.hpp"
#include "messages.hpp"
#include "system_calls.hpp"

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

namespace {

class ConferenceCount final : public LineSink {
  public:
    void take(const Line& line) override { count += opens_conference_block(line) ? 1 : 0; }
    void take_marks(const Line&) override {}
    void finish(std::uint64_t) override {}
    std::uint64_t count = 0;
};

}  // namespace

std::optional<std::uint64_t> conferences_in(const char* path) {
    // Looked at before it is opened: a FIFO's writer would go on to a reader that leaves.
    struct stat status {};
    if (sys::calls().stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const Descriptor fd(retried(
        [&] { return sys::calls().open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0); }));
    if (fd.get() < 0 || sys::calls().fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    ConferenceCount blocks;
    const ReadBlock read = reading(fd.get());  // the reader keeps a reference to it
    LineReader lines(read, blocks);
    while (lines.next_block()) {
    }
    if (lines.read_error()) return std::nullopt;
    lines.finish();
    return blocks.count;
}

int check_standard_input(std::FILE* out, std::FILE* errors) {
    return check_config(kStandardInputName, reading(STDIN_FILENO), out, errors);
}

}  // namespace zuzidez
