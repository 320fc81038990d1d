// A program on a pseudo-terminal of its own, typed at the way an operator types: a burst
// of keys in one write, the next burst only once the program waits for keys again.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class PtyProgram {
  public:
    // Starts `argv` in `directory` on an 80x25 terminal (TERM=xterm-256color, C.UTF-8).
    // `written_file`: a file of that directory the program writes (its bytes are not the
    // terminal's).
    PtyProgram(const std::vector<std::string>& argv, const std::string& directory,
               std::string written_file = {});
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }

    // The keys, in one write.
    void type(std::string_view keys);
    // Keys that begin a dialogue, which reads the written file as it stands to offer
    // what it holds to Up: those bytes are read, not written by the program to itself.
    void type_beginning_dialogue(std::string_view keys);
    // Keys that end a dialogue that appends to the written file, which the program then
    // reads whole to count the conferences it holds: those bytes are read too.
    void type_ending_dialogue(std::string_view keys);
    void signal(int sig);

    // What the program sends until it waits for keys again, everything typed read and
    // everything it wrote to the terminal arrived; or until it has ended. Nothing when
    // neither happens within seconds.
    std::optional<std::string> settle();

    // Sends the keys and reads until `bytes` have come, as fast as they come; the time
    // that took in microseconds, or a negative value when they did not come.
    double time_to_bytes(std::string_view keys, std::size_t bytes);

    bool ended();
    // The exit status once it has ended, or -1.
    int exit_status();

  private:
    struct Counters;
    bool read_counters(Counters& c) const;
    // `read_base`: the bytes read besides those typed, as far as known.
    bool all_arrived(const Counters& c, unsigned long long read_base) const;
    void mark_switches();
    void write_keys(std::string_view keys);
    void drain(std::string& into);
    std::size_t file_bytes() const;

    pid_t pid_ = -1;
    int master_ = -1;
    std::string written_file_;
    int status_ = -1;
    bool reaped_ = false;
    // What is known of the program so far.
    std::size_t typed_ = 0;              // bytes typed
    std::size_t received_ = 0;           // bytes the terminal got
    std::size_t received_newlines_ = 0;  // LFs among them, each sent as one byte fewer
    unsigned long long read_base_ = 0;   // bytes it had read when it first waited
    bool waited_once_ = false;
    bool reads_file_whole_ = false;  // once the keys typed are taken
    unsigned long long switches_at_type_ = 0;
};

}  // namespace bench
