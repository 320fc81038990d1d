#include "config_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "SOURCE/files/file_io.hpp"
#include "SOURCE/files/system_calls.hpp"
#include "SOURCE/messages/messages.hpp"
#include "config_judge.hpp"
#include "config_lines.hpp"

namespace zuzidez {
namespace {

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
    // The findings come in blocks of 64 KiB of their own: the buffer of a stream over a
    // descriptor would copy them once more and cut each block's write in two. (A stream
    // into memory has no descriptor, and its buffer is where the bytes go.)
    if (::fileno(out) >= 0) std::setvbuf(out, nullptr, _IONBF, 0);
    ConfigJudge judge(name, out);
    LineReader lines(read, judge);
    while (lines.next_block()) {
        judge.print();  // what this block showed, before the next is waited for
        if (std::ferror(out)) return write_failed(errors, errno);
    }
    if (const std::optional<int> error = lines.read_error()) {
        std::fflush(out);  // the findings so far, before the reason they stop
        return unreadable(errors, name, *error);
    }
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

// The bytes of `fd` as reading() gives them, but a hole (where the file system keeps
// no data, NULs alone) read as a single NUL: it holds no line end, and a line after it
// still begins with a NUL, so the lines that open a block are the same. A length set
// far beyond a file's bytes costs nothing to count.
class DataReader {
  public:
    explicit DataReader(int fd) : fd_(fd) {}
    long operator()(char* buffer, std::size_t size) {
        if (data_end_ <= at_ && !find_data()) return -1;
        if (at_ == end_of_file_) return 0;
        if (at_ < data_start_) {
            buffer[0] = '\0';
            at_ = data_start_;
            return 1;
        }
        const auto wanted =
            static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(size), data_end_ - at_));
        const ssize_t n = retried([&] { return sys::calls().read(fd_, buffer, wanted); });
        if (n > 0) at_ += n;
        if (n == 0) at_ = data_end_ = end_of_file_ = at_;  // the file shrank meanwhile
        return static_cast<long>(n);
    }

  private:
    // The next stretch of data from at_ on; past the last, the end of the file.
    bool find_data() {
        if (end_of_file_ < 0) {
            struct stat status {};
            if (sys::calls().fstat(fd_, &status) != 0) return false;
            end_of_file_ = status.st_size;
        }
        const off_t start = sys::calls().lseek(fd_, at_, SEEK_DATA);
        if (start < 0 && errno != ENXIO) return read_on();
        if (start < 0 || start >= end_of_file_) {
            data_start_ = data_end_ = end_of_file_;
            if (at_ < end_of_file_) return true;  // the hole up to the end: one NUL
            at_ = end_of_file_;
            return true;
        }
        const off_t end = sys::calls().lseek(fd_, start, SEEK_HOLE);
        if (end < 0 || sys::calls().lseek(fd_, start, SEEK_SET) != start) return read_on();
        data_start_ = start;
        data_end_ = std::min(end, end_of_file_);
        return true;
    }
    // A file system that cannot tell holes: every byte is data.
    bool read_on() {
        if (sys::calls().lseek(fd_, at_, SEEK_SET) != at_) return false;
        data_start_ = at_;
        data_end_ = end_of_file_;
        return true;
    }

    int fd_;
    off_t at_ = 0;
    off_t data_start_ = 0;
    off_t data_end_ = 0;
    off_t end_of_file_ = -1;
};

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
    const ReadBlock read = DataReader(fd.get());  // the reader keeps a reference to it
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
