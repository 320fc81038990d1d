// The key table holds the decoder to every sequence it lists and tmux to its keys' bytes,
// and README.md, the manual page and --help list its keys, each once, as it words them. With
// ZUZIDEZ_WRITE_KEYS=1 the README's and the manual page's key lists are written from the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "SOURCE/messages/messages.hpp"
#include "console/input/key_table.hpp"
#include "console/input/keys.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/tmux_session.hpp"

// Failures name a key as the code does.
namespace console {
inline void PrintTo(Key key, std::ostream* out) {
    *out << name_of(key);
}
}  // namespace console

namespace {

using console::Key;
using console::KeyPress;
using console::KeyRow;
using console::TableKey;

// The bytes as a message spells them for a terminal, \xHH where not printable ASCII.
std::string spelled(std::string_view bytes) {
    return zuzidez::quoted_for_the_terminal(bytes);
}

std::vector<const TableKey*> table_keys() {
    std::vector<const TableKey*> keys;
    for (const KeyRow& row : console::key_table())
        for (const TableKey& key : row.keys)
            keys.push_back(&key);
    return keys;
}

std::vector<std::string> table_names() {
    std::vector<std::string> names;
    for (const TableKey* key : table_keys())
        names.emplace_back(key->name);
    return names;
}

// Each sequence, all there, is its key and no more; cut short anywhere, it is read on,
// so bytes that arrive apart still make the key. Typed text is read as it comes.
void expect_read_whole(std::string_view bytes, Key key) {
    const KeyPress whole = console::next_key(bytes, true);
    EXPECT_EQ(whole.key, key);
    EXPECT_EQ(whole.length, bytes.size());
    if (key == Key::text) return;
    for (std::size_t cut = 1; cut < bytes.size(); ++cut)
        EXPECT_EQ(console::next_key(bytes.substr(0, cut), false).length, 0u)
            << "cut after " << cut << " bytes";
}

// Ctrl-X is a key of its own, which the editor takes with the key after it: the rest of
// the bytes are that one key, read whole.
TEST(KeyTable, EachSequenceIsReadWholeAsTheKeyItNames) {
    for (const TableKey* key : table_keys()) {
        for (const std::string_view bytes : key->bytes) {
            SCOPED_TRACE(std::string(key->name) + ": " + spelled(bytes));
            if (key->key != Key::prefix) {
                expect_read_whole(bytes, key->key);
                continue;
            }
            EXPECT_EQ(console::next_key(bytes, true).key, Key::prefix);
            EXPECT_EQ(console::next_key(bytes, true).length, 1u);
            const std::string_view after = bytes.substr(1);
            ASSERT_FALSE(after.empty());
            expect_read_whole(after, console::next_key(after, true).key);
        }
    }
}

TEST(KeyTable, NamesEachKeyOnceAndEveryKeyTheEditorTakes) {
    std::vector<std::string> names = table_names();
    std::sort(names.begin(), names.end());
    const auto twice = std::adjacent_find(names.begin(), names.end());
    EXPECT_EQ(twice, names.end()) << *twice << " is named twice";
    for (const KeyRow& row : console::key_table()) {
        EXPECT_FALSE(row.effect.empty()) << console::key_names(row);
        for (const TableKey& key : row.keys)
            EXPECT_FALSE(key.bytes.empty()) << key.name;
    }
    // Key::ignored is the last of them; the brackets of a paste are no keys an operator
    // presses.
    for (int k = 0; k <= static_cast<int>(Key::ignored); ++k) {
        const auto key = static_cast<Key>(k);
        if (key == Key::paste_start || key == Key::paste_end) continue;
        const std::vector<const TableKey*> keys = table_keys();
        EXPECT_TRUE(
            std::any_of(keys.begin(), keys.end(), [&](const TableKey* t) { return t->key == key; }))
            << console::name_of(key) << " is in no row";
    }
}

const TableKey* table_key(std::string_view name) {
    for (const TableKey* key : table_keys())
        if (key->name == name) return key;
    return nullptr;
}

// The bytes a file grows by, once it has grown and then stayed for a moment.
std::string bytes_added(const std::string& path, std::size_t from) {
    using namespace std::chrono_literals;
    std::string bytes = read_bytes(path);
    for (int tries = 0; tries < 250 && bytes.size() <= from; ++tries) {
        std::this_thread::sleep_for(20ms);
        bytes = read_bytes(path);
    }
    for (std::string before; before != bytes;) {
        before = bytes;
        std::this_thread::sleep_for(30ms);
        bytes = read_bytes(path);
    }
    return bytes.size() > from ? bytes.substr(from) : "";
}

// Each key as tmux sends it into a pane that takes every byte raw: its bytes are among
// those the table lists for it.
TEST(KeyTable, TmuxSendsForEachKeyBytesTheTableLists) {
    const struct {
        const char* tmux;  // its name in send-keys
        const char* name;  // in the table
    } keys[] = {
        {"a", "printable text"},
        {"IC", "Insert"},
        {"Left", "Left"},
        {"C-b", "Ctrl-B"},
        {"Right", "Right"},
        {"C-f", "Ctrl-F"},
        {"C-Left", "Ctrl-Left"},
        {"M-Left", "Alt-Left"},
        {"M-b", "Alt-B"},
        {"C-Right", "Ctrl-Right"},
        {"M-Right", "Alt-Right"},
        {"M-f", "Alt-F"},
        {"Home", "Home"},
        {"C-a", "Ctrl-A"},
        {"End", "End"},
        {"C-e", "Ctrl-E"},
        {"BSpace", "Backspace"},
        {"C-h", "Ctrl-H"},
        {"DC", "Delete"},
        {"C-d", "Ctrl-D"},
        {"C-u", "Ctrl-U"},
        {"C-k", "Ctrl-K"},
        {"C-w", "Ctrl-W"},
        {"M-BSpace", "Alt-Backspace"},
        {"M-d", "Alt-D"},
        {"C-y", "Ctrl-Y"},
        {"C-t", "Ctrl-T"},
        {"C-_", "Ctrl-_"},
        {"C-x C-u", "Ctrl-X Ctrl-U"},
        {"Escape", "Esc"},
        {"Up", "Up"},
        {"C-p", "Ctrl-P"},
        {"Down", "Down"},
        {"C-n", "Ctrl-N"},
        {"C-l", "Ctrl-L"},
        {"Enter", "Enter"},
        {"C-z", "Ctrl-Z"},
        {"F1", "F1 to F12"},
        {"F4", "F1 to F12"},
        {"F5", "F1 to F12"},
        {"F12", "F1 to F12"},
        {"PPage", "PgUp"},
        {"NPage", "PgDn"},
        {"Tab", "Tab"},
        {"BTab", "Shift-Tab"},
        {"M-x", "Alt with any other key"},
        {"C-g", "Ctrl with any other key"},
    };
    TmuxSession tmux("stty raw -echo && exec cat > keys", terminal_environment());
    const std::string path = tmux.directory() + "/keys";
    ASSERT_TRUE(tmux.wait_for([&](const VtermScreen&) { return std::ifstream(path).good(); }));
    std::size_t taken = 0;
    for (const auto& k : keys) {
        SCOPED_TRACE(k.tmux);
        const TableKey* key = table_key(k.name);
        ASSERT_NE(key, nullptr) << k.name;
        tmux.key(k.tmux);
        const std::string bytes = bytes_added(path, taken);
        taken += bytes.size();
        EXPECT_NE(std::find(key->bytes.begin(), key->bytes.end(), bytes), key->bytes.end())
            << k.name << " came as " << spelled(bytes);
    }
}

// What README.md's key list is to be: a table, set apart from its marks by empty lines,
// so that Markdown does not take the marks into it.
std::string markdown_list() {
    std::string text = "\n| key | does |\n|---|---|\n";
    for (const KeyRow& row : console::key_table()) {
        text += "| " + console::key_names(row) + " | ";
        text += row.effect;
        text += " |\n";
    }
    return text + "\n";
}

// What the manual page's key list is to be: a tagged paragraph a row, the names bold.
std::string manual_list() {
    std::string text;
    for (const KeyRow& row : console::key_table()) {
        text += ".TP\n.B ";
        for (const TableKey& key : row.keys) {
            if (&key != &row.keys.front()) text += "\\fR, \\fP";
            text += key.name;
        }
        std::string effect(row.effect);
        effect[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(effect[0])));
        text += "\n" + effect + ".\n";
    }
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> split(std::string_view names, std::string_view separator) {
    std::vector<std::string> out;
    for (;;) {
        const std::size_t gap = names.find(separator);
        out.emplace_back(names.substr(0, gap));
        if (gap == std::string_view::npos) return out;
        names.remove_prefix(gap + separator.size());
    }
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// The names in the key column of a Markdown table, its heading left out.
std::vector<std::string> names_in_markdown(const std::string& list) {
    std::vector<std::string> names;
    for (const std::string& line : lines_of(list)) {
        if (!line.starts_with("| ") || line == "| key | does |") continue;
        append(names, split(std::string_view(line).substr(2, line.find(" | ") - 2), ", "));
    }
    return names;
}

// The names a tagged paragraph's bold tag holds.
std::vector<std::string> names_in_manual(const std::string& list) {
    std::vector<std::string> names;
    for (const std::string& line : lines_of(list))
        if (line.starts_with(".B "))
            append(names, split(std::string_view(line).substr(3), "\\fR, \\fP"));
    return names;
}

// The names --help lists, after its heading: from the third column on, before the
// effect's column; a row of names too long for a line goes on, indented by two more.
std::vector<std::string> names_in_help(const std::string& list) {
    std::vector<std::string> names;
    std::string row;
    auto end_row = [&] {
        if (!row.empty()) append(names, split(row, ", "));
        row.clear();
    };
    for (const std::string& line : lines_of(list)) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || indent == 0 || indent > 4) continue;
        if (indent == 2) end_row();
        const std::size_t gap = line.find("  ", indent);
        row += line.substr(indent, gap == std::string::npos ? gap : gap - indent);
        if (row.ends_with(",")) row += ' ';
    }
    end_row();
    return names;
}

