#include "config_check.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "config_layout.hpp"
#include "config_lines.hpp"
#include "messages.hpp"

namespace zuzidez {
namespace {

using layout::Answer;
using layout::Unique;

// A QWK packet carries a conference number in 16 bits.
constexpr std::uint32_t kConferenceNumbers = 65536;
static_assert(kConferenceNumbers <= kRestValueCeiling,
              "a conference number past a line's kept bytes must be told from larger ones");

enum class Role { first_header, second_header, entry };

// One line of a section as the dialogues write it.
struct Expected {
    Role role;
    std::string_view label;  // how a finding names it: the key name, or "header line 1"
    std::string_view key;    // an entry's key text
    Answer answer = Answer::text;
    Unique unique = Unique::no;
};

enum class Section { none, new_file, conference };

struct KnownName {
    std::string_view name;
    Section section;
};

// The file as the dialogues write it, from their own tables: the new-file section, and
// the five entries that follow a conference block's empty line.
struct Layout {
    std::string_view first_header;
    std::vector<Expected> new_file;
    std::vector<Expected> conference;
    std::vector<KnownName> names;  // each key name once, with the section it belongs to
};

std::string_view key_name(std::string_view key) {
    const std::size_t begin = key.find_first_not_of(' ');
    const std::size_t end = key.find_first_of(" =", begin);
    return key.substr(begin, end - begin);
}

Expected entry_of(const layout::Entry& entry) {
    return {Role::entry, key_name(entry.key), entry.key, entry.answer, entry.unique};
}

void add_names(const std::vector<Expected>& section, Section where, std::vector<KnownName>& names) {
    for (const Expected& e : section) {
        const bool known = std::any_of(names.begin(), names.end(),
                                       [&](const KnownName& n) { return n.name == e.label; });
        if (e.role == Role::entry && !known) names.push_back({e.label, where});
    }
}

Layout build_layout() {
    Layout file;
    file.first_header = layout::kNewFileHeader.substr(0, layout::kNewFileHeader.find('\n'));
    file.new_file = {{Role::first_header, "header line 1", {}},
                     {Role::second_header, "header line 2", {}}};
    for (const layout::Entry& entry : layout::kNewFileEntries)
        file.new_file.push_back(entry_of(entry));
    for (const layout::Entry& entry : layout::kConferenceEntries)
        file.conference.push_back(entry_of(entry));
    add_names(file.new_file, Section::new_file, file.names);
    add_names(file.conference, Section::conference, file.names);
    return file;
}

const Layout& file_layout() {
    static const Layout built = build_layout();
    return built;
}

// ---- How findings say things

constexpr std::size_t kQuotedBytes = 64;

std::string hex_byte(unsigned char byte) {
    constexpr const char* kDigits = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 15]};
}

// Text from the file, of which `text` is the start and `length` the whole.
struct Quoted {
    std::string_view text;
    std::uint64_t length;
};

Quoted quoted(const Line& line) {
    return {line.kept, line.length};
}
Quoted quoted(std::string_view text) {
    return {text, text.size()};
}

// Where something is missing: before a line, quoted, or in words alone.
struct Place {
    std::string_view words;
    std::optional<Quoted> line;
};

Place before(const Line& line) {
    return {"before ", quoted(line)};
}

// A finding is made of pieces appended to one buffer.
void append(std::string& out, std::string_view text) {
    out += text;
}
void append(std::string& out, char c) {
    out += c;
}
void append(std::string& out, std::uint64_t number) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}
// Printable ASCII as it is and every other byte as \xHH: no byte of the file reaches
// the operator's terminal as a control sequence. A long text is cut, with its length.
void append(std::string& out, const Quoted& q) {
    out += '"';
    out += quoted_for_the_terminal(q.text.substr(0, kQuotedBytes));
    out += '"';
    if (q.length <= kQuotedBytes) return;
    out += "... (";
    append(out, q.length);
    out += " bytes)";
}
void append(std::string& out, const Place& place) {
    out += place.words;
    if (place.line) append(out, *place.line);
}

std::string counted(std::uint64_t n, std::string_view none, std::string_view one,
                    std::string_view many) {
    if (n == 0) return std::string(none);
    if (n == 1) return std::string(one);
    return std::to_string(n) + " " + std::string(many);
}

