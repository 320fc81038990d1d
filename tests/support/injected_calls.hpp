// The program's table of system calls taken over in the test's own process: each call
// counted, the file-system operations it makes recorded with their data, and a failure
// or the process's death injected at any one of them. Meant for a forked child that
// runs one path of the writer, so that a death there is the child's alone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace injected {

// What the file system was asked to do, as a crash may keep it or lose it. Paths are as
// the program named them, "./" taken off; an inode is the file's number on its device.
struct Operation {
    enum class Kind {
        name,            // `path` names `inode` (a file made with O_CREAT, or a link)
        rename,          // `path` renamed onto `to`
        unlink,          // `path` removed
        write,           // `bytes` at `offset` of `inode`
        truncate,        // `inode` cut or grown to `length`
        sync_file,       // `inode` brought to disk
        sync_directory,  // the directory `path` brought to disk
    };
    Kind kind = Kind::name;
    std::string path{};
    std::string to{};
    ino_t inode = 0;
    off_t offset = 0;
    off_t length = 0;
    std::string bytes{};
};

enum class Fault {
    none,
    error,  // the call fails with `error`, doing nothing
    kill,   // the process dies of SIGKILL as the call is made, before it does anything
};

struct Injection {
    std::size_t at = static_cast<std::size_t>(-1);  // the call's index among all calls, from 0
    Fault fault = Fault::none;
    int error = 0;
    // A call that fails with `error` every time, as on a file system without it.
    std::string always{};
};

// One call as the program made it.
struct Made {
    std::string name;  // the table's entry: "open", "fsync", ...
    std::string what;  // its arguments, for a test's trace
};

// Installs itself in the program's table for its lifetime; one at a time.
class Calls {
  public:
    explicit Calls(Injection injection = {});
    ~Calls();
    Calls(const Calls&) = delete;
    Calls& operator=(const Calls&) = delete;

    const std::vector<Made>& made() const;
    const std::vector<Operation>& operations() const;
    // Whether the injected fault was met.
    bool injected() const;
};

std::string describe(const Operation& operation);

}  // namespace injected
