// Writing every byte of a text through one write(2)-like call, the one loop the
// terminal, standard output and the files share.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace console {

// Writes `bytes` from `sent` on through `write(data, size)`, counting in `sent` what went;
// 0 once all went, else the errno of the write that failed. A signal or a short write (a
// pipe or a terminal takes what it has room for) is no reason to drop the rest; where
// the descriptor is not ready (EAGAIN) `wait()` says whether to go on (0) or the errno to
// give up with; a write of nothing would be tried for ever, and is EIO.
template <typename Write, typename Wait>
int write_every_byte(std::string_view bytes, std::size_t& sent, Write write, Wait wait) {
    while (sent < bytes.size()) {
        const ssize_t n = write(bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) return EIO;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return errno;
        if (const int error = wait(); error != 0) return error;
    }
    return 0;
}

}  // namespace console
