/*
 * Reads the change options' arguments into a ChangeList and translates between entry names and
 * layout rows. Each read_ function builds a Change with the option's wording for messages, parses
 * the argument, and appends to the list only when all of it was understood. It returns nothing on
 * success and the message on failure, so a failed call leaves the list as it was. Whether a value
 * is fit or a conference exists is not decided here but when the changes are applied.
 */
#include "change_list.hpp"

#include <vector>

#include "SOURCE/configuration/answer_rules.hpp"
#include "SOURCE/configuration/entry_names.hpp"
#include "SOURCE/messages/messages.hpp"

namespace zuzidez {
namespace {

// A key name the new file holds more than once is numbered in its order: the six
// IMPORTTAG entries are IMPORTTAG1 to IMPORTTAG6.
std::vector<std::string> build_new_file_names() {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < layout::kNewFileEntries.size(); ++k) {
        const std::string_view name = layout::key_name(layout::kNewFileEntries[k].key);
        // `before` counts the same key in earlier rows and `all` counts it in every row. The third
        // of six IMPORTTAG rows has before 2 and all 6, and becomes IMPORTTAG3; a key with all 1
        // stays unnumbered.
        std::size_t before = 0;
        std::size_t all = 0;
        for (std::size_t j = 0; j < layout::kNewFileEntries.size(); ++j) {
            if (layout::key_name(layout::kNewFileEntries[j].key) != name) continue;
            ++all;
            if (j < k) ++before;
        }
        std::string numbered(name);
        if (all > 1) numbered += std::to_string(before + 1);
        names.push_back(std::move(numbered));
    }
    return names;
}

const std::vector<std::string>& new_file_names() {
    // Built once, on first use, and kept until the program ends, which is what lets
    // new_file_entry_name hand out views into it.
    static const std::vector<std::string> names = build_new_file_names();
    return names;
}

std::optional<std::size_t> row_named(std::string_view name, bool of_conference) {
    if (of_conference) {
        // Conference keys are matched without numbering, since the conference number before the
        // dot tells the blocks apart.
        for (std::size_t k = 0; k < layout::kConferenceEntries.size(); ++k) {
            if (same_name(name, layout::key_name(layout::kConferenceEntries[k].key))) return k;
        }
        return std::nullopt;
    }
    for (std::size_t k = 0; k < new_file_names().size(); ++k) {
        if (same_name(name, new_file_names()[k])) return k;
    }
    return std::nullopt;
}

std::string conference_answer_names() {
    std::string names;
    for (const layout::Entry& entry : layout::kConferenceEntries) {
        if (!names.empty()) names += ',';
        names += layout::key_name(entry.key);
    }
    return names;
}

// A change of `kind`, named in messages as the option and its argument were given.
Change change_given(Change::Kind kind, std::string_view option, std::string_view argument) {
    Change change;
    change.kind = kind;
    change.given = option;
    change.given += argument;
    return change;
}

}  // namespace

std::optional<EntryName> entry_named(std::string_view name) {
    // The first dot decides: a name without one is an entry of the new file, and one such as "12."
    // before a key is that key in conference 12. Both halves must be understood, or no entry is
    // named.
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) {
        const std::optional<std::size_t> row = row_named(name, false);
        if (!row) return std::nullopt;
        return EntryName{false, *row, 0};
    }
    const std::optional<std::uint32_t> number =
        conference_number_in(AnswerText::whole(name.substr(0, dot)));
    const std::optional<std::size_t> row = row_named(name.substr(dot + 1), true);
    if (!number || !row) return std::nullopt;
    return EntryName{true, *row, *number};
}

// Writes the form entry_named reads, with the key spelt as the layout has it, however the user
// typed it.
std::string name_of(const EntryName& entry) {
    if (!entry.of_conference) return std::string(new_file_entry_name(entry.index));
    return std::to_string(entry.conference) + "." +
           std::string(layout::key_name(layout::kConferenceEntries[entry.index].key));
}

// The index must be a row of the new file's entries; it is not checked.
std::string_view new_file_entry_name(std::size_t index) {
    return new_file_names()[index];
}

std::optional<std::string> read_set(std::string_view argument, ChangeList& list) {
    Change change = change_given(Change::Kind::set, "--set ", argument);
    // Only the first equals sign splits, so "KEY=a=b" sets "a=b" and "KEY=" sets an empty value.
    const std::size_t equals = argument.find('=');
    if (equals == std::string_view::npos) return expected_key_and_value(change.given);
    const std::optional<EntryName> entry = entry_named(argument.substr(0, equals));
    if (!entry) return no_entry_named(change.given, argument.substr(0, equals));
    change.entry = *entry;
    change.value = argument.substr(equals + 1);
    list.changes.push_back(std::move(change));
    return std::nullopt;
}

std::optional<std::string> read_added_conference(std::string_view argument, ChangeList& list) {
    Change change = change_given(Change::Kind::add_conference, "--add-conference=", argument);
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
        const std::size_t comma = argument.find(',', from);
        // For the last field comma is npos, and substr cuts the oversized count down to the rest
        // of the argument. An empty argument still gives one empty field.
        fields.push_back(argument.substr(from, comma - from));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    // Every comma separates, so an answer cannot contain one. Empty answers count as fields:
    // "7,12,,A,1" has five, the third empty.
    if (fields.size() != change.answers.size())
        return expected_answers(change.given, conference_answer_names());
    for (std::size_t k = 0; k < fields.size(); ++k)
        change.answers[k] = fields[k];
    list.changes.push_back(std::move(change));
    return std::nullopt;
}

std::optional<std::string> read_removed_conference(std::string_view argument, ChangeList& list) {
    Change change = change_given(Change::Kind::remove_conference, "--remove-conference=", argument);
    // The whole argument must be the number, so a list of numbers is refused.
    const std::optional<std::uint32_t> number = conference_number_in(AnswerText::whole(argument));
    if (!number) return expected_conference_number(change.given);
    change.conference = *number;
    list.changes.push_back(std::move(change));
    return std::nullopt;
}

}  // namespace zuzidez
