// Every key of the answer line, once: its name as the operator knows it, the bytes
// terminals send for it, and what it does. The README, the manual page and --help list
// the keys from here, and the tests hold the decoder to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keys.hpp"

namespace console {

struct TableKey {
    std::string_view name;  // "Ctrl-Y", "Alt-B", "Left"
    // What next_key reads each of the bytes as. Key::prefix: Ctrl-X, read as a key of its
    // own; the editor takes the key after it with it, and the rest of the bytes are that
    // one key.
    Key key;
    // Every sequence xterm, rxvt-unicode, st, VTE, the Linux console and tmux send for it.
    std::vector<std::string_view> bytes;
};

// Keys that do the same, listed together.
struct KeyRow {
    std::vector<TableKey> keys;
    std::string_view effect;  // in words, lower case, no full stop
};

const std::vector<KeyRow>& key_table();

// The rows' names joined by ", ".
std::string key_names(const KeyRow& row);

// The keys for --help: a heading, then a line for each row, names and then what they do,
// folded to 80 columns.
std::string key_help();

}  // namespace console