// What is wrong with the names a list gives: each key of the table not there once, and
// each name there that is none of the table's; empty when it lists every key once.
std::string not_listed_once(const std::vector<std::string>& listed) {
    std::map<std::string, int> count;
    for (const std::string& name : table_names())
        count[name] = 0;
    std::string wrong;
    for (const std::string& name : listed) {
        if (!count.contains(name)) wrong += "\"" + name + "\" is no key of the table; ";
        ++count[name];
    }
    for (const std::string& name : table_names())
        if (count[name] != 1)
            wrong += name + " is listed " + std::to_string(count[name]) + " times; ";
    return wrong;
}

// The text between a line `begin` and a line `end`, found once each.
struct Section {
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
};

Section find_section(const std::string& text, const std::string& begin, const std::string& end) {
    Section s;
    const std::size_t b = text.find(begin + "\n");
    if (b == std::string::npos || text.find(begin + "\n", b + 1) != std::string::npos) return s;
    const std::size_t e = text.find("\n" + end + "\n", b);
    if (e == std::string::npos) return s;
    s.begin = b + begin.size() + 1;
    s.end = e + 1;
    return s;
}

std::string manual_page() {
    std::string path = ZUZIDEZ_README;
    path.replace(path.rfind("README.md"), 9, "doc/zuzidez.1");
    return path;
}

