#include "config_judge.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "SOURCE/configuration/answer_rules.hpp"
#include "SOURCE/configuration/config_layout.hpp"
#include "SOURCE/configuration/entry_names.hpp"
#include "SOURCE/messages/messages.hpp"

namespace zuzidez {
namespace {

using layout::Answer;
using layout::Unique;

static_assert(kConferenceNumbers <= kRestValueCeiling,
              "a conference number past a line's kept bytes must be told from larger ones");

// ---- The file as the dialogues write it

enum class Role { first_header, second_header, entry };

// An entry's key text, which nearly every line is held against. A key of 8 to 16 bytes,
// as every key is, is compared as its first and its last eight: a call to memcmp for
// each line took a seventh of the time of a file with a finding on every third line.
class KeyText {
  public:
    KeyText() = default;
    explicit KeyText(std::string_view text)
        : text_(text), in_words_(text.size() >= kWord && text.size() <= 2 * kWord) {
        if (in_words_) {
            first_ = word_at(text.data());
            last_ = word_at(text.data() + text.size() - kWord);
        }
    }

    std::string_view text() const { return text_; }

    bool begins(std::string_view line) const {
        if (!in_words_) return line.starts_with(text_);
        return line.size() >= text_.size() && word_at(line.data()) == first_ &&
               word_at(line.data() + text_.size() - kWord) == last_;
    }

  private:
    static constexpr std::size_t kWord = sizeof(std::uint64_t);
    static std::uint64_t word_at(const char* bytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, kWord);
        return word;
    }

    std::string_view text_;
    bool in_words_ = false;
    std::uint64_t first_ = 0;
    std::uint64_t last_ = 0;
};

// A line of 8 to 16 bytes, as its first and its last eight, which two loads hold
// against another's: the usual line of a conference block is one.
class ShortLine {
  public:
    static constexpr std::size_t kShortest = sizeof(std::uint64_t);
    static constexpr std::size_t kLongest = 2 * kShortest;

    ShortLine() = default;
    // `text` is of kShortest to kLongest bytes.
    explicit ShortLine(std::string_view text)
        : size_(text.size()),
          first_(word_at(text.data())),
          last_(word_at(text.data() + text.size() - kShortest)) {}

    static bool fits(std::string_view text) {
        return text.size() >= kShortest && text.size() <= kLongest;
    }
    bool is(std::string_view text) const {
        return text.size() == size_ && size_ != 0 && word_at(text.data()) == first_ &&
               word_at(text.data() + size_ - kShortest) == last_;
    }

  private:
    static std::uint64_t word_at(const char* bytes) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, kShortest);
        return word;
    }

    std::size_t size_ = 0;  // none yet
    std::uint64_t first_ = 0;
    std::uint64_t last_ = 0;
};

// One line of a section as the dialogues write it.
struct Expected {
    Role role;
    std::string_view label;  // how a finding names it: the key name, or "header line 1"
    KeyText key;             // an entry's key text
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
    // The same by their lengths, so a line's name is held against the few of its own
    // length: --check and the count of a file's conferences classify every line.
    static constexpr std::size_t kLongestName = 16;
    std::array<std::vector<KnownName>, kLongestName + 1> names_of_length;
};

Expected entry_of(const layout::Entry& entry) {
    return {Role::entry, layout::key_name(entry.key), KeyText(entry.key), entry.answer,
            entry.unique};
}

void add_names(const std::vector<Expected>& section, Section where, std::vector<KnownName>& names) {
    for (const Expected& e : section) {
        const bool known = std::any_of(names.begin(), names.end(),
                                       [&](const KnownName& n) { return n.name == e.label; });
        if (e.role == Role::entry && !known) names.push_back({e.label, where});
    }
}

constexpr bool names_fit(std::span<const layout::Entry> entries) {
    for (const layout::Entry& entry : entries) {
        if (layout::key_name(entry.key).size() > Layout::kLongestName) return false;
    }
    return true;
}
static_assert(names_fit(layout::kNewFileEntries) && names_fit(layout::kConferenceEntries),
              "every key name has its row in names_of_length");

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
    for (const KnownName& known : file.names)
        file.names_of_length[known.name.size()].push_back(known);
    return file;
}

