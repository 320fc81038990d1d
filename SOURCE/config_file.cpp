#include "config_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zuzidez {
namespace {

int open_flags(ConfigFile::Mode mode) {
    const int common = O_WRONLY | O_CREAT | O_CLOEXEC;
    return mode == ConfigFile::Mode::replace ? common | O_TRUNC : common | O_APPEND;
}

// A new file's name lives in the directory: it is durable only once that is synced too.
bool sync_directory(int& error) {
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        error = errno;
        return false;
    }
    const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
    if (!synced) error = errno;
    ::close(dir);
    return synced;
}

}  // namespace

ConfigFile::ConfigFile(Mode mode) : fd_(::open(kConfigFileName, open_flags(mode), 0666)) {
    if (fd_ < 0) error_ = errno;
}

ConfigFile::~ConfigFile() {
    close();
}

bool ConfigFile::fail() {
    if (error_ == 0) error_ = errno;
    return false;
}

void ConfigFile::write(std::string_view text) {
    for (std::size_t lf; (lf = text.find('\n')) != std::string_view::npos;) {
        held_.append(text.substr(0, lf));
        held_.append("\r\n");
        text.remove_prefix(lf + 1);
    }
    held_.append(text);
}

bool ConfigFile::flush() {
    if (fd_ < 0) return false;
    std::string_view rest = held_;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            held_.clear();
            return fail();
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    held_.clear();
    return true;
}

bool ConfigFile::sync() {
    if (!flush()) return false;
    // Devices such as /dev/full take no sync: EINVAL says there is nothing to bring to disk.
    if (::fsync(fd_) != 0 && errno != EINVAL) return fail();
    return sync_directory(error_);
}

bool ConfigFile::close() {
    if (fd_ < 0) return error_ == 0;
    const bool flushed = flush();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed) fail();
    return flushed && closed;
}

bool sync_config_file(int& error) {
    const int fd = ::open(kConfigFileName, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        error = errno;
        return false;
    }
    bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced) error = errno;
    ::close(fd);
    return synced && sync_directory(error);
}

}  // namespace zuzidez