struct Document {
    std::string path;
    std::string begin;
    std::string end;
    std::string (*list)();
    std::vector<std::string> (*names)(const std::string&);
};

TEST(KeyTable, ReadmeAndManualPageListEveryKeyOnceAsTheTableDoes) {
    const Document documents[] = {
        {ZUZIDEZ_README, "<!-- keys -->", "<!-- end of keys -->", markdown_list, names_in_markdown},
        {manual_page(), ".\\\" keys", ".\\\" end of keys", manual_list, names_in_manual},
    };
    const bool write = std::getenv("ZUZIDEZ_WRITE_KEYS") != nullptr;
    for (const Document& d : documents) {
        SCOPED_TRACE(d.path);
        std::string text = read_bytes(d.path);
        const Section s = find_section(text, d.begin, d.end);
        ASSERT_NE(s.end, std::string::npos) << "no list between " << d.begin << " and " << d.end;
        const std::string list = text.substr(s.begin, s.end - s.begin);
        if (write) {
            text.replace(s.begin, s.end - s.begin, d.list());
            std::ofstream(d.path, std::ios::binary) << text;
            continue;
        }
        EXPECT_EQ(not_listed_once(d.names(list)), "");
        EXPECT_EQ(list, d.list());
    }
}

TEST(KeyTable, HelpListsEveryKeyOnceAsTheTableDoes) {
    TemporaryDirectory directory;
    const ProgramRun run = run_without_terminal("", directory.path(), false, {"--help"});
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    const std::string list = console::key_help();
    const std::size_t at = run.output.find(list);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(list, at + 1), std::string::npos);
    EXPECT_EQ(not_listed_once(names_in_help(run.output.substr(at, list.size()))), "");
    for (const std::string& line : lines_of(list))
        EXPECT_LT(line.size(), 80u) << line;
}

}  // namespace