const Layout& file_layout() {
    static const Layout built = build_layout();
    return built;
}

// ---- How findings say things

static_assert(kQuotedBytes <= kKeptBytes, "a finding quotes only bytes a line keeps");

struct HexByte {
    char digits[2];
};

HexByte hex_byte(unsigned char byte) {
    constexpr const char* kDigits = "0123456789ABCDEF";
    return {{kDigits[byte >> 4], kDigits[byte & 15]}};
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

// A finding is made of pieces written one after another into the findings' buffer, which
// has room for the whole finding (kFindingBytes): no piece asks for room of its own.
template <std::size_t N>
void append(char*& out, const char (&text)[N]) {
    // A literal's size is known here: its copy is a few moves, not a call.
    std::memcpy(out, text, N - 1);
    out += N - 1;
}
void append(char*& out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    out += text.size();
}
void append(char*& out, char c) {
    *out++ = c;
}
void append(char*& out, const HexByte& hex) {
    append(out, std::string_view(hex.digits, 2));
}
void append(char*& out, std::uint64_t number) {
    out = write_decimal(out, number);
}
// Printable ASCII as it is and every other byte as \xHH: no byte of the file reaches
// the operator's terminal as a control sequence. A long text is cut, with its length.
void append(char*& out, const Quoted& q) {
    out = write_quoted_as_found(out, q.text, q.length);
}
void append(char*& out, const Place& place) {
    append(out, place.words);
    if (place.line) append(out, *place.line);
}

std::string counted(std::uint64_t n, std::string_view none, std::string_view one,
                    std::string_view many) {
    if (n == 0) return std::string(none);
    if (n == 1) return std::string(one);
    return std::to_string(n) + " " + std::string(many);
}

// Findings are gathered and written in pieces of about this size: a file with a
// problem on every line costs a write per piece, not one per line.
constexpr std::size_t kPrintedBytes = 64 * 1024;
// A finding's longest words and quotes, besides the file's name: no finding quotes more
// than twice, and none says more than 256 bytes besides.
constexpr std::size_t kFindingBytes = 1024;
static_assert(2 * kMostQuotedAsFound + 256 <= kFindingBytes);

// The findings as they are printed, each on a line of its own, and their count.
class Findings {
  public:
    Findings(std::string_view name, std::FILE* out)
        : name_(quoted_for_the_terminal(name)),
          out_(out),
          // Room for one more finding, however long the name: the buffer never grows.
          capacity_(kPrintedBytes + name_.size() + kFindingBytes),
          printed_(std::make_unique<char[]>(capacity_)),
          end_(printed_.get()) {}

    template <typename... Pieces>
    void report(std::uint64_t line, const Pieces&... pieces) {
        char* out = end_;
        append(out, name_);
        append(out, ':');
        append(out, line);
        append(out, ": ");
        (append(out, pieces), ...);
        append(out, '\n');
        end_ = out;
        if (gathered() >= kPrintedBytes) print();
        ++problems_;
    }

    void add_summary(std::uint64_t new_file_sections, std::uint64_t conferences) {
        std::string summary(name_);
        summary += ": " +
                   counted(new_file_sections, "no new-file section", "a new-file section",
                           "new-file sections") +
                   " and " + counted(conferences, "no conferences", "1 conference", "conferences") +
                   "; " + counted(problems_, "no problems", "1 problem", "problems") + "\n";
        if (capacity_ - gathered() < summary.size()) print();
        append(end_, summary);
    }

    // Hands what is gathered to the output stream.
    void print() {
        std::fwrite(printed_.get(), 1, gathered(), out_);
        end_ = printed_.get();
    }

    std::uint64_t problems() const { return problems_; }

  private:
    std::size_t gathered() const { return static_cast<std::size_t>(end_ - printed_.get()); }

    std::string name_;  // as quoted in every finding
    std::FILE* out_;
    std::size_t capacity_;
    std::unique_ptr<char[]> printed_;  // findings gathered for one write
    char* end_;                        // of what is gathered
    std::uint64_t problems_ = 0;
};

// ---- What a line is

enum class Kind { comment, entry, other };

struct Classified {
    Kind kind = Kind::other;
    Section section = Section::none;  // of an entry: where its key belongs
    std::string_view name;            // of an entry: its key name as the layout has it
};

// A key name of any case and spacing followed by "=" makes an entry (entry_name_of);
// its exact key text is checked where it is taken.
Classified classify(const Line& line) {
    const std::string_view text = line.kept;
    if (!text.empty() && text[0] == ';') return {Kind::comment, Section::none, {}};
    const std::optional<std::string_view> name = entry_name_of(text);
    if (!name || name->size() > Layout::kLongestName) return {};
    for (const KnownName& known : file_layout().names_of_length[name->size()]) {
        if (same_name(known.name, *name)) return {Kind::entry, known.section, known.name};
    }
    return {};
}

constexpr std::string_view kConferenceName = layout::key_name(layout::kConferenceEntries[0].key);

bool is_first_header(const Line& line) {
    return line.length == line.kept.size() && line.kept == file_layout().first_header;
}

// ---- Headers and answers

void judge_header(Role role, const Line& line, Findings& findings) {
    if (role == Role::first_header && !is_first_header(line)) {
        findings.report(line.number, "header line 1 is ", quoted(line), ": expected ",
                        quoted(file_layout().first_header));
    } else if (role == Role::second_header && !line.kept.starts_with("; ")) {
        findings.report(line.number, "header line 2 is ", quoted(line),
                        ": expected \"; \" and the rights notice");
    }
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

// The answers no two conference blocks may share: the line each was first given on.
class FirstUses {
  public:
    // The line conference `number` was first given on, or 0 when `line` is it.
    std::uint64_t of_conference(std::uint32_t number, std::uint64_t line) {
        // A file without conference blocks never needs the table.
        if (!conference_lines_) conference_lines_ = zeroed_lines(kConferenceNumbers);
        return first_use(conference_lines_[number], line);
    }

  private:
    static std::uint64_t first_use(std::uint64_t& slot, std::uint64_t line) {
        if (slot != 0) return slot;
        slot = line;
        return 0;
    }

    LineTable conference_lines_;  // by number: the line of its CONF
};

// An entry's answer: what KOVA takes there, and whether another block has it already.
class AnswerJudge {
  public:
    explicit AnswerJudge(Findings& findings) : findings_(findings) {}

    void judge(const Expected& e, const Line& line) {
        const AnswerText a = answer_of(e, line);
        // The number is read once, for its kind and its first use alike.
        if (e.unique == Unique::conference && e.answer == Answer::conference_number)
            return judge_conference(e, line, a);
        if (const std::optional<std::string_view> wanted = answer_problem(e.answer, a))
            return report_not_taken(e, line, *wanted);
        if (line.control) return report_control_byte(e, line);
        if (e.unique == Unique::conference) {
            const std::uint32_t number = a.value();
            if (const std::uint64_t first = uses_.of_conference(number, line.number))
                report_conference_twice(e, line, number, first);
        }
    }

  private:
    void judge_conference(const Expected& e, const Line& line, const AnswerText& a) {
        const std::optional<std::uint32_t> number = conference_number_in(a);
        if (!number) return report_not_taken(e, line, *answer_problem(e.answer, a));
        if (line.control) return report_control_byte(e, line);
        if (const std::uint64_t first = uses_.of_conference(*number, line.number))
            report_conference_twice(e, line, *number, first);
    }

    static AnswerText answer_of(const Expected& e, const Line& line) {
        const std::size_t key_size = e.key.text().size();
        return {line.kept.substr(key_size), line.length - key_size, line.rest_is_digits,
                line.rest_value};
    }
    static Quoted said(const Expected& e, const Line& line) {
        const AnswerText a = answer_of(e, line);
        return {a.kept, a.length};
    }

    // Each finding is worded out of the line, so that judging an answer that has none
    // keeps nothing of a finding's on its stack.
    [[gnu::noinline]] void report_not_taken(const Expected& e, const Line& line,
                                            std::string_view wanted) {
        findings_.report(line.number, e.label, " is ", said(e, line), ": expected ", wanted);
    }
    [[gnu::noinline]] void report_control_byte(const Expected& e, const Line& line) {
        findings_.report(line.number, e.label, " is ", said(e, line), ": control byte 0x",
                         hex_byte(*line.control), " in the answer");
    }
    [[gnu::noinline]] void report_conference_twice(const Expected& e, const Line& line,
                                                   std::uint32_t number, std::uint64_t first) {
        findings_.report(line.number, e.label, " is ", said(e, line), ": conference ",
                         std::uint64_t{number}, " is also on line ", first);
    }

    Findings& findings_;
    FirstUses uses_;
};

// ---- Where the file stands in the layout

// The section being read, the next of its expected lines, and the line each expected
// line behind was found on.
class SectionPosition {
  public:
    Section section() const { return section_; }
    std::span<const Expected> expected() const { return expected_; }
    std::size_t next() const { return at_; }
    bool unfinished() const { return section_ != Section::none && at_ < expected().size(); }
    std::uint64_t new_file_sections() const { return new_file_sections_; }
    std::uint64_t conferences() const { return conferences_; }

    void open(Section section) {
        section_ = section;
        expected_ = section == Section::conference ? layout_.conference : layout_.new_file;
        passed_ = section == Section::conference ? std::span<ShortLine>(passed_in_block_)
                                                 : std::span<ShortLine>(passed_in_new_file_);
        at_ = 0;
        taken_.assign(expected().size(), 0);
        ++(section == Section::conference ? conferences_ : new_file_sections_);
    }

    // The expected line `at` is found on line `number`: the section goes on after it.
    void take(std::size_t at, std::uint64_t number) {
        at_ = at + 1;
        taken_[at] = number;
    }

    // Nearly every line is the entry expected there: it is taken without a search.
    bool is_next_entry(const Line& line) const {
        if (section_ == Section::none || at_ == expected().size()) return false;
        const Expected& e = expected()[at_];
        return e.role == Role::entry && e.key.begins(line.kept);
    }

    // Whether `line`, a whole line of text, has the very bytes of the last one taken
    // without a finding as the entry expected next, one whose answer no other line's
    // bears on: it is judged as that one was, so it is taken without judging.
    bool is_as_passed(const Line& line) const {
        // No section open, passed_ is empty.
        return at_ < passed_.size() && passed_[at_].is(line.kept) &&
               line.length == line.kept.size();
    }
    // The entry expected at `at` was taken from `line` without a finding.
    void passed(std::size_t at, const Line& line) {
        if (expected()[at].unique == Unique::no && line.length == line.kept.size() &&
            ShortLine::fits(line.kept))
            passed_[at] = ShortLine(line.kept);
    }

    // The first expected line from the next on that `c` can be.
    std::optional<std::size_t> find_ahead(const Classified& c) const {
        for (std::size_t k = at_; k < expected().size(); ++k) {
            if (matches(expected()[k], c)) return k;
        }
        return std::nullopt;
    }

    // Of the expected lines behind that `c` can be: whether one was left empty, else the
    // line the last of them was found on.
    struct Behind {
        bool left_empty = false;
        std::uint64_t last_taken_on = 0;
    };
    Behind behind(const Classified& c) const {
        Behind found;
        for (std::size_t k = 0; k < at_; ++k) {
            if (!matches(expected()[k], c)) continue;
            if (taken_[k] == 0) return {true, 0};
            found.last_taken_on = taken_[k];
        }
        return found;
    }

  private:
    bool matches(const Expected& e, const Classified& c) const {
        if (e.role != Role::entry) return c.kind == Kind::comment;
        return c.kind == Kind::entry && c.section == section_ && c.name == e.label;
    }

    const Layout& layout_ = file_layout();
    Section section_ = Section::none;
    std::span<const Expected> expected_ = layout_.new_file;
    std::size_t at_ = 0;
    std::vector<std::uint64_t> taken_;
    // By expected line, of the section open and of each: what is_as_passed() holds a
    // line against.
    std::span<ShortLine> passed_;
    std::vector<ShortLine> passed_in_new_file_ = std::vector<ShortLine>(layout_.new_file.size());
    std::vector<ShortLine> passed_in_block_ = std::vector<ShortLine>(layout_.conference.size());
    std::uint64_t new_file_sections_ = 0;
    std::uint64_t conferences_ = 0;
};

// ---- A line's bytes 26 and its line end

class EndsAndMarks {
  public:
    explicit EndsAndMarks(Findings& findings) : findings_(findings) {}

    // `entry` is what the line is, if it is an entry; empty when it is not.
    void marks(std::uint64_t line, int marks, std::string_view entry) {
        if (marks == 0) return;
        if (entry.empty()) {
            findings_.report(line, "byte 26, a DOS end-of-file mark, before the end of the file");
        } else {
            findings_.report(line, "byte 26 in ", entry,
                             ", a DOS end-of-file mark, before the end of the file");
        }
        if (!first_mark_line_) first_mark_line_ = line;
    }

    // Every line that does not end in CR LF comes here, in order. While each from the
    // first on ends in the same wrong way, their findings are held as one: a file whose
    // line ends an editor changed gets one finding, and the way to mend it.
    void ending(std::uint64_t line, Ending ending, std::string_view entry) {
        if (run_open_ && line != seen_to_ + 1) end_run();  // a line ended CR LF between
        seen_to_ = line;
        if (ending == Ending::cr_lf) return end_run();
        if (ending != Ending::none && run_open_ && (!run_ending_ || *run_ending_ == ending)) {
            if (!run_ending_) {
                run_ending_ = ending;
                run_subject_ = entry;
            }
            run_to_ = line;
            return;
        }
        if (ending != Ending::none) end_run();
        report(line, ending, entry);
    }

    // Before anything is said of a line: where it cannot go on with the lines held, they
    // are told of first, so the findings stay in the order of their lines.
    void line_begins(std::uint64_t line, Ending ending) {
        if (!run_open_) return;
        const bool goes_on = line == seen_to_ + 1 && ending != Ending::cr_lf &&
                             (!run_ending_ || ending == Ending::none || ending == *run_ending_);
        if (!goes_on) return end_run();
        // A line without a line end is the last: every line before it was held.
        if (ending == Ending::none) end_run_as_whole_file();
    }

    // A line ended CR LF that did not come to ending(): the plain lines, which are most.
    void plain_ending() {
        if (run_open_) end_run();
    }

    // After the last line, `last_line` its number.
    void finish(std::uint64_t last_line) {
        if (run_open_ && seen_to_ == last_line) return end_run_as_whole_file();
        end_run();
    }

    // The first line a byte 26 stood on before the end of the file.
    std::optional<std::uint64_t> first_mark_line() const { return first_mark_line_; }

  private:
    static std::string_view words_of(Ending ending) {
        switch (ending) {
            case Ending::lf:
                return "LF alone";
            case Ending::cr:
                return "CR alone";
            case Ending::cr_cr_lf:
                return "CR CR LF";
            case Ending::cr_lf:
            case Ending::none:
                break;
        }
        return "CR LF";
    }

    void report(std::uint64_t line, Ending ending, std::string_view entry) {
        const std::string_view subject = entry.empty() ? "the line" : entry;
        if (ending != Ending::none)
            return findings_.report(line, subject, " ends in ", words_of(ending), ", not CR LF");
        if (entry.empty())
            return findings_.report(line, "the last line has no line end: the file may be cut");
        findings_.report(line, entry, ", the last line, has no line end: the file may be cut");
    }

    // The lines held from the first on: one of them alone is told of as any line is.
    [[gnu::noinline]] void end_run() {
        if (!run_open_) return;
        run_open_ = false;
        if (!run_ending_) return;
        if (run_to_ == 1) return report(1, *run_ending_, run_subject_);
        findings_.report(run_to_, "lines 1 to ", run_to_, " end in ", words_of(*run_ending_),
                         ", not CR LF");
    }

    void end_run_as_whole_file() {
        if (!run_open_ || !run_ending_) return end_run();
        run_open_ = false;
        findings_.report(run_to_, "every line ends in ", words_of(*run_ending_), ", not CR LF (",
                         counted(run_to_, "", "1 line", "lines"),
                         "): zuzidez --fix-line-ends makes them CR LF");
    }

    Findings& findings_;
    std::optional<std::uint64_t> first_mark_line_;
    bool run_open_ = true;  // every line so far came to ending() in the same wrong way
    std::optional<Ending> run_ending_;
    std::string_view run_subject_;  // what the first of them is
    std::uint64_t run_to_ = 0;      // the last of them
    std::uint64_t seen_to_ = 0;     // the last line that came to ending()
};

void report_missing(Findings& findings, std::span<const Expected> expected, std::uint64_t line,
                    std::size_t from, std::size_t to, const Place& where) {
    const std::string_view first = expected[from].label;
    const std::string_view last = expected[to - 1].label;
    const std::uint64_t count = to - from;
    if (count == 1) return findings.report(line, first, " is missing ", where);
    if (count == 2) return findings.report(line, first, " and ", last, " are missing ", where);
    findings.report(line, first, " to ", last, " (", count, " lines) are missing ", where);
}

// Places each line with text in the layout: opens the sections, takes each line where
// it belongs, and reports what is missing, late, twice or not of the file at all.
class LinePlacer {
  public:
    LinePlacer(Findings& findings, const EndsAndMarks& ends)
        : findings_(findings), ends_(ends), answers_(findings) {}

    const SectionPosition& position() const { return position_; }

    // The entry `line` is when it is plainly the one expected next; empty when not.
    std::string_view plain_entry(const Line& line) const {
        if (!position_.is_next_entry(line)) return {};
        return position_.expected()[position_.next()].label;
    }

    // Takes the line plain_entry() named; returns that name.
    std::string_view take_next(const Line& line) {
        const std::size_t at = position_.next();
        const Expected& e = mark_taken(at, line);
        const std::uint64_t problems_before = findings_.problems();
        answers_.judge(e, line);
        if (findings_.problems() == problems_before) position_.passed(at, line);
        return e.label;
    }

    // Takes a line that position().is_as_passed().
    void take_passed(const Line& line) { position_.take(position_.next(), line.number); }

    // Any other line: returns what placing found it to be, an entry's or a header line's
    // name, or nothing.
    std::string_view place(const Line& line) {
        found_ = {};
        const Classified c = classify(line);
        if (position_.section() == Section::none) {
            if (c.kind == Kind::comment || c.section == Section::new_file) {
                start_new_file(line);
            } else if (c.section == Section::conference) {
                start_conference(line.number, before(line), false);
            } else {
                findings_.report(line.number, "unexpected line ", quoted(line));
                return found_;
            }
        }
        place_in_section(line, c);
        return found_;
    }

    // Once a block: out of the line, as the judgement of its entries is not.
    [[gnu::noinline]] void start_conference(std::uint64_t line, const Place& where,
                                            bool after_empty_line) {
        close_section(line, where);
        position_.open(Section::conference);
        if (!after_empty_line) {
            findings_.report(line, "the empty line that opens a conference block is missing ",
                             where);
        }
        const std::optional<std::uint64_t> mark_line = ends_.first_mark_line();
        if (mark_line && *mark_line <= line) {
            findings_.report(line, "a conference block after the end-of-file mark of line ",
                             *mark_line);
        }
    }

    void close_section(std::uint64_t line, const Place& where) {
        if (position_.unfinished()) {
            report_missing(findings_, position_.expected(), line, position_.next(),
                           position_.expected().size(), where);
        }
    }

  private:
    void start_new_file(const Line& line) {
        close_section(line.number, before(line));
        position_.open(Section::new_file);
    }

    void place_in_section(const Line& line, const Classified& c) {
        if (const std::optional<std::size_t> at = position_.find_ahead(c)) {
            if (*at > position_.next()) {
                report_missing(findings_, position_.expected(), line.number, position_.next(), *at,
                               before(line));
            }
            return take_at(*at, line);
        }
        if (is_first_header(line)) {
            findings_.report(line.number, quoted(line),
                             ": a new-file section belongs only at the start of the file");
            start_new_file(line);
            return take_at(0, line);
        }
        // A conference key after the new-file section, or a second CONF, begins a block
        // even without its empty line.
        const bool new_block =
            c.section == Section::conference && (position_.section() == Section::new_file ||
                                                 c.name == file_layout().conference.front().label);
        if (new_block) {
            start_conference(line.number, before(line), false);
            return place_in_section(line, c);
        }
        if (c.section == position_.section()) return report_out_of_place(line, c);
        findings_.report(line.number, "unexpected line ", quoted(line));
    }

    // An entry of this section whose places are all behind: one left empty means it
    // came late, none left means it came twice.
    void report_out_of_place(const Line& line, const Classified& c) {
        found_ = c.name;
        const SectionPosition::Behind behind = position_.behind(c);
        if (behind.left_empty)
            return findings_.report(line.number, quoted(line), " is out of order");
        findings_.report(line.number, quoted(line), " repeats ", c.name, " of line ",
                         behind.last_taken_on);
    }

    const Expected& mark_taken(std::size_t at, const Line& line) {
        position_.take(at, line.number);
        const Expected& e = position_.expected()[at];
        found_ = e.label;
        return e;
    }

    void take_at(std::size_t at, const Line& line) {
        const Expected& e = mark_taken(at, line);
        if (e.role != Role::entry) return judge_header(e.role, line, findings_);
        if (!e.key.begins(line.kept)) {
            return findings_.report(line.number, quoted(line), ": expected the key text ",
                                    quoted(e.key.text()));
        }
        answers_.judge(e, line);
    }

    Findings& findings_;
    const EndsAndMarks& ends_;
    AnswerJudge answers_;
    SectionPosition position_;
    std::string_view found_;  // what the line being placed turned out to be
};

}  // namespace

// ---- The lines, one after another

class ConfigJudge::Judgement {
  public:
    Judgement(std::string_view name, std::FILE* out)
        : findings_(name, out), ends_(findings_), placer_(findings_, ends_) {}

    Findings& findings() { return findings_; }

    void take(const Line& line) {
        // Most lines of a file of many blocks are the bytes of one before them: they cost
        // a compare, and what judging a line needs is not made ready for them.
        if (!pending_empty_ && placer_.position().is_as_passed(line) && is_plain(line)) {
            ends_.plain_ending();
            return placer_.take_passed(line);
        }
        if (line.length == 0 && !pending_empty_) return hold_empty_line(line);
        take_judged(line);
    }

    [[gnu::noinline]] void take_judged(const Line& line) {
        // Nearly every line is the entry expected next, or the CONF that the empty line
        // before it opens a block for, each ended by CR LF: the rest of the checks, and
        // every finding, stay out of their way.
        if (is_plain(line)) {
            if (pending_empty_ && pending_empty_->is_plain() &&
                file_layout().conference.front().key.begins(line.kept)) {
                const std::uint64_t empty_line = pending_empty_->number;
                pending_empty_.reset();
                placer_.start_conference(empty_line, {"before the empty line", std::nullopt}, true);
            }
            if (!pending_empty_ && !placer_.plain_entry(line).empty()) {
                ends_.plain_ending();
                placer_.take_next(line);
                return;
            }
        }
        take_any(line);
    }

    [[gnu::noinline]] void take_any(const Line& line) {
        if (pending_empty_) resolve_pending_empty(&line);
        ends_.line_begins(line.number, line.ending);
        if (is_torn_tail(line)) {
            return findings_.report(line.number, line.length,
                                    " NUL bytes after the last whole line, as an append cut "
                                    "short by a power cut leaves them: zuzidez cuts them off "
                                    "the next time it adds a block or writes a new file");
        }
        if (line.length == 0) return hold_empty_line(line);
        // The marks are told of the entry the line plainly is; its end of what placing
        // found it to be.
        const std::string_view plain = placer_.plain_entry(line);
        ends_.marks(line.number, line.marks, plain);
        const std::string_view entry =
            plain.empty() ? placer_.place(line) : placer_.take_next(line);
        ends_.ending(line.number, line.ending, entry);
    }

    // Whether it opens a conference block the next line tells.
    void hold_empty_line(const Line& line) {
        pending_empty_ = EmptyLine{line.number, line.marks, line.ending};
    }

    // A line of text ended by CR LF, with no byte 26 to tell of.
    static bool is_plain(const Line& line) {
        return line.ending == Ending::cr_lf && line.marks == 0 && line.length > 0;
    }

    // What the writer cuts off: NUL bytes alone after the last line end (a file of NULs
    // alone has no line to have been appended to).
    static bool is_torn_tail(const Line& line) {
        return line.number > 1 && line.ending == Ending::none && line.length > 0 && line.all_nul &&
               line.marks == 0;
    }

    void take_marks(const Line& line) {
        if (pending_empty_) resolve_pending_empty(nullptr);
        ends_.marks(line.number, line.marks, {});
    }

    void finish(std::uint64_t last_line) {
        if (pending_empty_) resolve_pending_empty(nullptr);
        placer_.close_section(last_line, {"at the end of the file", std::nullopt});
        ends_.finish(last_line);
    }

    void add_summary() {
        const SectionPosition& position = placer_.position();
        findings_.add_summary(position.new_file_sections(), position.conferences());
    }

  private:
    void resolve_pending_empty(const Line* next) {
        const EmptyLine empty = *pending_empty_;
        pending_empty_.reset();
        ends_.line_begins(empty.number, empty.ending);
        constexpr std::string_view kEmptyLine = "the empty line";
        ends_.marks(empty.number, empty.marks, kEmptyLine);
        const bool opens_block = next != nullptr && opens_block_after_empty_line(*next);
        if (opens_block) {
            placer_.start_conference(empty.number, {"before the empty line", std::nullopt}, true);
        } else {
            findings_.report(empty.number, "unexpected empty line");
        }
        ends_.ending(empty.number, empty.ending, kEmptyLine);
    }

    static bool opens_block_after_empty_line(const Line& next) {
        return file_layout().conference.front().key.begins(next.kept) ||
               classify(next).section == Section::conference;
    }

    struct EmptyLine {
        std::uint64_t number;
        int marks;
        Ending ending;
        // Nothing to tell of it but whether it opens a block.
        bool is_plain() const { return marks == 0 && ending == Ending::cr_lf; }
    };

    Findings findings_;
    EndsAndMarks ends_;
    LinePlacer placer_;
    std::optional<EmptyLine> pending_empty_;  // an empty line whose next line is not read yet
};

ConfigJudge::ConfigJudge(std::string_view name, std::FILE* out)
    : judgement_(std::make_unique<Judgement>(name, out)) {}

ConfigJudge::~ConfigJudge() = default;

void ConfigJudge::take(const Line& line) {
    judgement_->take(line);
}

void ConfigJudge::take_marks(const Line& line) {
    judgement_->take_marks(line);
}

void ConfigJudge::finish(std::uint64_t last_line) {
    judgement_->finish(last_line);
}

void ConfigJudge::print() {
    judgement_->findings().print();
}

void ConfigJudge::print_summary() {
    judgement_->add_summary();
    print();
}

std::uint64_t ConfigJudge::problems() const {
    return judgement_->findings().problems();
}

// The one name held against the line's: counting a file's conferences classifies every
// line of it.
bool opens_conference_block(const Line& line) {
    // Most lines of such a file are the block's other entries: their first letter tells.
    const std::size_t first = line.kept.find_first_not_of(' ');
    if (first == std::string_view::npos || (line.kept[first] | 0x20) != (kConferenceName[0] | 0x20))
        return false;
    return is_entry_named(line.kept, kConferenceName);
}

}  // namespace zuzidez
