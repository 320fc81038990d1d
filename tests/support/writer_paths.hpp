// The ways the writer takes, each run in a forked child of the test with the program's
// table of system calls taken over (injected_calls): the program's own menu loop on
// answers given in the process, or on an emulated terminal for an operator's dialogue.
// What a way may leave is stated with it, so a failure, a kill or a cut at any point is
// checked against the same rule.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "directory_files.hpp"
#include "injected_calls.hpp"

struct WriterPath {
    const char* name;
    Files before;
    std::string input;  // the lines typed, each ended by LF
    bool at_terminal = false;
    // The file KOVA.CFG stands for ("KOVA.CFG", or a link's target).
    std::string target = "KOVA.CFG";
    // What the target may hold when the run is over: the old bytes (none: no file), the
    // new ones, and the states between (a script's blocks one by one).
    std::vector<std::optional<std::string>> whole;
    // Written in place: after a kill the target may hold anything, once KOVA.BAK holds the
    // old bytes.
    bool in_place = false;
    // A change by name, its command line's arguments: run instead of the menu.
    std::vector<std::string> arguments = {};
};

// Every way, its directory before and what it may leave.
const std::vector<WriterPath>& writer_paths();

struct ChildRun {
    int exit_status = -1;  // -1 unless the child exited
    int signal = 0;
    std::string errors;  // what the run reported, one message a line
    std::vector<injected::Made> made;
    std::vector<injected::Operation> operations;
    bool injected = false;
};

// Runs `path` in `directory` (whose files the caller made) in a child.
ChildRun run_in_child(const WriterPath& path, const std::string& directory,
                      const injected::Injection& injection = {});
// The program run again in `directory` with `input`, as the next run would be.
ChildRun run_again(const std::string& directory, const std::string& input = "3\n");

// Why `after` (the directory once the run is over) breaks the rule for `path`, with the
// run's report; empty when it keeps it. `killed`: the run did not end, and said nothing.
std::string breaks_the_rule(const WriterPath& path, const Files& after,
                            const std::string& directory, const ChildRun& run, bool killed);
