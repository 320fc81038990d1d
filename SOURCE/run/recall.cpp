#include "recall.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

#include "SOURCE/files/file_io.hpp"
#include "SOURCE/writer/config_file.hpp"
#include "console/input/line_reader.hpp"

namespace zuzidez {
namespace {

// Enough to walk back through a long session's answers, or a file's last blocks; the
// oldest go first. A file of 100,000 conferences would otherwise be held five times.
constexpr std::size_t kRecallBound = 500;

constexpr std::size_t longest_key() {
    std::size_t longest = 0;
    for (const layout::Entry& entry : layout::kNewFileEntries)
        longest = std::max(longest, entry.key.size());
    for (const layout::Entry& entry : layout::kConferenceEntries)
        longest = std::max(longest, entry.key.size());
    return longest;
}

// Of each line, what a key and the longest answer need, and one byte more to tell a
// longer line by.
constexpr std::size_t kKeptForValues = longest_key() + console::kLineBound + 1;

bool is_value(const Line& line, std::string_view key) {
    return line.kept.starts_with(key) && line.length == line.kept.size() && !line.control &&
           line.marks == 0 && line.kept.size() - key.size() <= console::kLineBound;
}

// The values of each key in the order the file holds them, the last kRecallBound.
class ValuesOfKeys final : public LineSink {
  public:
    explicit ValuesOfKeys(std::span<const layout::Entry> entries) {
        for (const layout::Entry& entry : entries)
            values_.try_emplace(entry.key);
    }

    void take(const Line& line) override {
        for (auto& [key, values] : values_) {
            if (!is_value(line, key)) continue;
            values.emplace_back(line.kept.substr(key.size()));
            if (values.size() > kRecallBound) values.pop_front();
            return;
        }
    }
    void take_marks(const Line&) override {}
    void finish(std::uint64_t) override {}

    const std::deque<std::string>& of(std::string_view key) const { return values_.at(key); }

  private:
    std::unordered_map<std::string_view, std::deque<std::string>> values_;
};

// A key a new file holds more than once (the tags) gives each of its entries the value
// of the line in its place among the lines of that key.
std::vector<std::vector<std::string>> own_entries(const ValuesOfKeys& file,
                                                  std::span<const layout::Entry> entries) {
    std::vector<std::vector<std::string>> out(entries.size());
    std::unordered_map<std::string_view, std::size_t> seen;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::deque<std::string>& values = file.of(entries[k].key);
        const std::size_t place = seen[entries[k].key]++;
        if (place < values.size()) out[k].push_back(values[place]);
    }
    return out;
}

std::vector<std::vector<std::string>> every_block(const ValuesOfKeys& file,
                                                  std::span<const layout::Entry> entries) {
    std::vector<std::vector<std::string>> out(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::deque<std::string>& values = file.of(entries[k].key);
        out[k].assign(values.rbegin(), values.rend());
    }
    return out;
}

}  // namespace

std::vector<std::vector<std::string>> read_old_values(const ReadBlock& read,
                                                      std::span<const layout::Entry> entries,
                                                      OldValues where) {
    ValuesOfKeys file(entries);
    LineReader lines(read, file, kKeptForValues);
    while (lines.next_block()) {
    }
    if (lines.read_error()) return std::vector<std::vector<std::string>>(entries.size());
    lines.finish();
    return where == OldValues::own_entry ? own_entries(file, entries) : every_block(file, entries);
}

std::vector<std::vector<std::string>> old_values_in_config_file(
    std::span<const layout::Entry> entries, OldValues where) {
    // Looked at before it is opened: opening a FIFO would let a writer waiting for its
    // reader go on to a pipe that closes, and a tape's device rewinds when closed.
    struct stat status {};
    const sys::Calls& calls = sys::calls();
    if (calls.stat(kConfigFileName, &status) != 0 || !S_ISREG(status.st_mode))
        return std::vector<std::vector<std::string>>(entries.size());
    const Descriptor fd(
        calls.open(kConfigFileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (fd.get() < 0 || calls.fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::vector<std::vector<std::string>>(entries.size());
    return read_old_values(reading(fd.get()), entries, where);
}

void Recall::keep(const std::string* field, const std::string& answer) {
    std::vector<std::string>& given = answers_[field].given;
    const auto before = std::find(given.begin(), given.end(), answer);
    if (before != given.end()) {
        given.erase(before);
    } else if (given.size() == kRecallBound) {
        given.erase(given.begin());
    }
    given.push_back(answer);
}

void Recall::set_old_values(const std::string* field, std::vector<std::string> values) {
    answers_[field].old = std::move(values);
    holds_old_values_ = true;
}

void Recall::forget_each_old_value() {
    for (auto& [field, answers] : answers_)
        answers.old.clear();
    holds_old_values_ = false;
}

std::vector<std::string> Recall::offered(const std::string* field) const {
    const auto found = answers_.find(field);
    if (found == answers_.end()) return {};
    const Answers& answers = found->second;
    std::vector<std::string> out(answers.given.rbegin(), answers.given.rend());
    out.insert(out.end(), answers.old.begin(), answers.old.end());
    return out;
}

}  // namespace zuzidez