bool is_letter(char c) {
    const char lower = static_cast<char>(c | 0x20);
    return lower >= 'a' && lower <= 'z';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool same_name(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

// ---- What a line is

enum class Kind { comment, entry, other };

struct Classified {
    Kind kind = Kind::other;
    Section section = Section::none;  // of an entry: where its key belongs
    std::string_view name;            // of an entry: its key name as the layout has it
};

// A key name of any case and spacing followed by "=" makes an entry; its exact key
// text is checked where it is taken.
Classified classify(const Line& line) {
    const std::string_view text = line.kept;
    if (!text.empty() && text[0] == ';') return {Kind::comment, Section::none, {}};
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    std::size_t end = begin;
    while (end < text.size() && is_letter(text[end]))
        ++end;
    const std::size_t equals = text.find_first_not_of(' ', end);
    if (end == begin || equals == std::string_view::npos || text[equals] != '=') return {};
    const std::string_view name = text.substr(begin, end - begin);
    for (const KnownName& known : file_layout().names) {
        if (same_name(known.name, name)) return {Kind::entry, known.section, known.name};
    }
    return {};
}

struct AnswerText {
    std::string_view kept;
    std::uint64_t length;
    const Line& line;

    bool is_number() const {
        const bool kept_digits = std::all_of(kept.begin(), kept.end(), is_digit);
        return length > 0 && kept_digits && line.rest_is_digits;
    }
    // Held at kConferenceNumbers.
    std::uint32_t value() const {
        std::uint32_t v = 0;
        for (const char c : kept)
            v = std::min(kConferenceNumbers, v * 10 + static_cast<std::uint32_t>(c - '0'));
        const std::uint64_t rest = length - kept.size();
        for (std::uint64_t k = 0; k < rest && v != 0 && v < kConferenceNumbers; ++k)
            v = std::min(kConferenceNumbers, v * 10);
        return std::min(kConferenceNumbers, v + line.rest_value);
    }
};

// What the answer should have been, when it is not.
std::optional<std::string_view> answer_problem(Answer answer, const AnswerText& a) {
    switch (answer) {
        case Answer::text:
            return std::nullopt;
        case Answer::yes_no: {
            const bool yes_or_no =
                a.length == 1 && std::string_view("YyNn").find(a.kept[0]) != std::string_view::npos;
            if (!yes_or_no) return "Y or N";
            return std::nullopt;
        }
        case Answer::whole_number:
            if (!a.is_number()) return "a whole number";
            return std::nullopt;
        case Answer::conference_number:
            if (!a.is_number() || a.value() >= kConferenceNumbers)
                return "a whole number from 0 to 65535";
            return std::nullopt;
        case Answer::letter:
            if (a.length != 1 || !is_letter(a.kept[0])) return "one letter";
            return std::nullopt;
        case Answer::tag_and_line: {
            const bool tag = a.length > 2 && is_letter(a.kept[0]) && a.kept[1] == ',';
            if (a.length > 0 && !tag) return "a tag letter, a comma and the tagline";
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// For each conference number the line it was first given on. Its pages come from the
// system already zeroed, so a file uses only those its numbers fall in.
struct FreeLines {
    void operator()(std::uint64_t* lines) const { std::free(lines); }
};
using LineTable = std::unique_ptr<std::uint64_t[], FreeLines>;

LineTable zeroed_lines(std::size_t count) {
    auto* lines = static_cast<std::uint64_t*>(std::calloc(count, sizeof(std::uint64_t)));
    if (lines == nullptr) throw std::bad_alloc();
    return LineTable(lines);
}

// Findings are gathered and written in pieces of about this size: a file with a
// problem on every line costs a write per piece, not one per line.
constexpr std::size_t kPrintedBytes = 32 * 1024;
// A finding's longest words and quotes, besides the file's name.
constexpr std::size_t kFindingBytes = 1024;

// ---- The checks, one line after another

class Checker final : public LineSink {
  public:
    Checker(std::string_view name, std::FILE* out)
        : name_(quoted_for_the_terminal(name)), out_(out) {
        // Room for one more finding, however long the name: the buffer never grows.
        printed_.reserve(kPrintedBytes + name_.size() + kFindingBytes);
    }

    // A line with its line end, or the last one without.
    void take(const Line& line) override {
        if (pending_empty_) resolve_pending_empty(&line);
        if (line.length == 0) {
            // Whether it opens a conference block the next line tells.
            pending_empty_ = EmptyLine{line.number, line.marks, line.ending};
            return;
        }
        // The entry the line is, when that is plain before it is placed; placing it says
        // for the rest.
        entry_ = is_expected_entry(line) ? expected()[at_].label : std::string_view();
        report_marks(line.number, line.marks);
        place(line);
        report_ending(line.number, line.ending);
    }

    // Bytes 26 after the last line end, with no text.
    void take_marks(const Line& line) override {
        if (pending_empty_) resolve_pending_empty(nullptr);
        entry_ = {};
        report_marks(line.number, line.marks);
    }

    void finish(std::uint64_t last_line) override {
        if (pending_empty_) resolve_pending_empty(nullptr);
        close_section(last_line, {"at the end of the file", std::nullopt});
        std::string summary(name_);
        summary += ": " +
                   counted(new_file_sections_, "no new-file section", "a new-file section",
                           "new-file sections") +
                   " and " +
                   counted(conferences_, "no conferences", "1 conference", "conferences") + "; " +
                   counted(problems_, "no problems", "1 problem", "problems") + "\n";
        printed_ += summary;
        print();
    }

    std::uint64_t problems() const { return problems_; }

    // Hands what is gathered to the output stream.
    void print() {
        std::fwrite(printed_.data(), 1, printed_.size(), out_);
        printed_.clear();
    }

  private:
    template <typename... Pieces>
    void report(std::uint64_t line, const Pieces&... pieces) {
        printed_ += name_;
        printed_ += ':';
        append(printed_, line);
        printed_ += ": ";
        (append(printed_, pieces), ...);
        printed_ += '\n';
        if (printed_.size() >= kPrintedBytes) print();
        ++problems_;
    }

    const std::vector<Expected>& expected() const { return *expected_; }

    void report_marks(std::uint64_t line, int marks) {
        if (marks == 0) return;
        if (entry_.empty()) {
            report(line, "byte 26, a DOS end-of-file mark, before the end of the file");
        } else {
            report(line, "byte 26 in ", entry_,
                   ", a DOS end-of-file mark, before the end of the file");
        }
        if (!mark_line_) mark_line_ = line;
    }

    void report_ending(std::uint64_t line, Ending ending) {
        const std::string_view subject = entry_.empty() ? "the line" : entry_;
        switch (ending) {
            case Ending::cr_lf:
                return;
            case Ending::lf:
                return report(line, subject, " ends in LF alone, not CR LF");
            case Ending::cr:
                return report(line, subject, " ends in CR alone, not CR LF");
            case Ending::none:
                if (entry_.empty()) {
                    return report(line, "the last line has no line end: the file may be cut");
                }
                return report(line, entry_,
                              ", the last line, has no line end: the file may be cut");
        }
    }

    void resolve_pending_empty(const Line* next) {
        const EmptyLine empty = *pending_empty_;
        pending_empty_.reset();
        entry_ = "the empty line";
        report_marks(empty.number, empty.marks);
        const bool opens_block = next != nullptr && opens_block_after_empty_line(*next);
        if (opens_block) {
            start_conference(empty.number, {"before the empty line", std::nullopt}, true);
        } else {
            report(empty.number, "unexpected empty line");
        }
        report_ending(empty.number, empty.ending);
    }

    bool opens_block_after_empty_line(const Line& next) const {
        return next.kept.starts_with(layout_.conference.front().key) ||
               classify(next).section == Section::conference;
    }

    void report_missing(std::uint64_t line, std::size_t from, std::size_t to, const Place& where) {
        const std::string_view first = expected()[from].label;
        const std::string_view last = expected()[to - 1].label;
        const std::uint64_t count = to - from;
        if (count == 1) return report(line, first, " is missing ", where);
        if (count == 2) return report(line, first, " and ", last, " are missing ", where);
        report(line, first, " to ", last, " (", count, " lines) are missing ", where);
    }

    bool section_unfinished() const { return section_ != Section::none && at_ < expected().size(); }

    void close_section(std::uint64_t line, const Place& where) {
        if (section_unfinished()) report_missing(line, at_, expected().size(), where);
    }

    void open_section(Section section) {
        section_ = section;
        expected_ = section == Section::conference ? &layout_.conference : &layout_.new_file;
        at_ = 0;
        taken_.assign(expected().size(), 0);
    }

    void start_new_file(const Line& line) {
        close_section(line.number, before(line));
        open_section(Section::new_file);
        ++new_file_sections_;
    }

    void start_conference(std::uint64_t line, const Place& where, bool after_empty_line) {
        close_section(line, where);
        open_section(Section::conference);
        ++conferences_;
        if (!after_empty_line)
            report(line, "the empty line that opens a conference block is missing ", where);
        if (mark_line_ && *mark_line_ <= line)
            report(line, "a conference block after the end-of-file mark of line ", *mark_line_);
    }

    bool matches(const Expected& e, const Classified& c) const {
        if (e.role != Role::entry) return c.kind == Kind::comment;
        return c.kind == Kind::entry && c.section == section_ && c.name == e.label;
    }

    std::optional<std::size_t> find_from(std::size_t from, const Classified& c) const {
        for (std::size_t k = from; k < expected().size(); ++k) {
            if (matches(expected()[k], c)) return k;
        }
        return std::nullopt;
    }

    bool is_first_header(const Line& line) const {
        return line.length == line.kept.size() && line.kept == layout_.first_header;
    }

    // Nearly every line is the entry expected there: it is taken without a search.
    bool is_expected_entry(const Line& line) const {
        if (section_ == Section::none || at_ == expected().size()) return false;
        const Expected& e = expected()[at_];
        return e.role == Role::entry && line.kept.starts_with(e.key);
    }

    void place(const Line& line) {
        if (is_expected_entry(line)) {
            mark_taken(at_, line);
            return check_answer(expected()[at_ - 1], line);
        }
        const Classified c = classify(line);
        if (section_ == Section::none) {
            if (c.kind == Kind::comment || c.section == Section::new_file) {
                start_new_file(line);
            } else if (c.section == Section::conference) {
                start_conference(line.number, before(line), false);
            } else {
                return report(line.number, "unexpected line ", quoted(line));
            }
        }
        place_in_section(line, c);
    }

    void place_in_section(const Line& line, const Classified& c) {
        if (const std::optional<std::size_t> at = find_from(at_, c)) {
            if (*at > at_) report_missing(line.number, at_, *at, before(line));
            return take_at(*at, line);
        }
        if (is_first_header(line)) {
            report(line.number, quoted(line),
                   ": a new-file section belongs only at the start of the file");
            start_new_file(line);
            return take_at(0, line);
        }
        // A conference key after the new-file section, or a second CONF, begins a block
        // even without its empty line.
        const bool new_block =
            c.section == Section::conference &&
            (section_ == Section::new_file || c.name == layout_.conference.front().label);
        if (new_block) {
            start_conference(line.number, before(line), false);
            return place_in_section(line, c);
        }
        if (c.section == section_) return report_out_of_place(line, c);
        report(line.number, "unexpected line ", quoted(line));
    }

    // An entry of this section whose places are all behind: one left empty means it
    // came late, none left means it came twice.
    void report_out_of_place(const Line& line, const Classified& c) {
        entry_ = c.name;
        std::uint64_t taken_on = 0;
        for (std::size_t k = 0; k < at_; ++k) {
            if (!matches(expected()[k], c)) continue;
            if (taken_[k] == 0) return report(line.number, quoted(line), " is out of order");
            taken_on = taken_[k];
        }
        report(line.number, quoted(line), " repeats ", c.name, " of line ", taken_on);
    }

    void mark_taken(std::size_t at, const Line& line) {
        at_ = at + 1;
        taken_[at] = line.number;
        entry_ = expected()[at].label;
    }

    void take_at(std::size_t at, const Line& line) {
        mark_taken(at, line);
        const Expected& e = expected()[at];
        switch (e.role) {
            case Role::first_header:
                if (!is_first_header(line)) {
                    report(line.number, "header line 1 is ", quoted(line), ": expected ",
                           quoted(layout_.first_header));
                }
                return;
            case Role::second_header:
                if (!line.kept.starts_with("; ")) {
                    report(line.number, "header line 2 is ", quoted(line),
                           ": expected \"; \" and the rights notice");
                }
                return;
            case Role::entry:
                if (!line.kept.starts_with(e.key)) {
                    return report(line.number, quoted(line), ": expected the key text ",
                                  quoted(e.key));
                }
                return check_answer(e, line);
        }
    }

    void check_answer(const Expected& e, const Line& line) {
        const AnswerText a{std::string_view(line.kept).substr(e.key.size()),
                           line.length - e.key.size(), line};
        const Quoted said{a.kept, a.length};
        if (const std::optional<std::string_view> wanted = answer_problem(e.answer, a))
            return report(line.number, e.label, " is ", said, ": expected ", *wanted);
        if (line.control) {
            return report(line.number, e.label, " is ", said, ": control byte 0x",
                          hex_byte(*line.control), " in the answer");
        }
        if (e.unique == Unique::conference) {
            if (!conference_lines_) conference_lines_ = zeroed_lines(kConferenceNumbers);
            const std::uint32_t number = a.value();
            if (const std::uint64_t first = first_use(conference_lines_[number], line.number)) {
                report(line.number, e.label, " is ", said, ": conference ", std::uint64_t{number},
                       " is also on line ", first);
            }
        } else if (e.unique == Unique::tag_letter) {
            const char letter = static_cast<char>(a.kept[0] & ~0x20);
            const auto slot = static_cast<std::size_t>(letter - 'A');
            if (const std::uint64_t first = first_use(tag_lines_[slot], line.number)) {
                report(line.number, e.label, " is ", said, ": tag letter ", letter,
                       " is also on line ", first);
            }
        }
    }

    // The line an answer that must not repeat was given on first, or 0 when this is it.
    static std::uint64_t first_use(std::uint64_t& slot, std::uint64_t line) {
        if (slot != 0) return slot;
        slot = line;
        return 0;
    }

    const Layout& layout_ = file_layout();
    std::string name_;  // as quoted in every finding
    std::FILE* out_;
    std::string printed_;     // findings gathered for one write
    std::string_view entry_;  // what the line being checked is, if it is an entry
    std::uint64_t problems_ = 0;
    std::uint64_t new_file_sections_ = 0;
    std::uint64_t conferences_ = 0;
    Section section_ = Section::none;
    const std::vector<Expected>* expected_ = &layout_.new_file;
    std::size_t at_ = 0;                // the next expected line of the section
    std::vector<std::uint64_t> taken_;  // the line each expected line was found on
    struct EmptyLine {
        std::uint64_t number;
        int marks;
        Ending ending;
    };
    std::optional<EmptyLine> pending_empty_;     // an empty line whose next line is not read yet
    std::optional<std::uint64_t> mark_line_;     // the first byte 26 before the end
    LineTable conference_lines_;                 // by number: the line of its CONF
    std::array<std::uint64_t, 26> tag_lines_{};  // by letter: the line of its TAG
};

int write_failed(std::FILE* errors, int error) {
    std::fprintf(errors, "zuzidez: write error: %s\n",
                 system_reason(error != 0 ? error : EIO).c_str());
    return 2;
}

void report_unreadable(std::FILE* errors, std::string_view name, int error) {
    const std::string quoted = quoted_for_the_terminal(name);
    std::fprintf(errors, "zuzidez: cannot read %s: %s\n", quoted.c_str(),
                 system_reason(error).c_str());
}

}  // namespace

int check_config(std::string_view name, const ReadBlock& read, std::FILE* out, std::FILE* errors) {
    Checker checker(name, out);
    LineReader lines(read, checker);
    while (lines.next_block()) {
        checker.print();  // what this block showed, before the next is waited for
        if (std::ferror(out)) return write_failed(errors, errno);
    }
    if (const std::optional<int> error = lines.read_error()) {
        std::fflush(out);  // the findings so far, before the reason they stop
        report_unreadable(errors, name, *error);
        return 2;
    }
    errno = 0;
    lines.finish();
    if (std::fflush(out) != 0 || std::ferror(out)) return write_failed(errors, errno);
    return checker.problems() == 0 ? 0 : 1;
}

int check_config_file(const std::string& path, std::FILE* out, std::FILE* errors) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        report_unreadable(errors, path, errno);
        return 2;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto read_block = [fd](char* buffer, std::size_t size) -> long {
        for (;;) {
            const ssize_t n = ::read(fd, buffer, size);
            if (n >= 0 || errno != EINTR) return static_cast<long>(n);
        }
    };
    const int status = check_config(path, read_block, out, errors);
    ::close(fd);
    return status;
}

}  // namespace zuzidez
