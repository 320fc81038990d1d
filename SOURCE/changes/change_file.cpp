#include "change_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "SOURCE/checker/config_check.hpp"
#include "SOURCE/files/file_io.hpp"
#include "SOURCE/files/file_names.hpp"
#include "SOURCE/messages/messages.hpp"
#include "SOURCE/writer/config_file.hpp"
#include "SOURCE/writer/held_file.hpp"
#include "apply_changes.hpp"
#include "config_places.hpp"

namespace zuzidez {
namespace {

// A file as it was read: its bytes and what fstat said of it then.
struct ReadFile {
    bool exists = false;
    int error = 0;  // why it could not be read
    bool regular = true;
    struct stat status {};
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::string_view bytes() const { return {data.get(), size}; }
};

bool read_all(int fd, ReadFile& file) {
    std::size_t room = static_cast<std::size_t>(file.status.st_size) + 1;
    file.data = std::make_unique_for_overwrite<char[]>(room);
    for (;;) {
        if (file.size == room) {
            // It grew while it was read: the commit will find it changed.
            auto bigger = std::make_unique_for_overwrite<char[]>(room * 2);
            std::memcpy(bigger.get(), file.data.get(), file.size);
            file.data = std::move(bigger);
            room *= 2;
        }
        const ssize_t n = retried(
            [&] { return sys::calls().read(fd, file.data.get() + file.size, room - file.size); });
        if (n < 0) return false;
        if (n == 0) return true;
        file.size += static_cast<std::size_t>(n);
    }
}

// Neither a reader nor a device is waited for: such a KOVA.CFG is not changed by name.
ReadFile read_file(const char* name) {
    ReadFile file;
    const Descriptor fd(retried(
        [&] { return sys::calls().open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0); }));
    if (fd.get() < 0) {
        if (errno != ENOENT) file.error = errno;
        return file;
    }
    file.exists = true;
    if (sys::calls().fstat(fd.get(), &file.status) != 0) {
        file.error = errno;
    } else if (!S_ISREG(file.status.st_mode)) {
        file.regular = false;
    } else if (!read_all(fd.get(), file)) {
        file.error = errno;
    }
    return file;
}

void say(std::FILE* errors, std::string_view message) {
    std::fprintf(errors, "zuzidez: %s\n", for_standard_error(message).c_str());
}

// What stops a file from being changed, said; whether it can be.
bool can_be_changed(const ReadFile& file, std::string_view name, std::FILE* errors) {
    if (file.error != 0) {
        say(errors, cannot_read(name, file.error) + "; KOVA.CFG is as it was");
        return false;
    }
    if (!file.regular) {
        say(errors, std::string(name) + " is not a regular file; KOVA.CFG is as it was");
        return false;
    }
    return true;
}

// --check's findings on the lines from `first` to `last`, as it prints them.
void print_findings(std::string_view bytes, std::uint64_t first, std::uint64_t last,
                    std::FILE* errors) {
    char* printed = nullptr;
    std::size_t printed_size = 0;
    std::FILE* out = open_memstream(&printed, &printed_size);
    if (out == nullptr) return;
    std::size_t at = 0;
    const ReadBlock read = [&](char* buffer, std::size_t size) -> long {
        const std::size_t n = std::min(size, bytes.size() - at);
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return static_cast<long>(n);
    };
    std::FILE* ignored = std::fopen("/dev/null", "w");
    check_config(kConfigFileName, read, out, ignored != nullptr ? ignored : out);
    if (ignored != nullptr) std::fclose(ignored);
    std::fclose(out);
    const std::string prefix = std::string(kConfigFileName) + ":";
    std::string_view findings(printed, printed_size);
    while (!findings.empty()) {
        const std::size_t lf = findings.find('\n');
        const std::string_view finding = findings.substr(0, lf);
        findings.remove_prefix(lf == std::string_view::npos ? findings.size() : lf + 1);
        if (!finding.starts_with(prefix)) continue;
        std::uint64_t line = 0;
        const char* digits = finding.data() + prefix.size();
        const auto [end, error] = std::from_chars(digits, finding.data() + finding.size(), line);
        if (error != std::errc{} || end == digits || line < first || line > last) continue;
        std::fprintf(errors, "%.*s\n", static_cast<int>(finding.size()), finding.data());
    }
    std::free(printed);
}

void say_refused(const Refused& refused, const ReadFile& file, std::FILE* errors) {
    say(errors, change_refused(refused.given, refused.reason, !file.exists));
    if (refused.first_line != 0)
        print_findings(file.bytes(), refused.first_line, refused.last_line, errors);
}

// The bytes in KOVA.CFG's place by the writer's way for a new file; `read` what the
// change was made on, nullptr for a file that does not depend on the old one.
std::optional<Failure> put_in_place(std::string_view bytes, const ReadFile* read,
                                    Replaced& replaced, std::FILE* errors) {
    HeldFile held;
    // Said once: a change that waits in silence would look hung.
    bool told = false;
    held.when_waiting([&told, errors] {
        if (!told) say(errors, kWaitingNotice);
        told = true;
    });
    ConfigFile file(ConfigFile::Mode::replace, held);
    if (read != nullptr) file.expect_as_read(read->exists ? &read->status : nullptr);
    if (std::optional<Failure> failure = file.open()) return failure;
    // A new file beside the old takes its bytes a piece at a time, so the run holds no
    // second copy of a long one.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        file.write_bytes(bytes.substr(at, kPiece));
        if (std::optional<Failure> failure = file.flush()) return failure;
    }
    std::optional<Failure> failure = file.commit(true);
    replaced = file.replaced();
    return failure;
}

// Conferences a new file moved into KOVA.BAK are told of, as entry 1 tells a script.
void say_what_moved_aside(Replaced replaced, std::FILE* errors) {
    if (replaced != Replaced::kept_as_backup) return;
    const std::optional<std::uint64_t> kept = conferences_in(kBackupFileName);
    if (kept.value_or(1) > 0) say(errors, new_file_written(replaced, kept));
}

// Another program that writes KOVA.CFG between the read and the commit makes the change
// be made again on what it wrote.
constexpr int kAttempts = 3;

}  // namespace

int change_configuration(const ChangeList& list, std::FILE* errors) {
    if (list.restore) return restore_backup(errors);
    for (int attempt = 1;; ++attempt) {
        ReadFile file;
        if (!list.new_file) {
            file = read_file(kConfigFileName);
            if (!can_be_changed(file, kConfigFileName, errors)) return 1;
        } else {
            // A new file is made of nothing of the old one: only whether there is one
            // matters, to what a refusal says.
            file.exists = sys::calls().stat(kConfigFileName, &file.status) == 0;
        }
        const std::variant<std::string, Refused> made =
            apply_changes(file.bytes(), file.exists, list);
        if (const Refused* refused = std::get_if<Refused>(&made)) {
            say_refused(*refused, file, errors);
            return 1;
        }
        const std::string& bytes = std::get<std::string>(made);
        if (!list.new_file && file.exists && bytes == file.bytes()) return 0;  // nothing to write
        Replaced replaced = Replaced::nothing;
        const std::optional<Failure> failure =
            put_in_place(bytes, list.new_file ? nullptr : &file, replaced, errors);
        if (!failure) {
            if (list.new_file) say_what_moved_aside(replaced, errors);
            return 0;
        }
        if (failure->what == Failure::What::changed_meanwhile && attempt < kAttempts) continue;
        say(errors, message_of(*failure));
        return 1;
    }
}

int restore_backup(std::FILE* errors) {
    const ReadFile backup = read_file(kBackupFileName);
    if (!backup.exists) {
        say(errors, change_refused("--restore", kNoBackupFile, false));
        return 1;
    }
    if (!can_be_changed(backup, kBackupFileName, errors)) return 1;
    Replaced replaced = Replaced::nothing;
    if (const std::optional<Failure> failure =
            put_in_place(backup.bytes(), nullptr, replaced, errors)) {
        say(errors, message_of(*failure));
        return 1;
    }
    return 0;
}

namespace {

bool print(std::string_view text, std::FILE* out, std::FILE* errors) {
    if (std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0)
        return true;
    say(errors, write_error(errno));
    return false;
}

std::optional<ReadFile> file_to_read(std::string_view option, std::FILE* errors) {
    ReadFile file = read_file(kConfigFileName);
    if (!file.exists) {
        say(errors, std::string(option) + ": " + std::string(kNoConfigFile));
        return std::nullopt;
    }
    if (file.error != 0) {
        say(errors, cannot_read(kConfigFileName, file.error));
        return std::nullopt;
    }
    if (!file.regular) {
        say(errors, std::string(kConfigFileName) + " is not a regular file");
        return std::nullopt;
    }
    return file;
}

}  // namespace

int list_configuration(std::FILE* out, std::FILE* errors) {
    const std::optional<ReadFile> file = file_to_read("--list", errors);
    if (!file) return 1;
    const std::string_view bytes = file->bytes();
    const Places places = places_of(bytes, true);
    std::string listing;
    std::uint64_t not_listed = 0;
    if (places.section.present) {
        for (std::size_t k = 0; k < places.section.entries.size(); ++k) {
            const std::optional<EntryPlace>& place = places.section.entries[k];
            if (!place) {
                ++not_listed;
                continue;
            }
            listing += new_file_entry_name(k);
            listing += '=';
            listing += listed_value(place->value(bytes));
            listing += '\n';
        }
    }
    for (const BlockPlace& block : places.blocks) {
        if (!block.whole) {
            ++not_listed;
            continue;
        }
        listing += "CONFERENCE=";
        for (std::size_t k = 0; k < block.entries.size(); ++k) {
            if (k > 0) listing += ',';
            listing += listed_value(block.entries[k].value(bytes));
        }
        listing += '\n';
    }
    if (!print(listing, out, errors)) return 1;
    if (not_listed == 0) return 0;
    say(errors, entries_not_listed(not_listed));
    return 1;
}

int print_entry(const EntryName& entry, std::FILE* out, std::FILE* errors) {
    const std::string name = name_of(entry);
    const std::optional<ReadFile> file = file_to_read("--get " + name, errors);
    if (!file) return 1;
    const std::string_view bytes = file->bytes();
    const Places places = places_of(bytes, entry.of_conference);
    std::optional<EntryPlace> place;
    if (!entry.of_conference) {
        place = places.section.entries[entry.index];
    } else {
        std::vector<std::uint64_t> lines;
        for (const BlockPlace& block : places.blocks) {
            if (block.number != entry.conference) continue;
            lines.push_back(block.conf_line);
            if (block.whole) place = block.entries[entry.index];
        }
        if (lines.size() > 1) {
            say(errors,
                "--get " + name + ": " + conference_more_than_once(entry.conference, lines));
            return 1;
        }
    }
    if (!place) {
        say(errors, entry_not_found(name));
        return 1;
    }
    return print(listed_value(place->value(bytes)) + "\n", out, errors) ? 0 : 1;
}

}  // namespace zuzidez
