#include "change_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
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

void say(std::FILE* errors, std::string_view message);

// A file as it was read: mapped, its descriptor kept for the kernel to copy from, and
// what fstat said of it then. It is read under a shared lock, which a writer of this
// program waits for, and let go before the change is committed.
class ReadFile {
  public:
    ReadFile() = default;
    ~ReadFile() {
        if (data_ != nullptr) sys::calls().unmap(data_, size_);
        close_descriptor(lock_fd_);
        close_descriptor(fd_);
    }
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    // Neither a reader nor a device is waited for: such a KOVA.CFG is not changed by name.
    void read(const char* name, std::FILE* errors) {
        fd_ = retried([&] {
            return sys::calls().open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
        });
        if (fd_ < 0) {
            if (errno != ENOENT) error = errno;
            return;
        }
        exists = true;
        if (sys::calls().fstat(fd_, &status) != 0) {
            error = errno;
        } else if (!S_ISREG(status.st_mode)) {
            regular = false;
        } else if (!lock_shared(name, errors) || sys::calls().fstat(fd_, &status) != 0) {
            error = errno;
        } else if (status.st_size > 0) {
            map();
        }
    }
    // Before the commit locks it for writing: unlocked, then closed, so that either lets
    // it go where the other fails, and the commit never waits for the run itself.
    void let_go() {
        if (lock_fd_ >= 0) sys::calls().flock(lock_fd_, LOCK_UN);
        close_descriptor(lock_fd_);
    }

    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }
    int fd() const { return fd_; }

    bool exists = false;
    int error = 0;  // why it could not be read
    bool regular = true;
    struct stat status {};

  private:
    // A writer of this program holds the lock while it writes: the wait is told of. The
    // lock is taken on a descriptor of its own, which the mapping outlives. Should the
    // name go to another file between the two opens, the commit finds the file changed.
    bool lock_shared(const char* name, std::FILE* errors) {
        lock_fd_ = retried([&] {
            return sys::calls().open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
        });
        if (lock_fd_ < 0) return false;
        if (retried([&] { return sys::calls().flock(lock_fd_, LOCK_SH | LOCK_NB); }) == 0 ||
            no_locks_here(errno))
            return true;
        if (errno != EWOULDBLOCK) return false;
        say(errors, kWaitingNotice);
        return retried([&] { return sys::calls().flock(lock_fd_, LOCK_SH); }) == 0;
    }
    void map() {
        const auto size = static_cast<std::size_t>(status.st_size);
        void* data = sys::calls().map(fd_, size);
        if (data == MAP_FAILED) {
            error = errno;
            return;
        }
        data_ = data;
        size_ = size;
    }

    int fd_ = -1;
    int lock_fd_ = -1;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

void say(std::FILE* errors, std::string_view message) {
    std::fprintf(errors, "zuzidez: %s\n", for_standard_error(message).c_str());
}

// Why a file that is there cannot be taken as read; nothing when it can.
std::optional<std::string> unreadable(const ReadFile& file, std::string_view name) {
    if (file.error != 0) return cannot_read(name, file.error);
    if (!file.regular) return not_a_regular_file(name);
    return std::nullopt;
}

// What stops a file from being changed, said; whether it can be.
bool can_be_changed(const ReadFile& file, std::string_view name, std::FILE* errors) {
    const std::optional<std::string> why = unreadable(file, name);
    if (why) say(errors, *why + "; KOVA.CFG is as it was");
    return !why;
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
    // Bytes in memory are always read, so nothing but findings is printed.
    check_config(kConfigFileName, read, out, out);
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

// The new bytes in KOVA.CFG's place by the writer's way for a new file; `read` the file
// the change was made on, nullptr for one that does not depend on the old one.
std::optional<Failure> put_in_place(const Made& made, ReadFile* read, Replaced& replaced,
                                    std::FILE* errors) {
    HeldFile held;
    // Said once: a change that waits in silence would look hung.
    bool told = false;
    held.when_waiting([&told, errors] {
        if (!told) say(errors, kWaitingNotice);
        told = true;
    });
    ConfigFile file(ConfigFile::Mode::replace, held);
    if (read != nullptr) {
        file.expect_as_read(read->exists ? &read->status : nullptr);
        read->let_go();
    }
    if (std::optional<Failure> failure = file.open()) return failure;
    if (made.whole) {
        // A new file beside the old takes its bytes a piece at a time, so the run holds
        // no second copy of a long one.
        constexpr std::size_t kPiece = std::size_t{1} << 20;
        const std::string_view bytes = *made.whole;
        for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
            file.write_bytes(bytes.substr(at, kPiece));
            if (std::optional<Failure> failure = file.flush()) return failure;
        }
    } else {
        // The old bytes around the span go by the kernel, as cp copies a file.
        const std::string_view old = read->bytes();
        file.copy_from(read->fd(), 0, old.substr(0, made.begin));
        file.write_bytes(made.replacement);
        file.copy_from(read->fd(), static_cast<off_t>(made.end),
                       old.substr(made.end, made.old_end - made.end));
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
            file.read(kConfigFileName, errors);
            if (!can_be_changed(file, kConfigFileName, errors)) return 1;
        } else {
            // A new file is made of nothing of the old one: only whether there is one
            // matters, to what a refusal says.
            file.exists = sys::calls().stat(kConfigFileName, &file.status) == 0;
        }
        const std::variant<Made, Refused> made = apply_changes(file.bytes(), file.exists, list);
        if (const Refused* refused = std::get_if<Refused>(&made)) {
            say_refused(*refused, file, errors);
            return 1;
        }
        const Made& result = std::get<Made>(made);
        if (!list.new_file && file.exists && result.changes_nothing(file.bytes())) return 0;
        Replaced replaced = Replaced::nothing;
        const std::optional<Failure> failure =
            put_in_place(result, list.new_file ? nullptr : &file, replaced, errors);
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
    ReadFile backup;
    backup.read(kBackupFileName, errors);
    if (!backup.exists) {
        say(errors, change_refused("--restore", kNoBackupFile, false));
        return 1;
    }
    if (!can_be_changed(backup, kBackupFileName, errors)) return 1;
    backup.let_go();
    Replaced replaced = Replaced::nothing;
    Made made;
    made.whole = std::string(backup.bytes());
    if (const std::optional<Failure> failure = put_in_place(made, nullptr, replaced, errors)) {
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

bool read_to_print(std::string_view option, ReadFile& file, std::FILE* errors) {
    file.read(kConfigFileName, errors);
    if (!file.exists) {
        say(errors, std::string(option) + ": " + std::string(kNoConfigFile));
        return false;
    }
    const std::optional<std::string> why = unreadable(file, kConfigFileName);
    if (why) say(errors, *why);
    return !why;
}

}  // namespace

int list_configuration(std::FILE* out, std::FILE* errors) {
    ReadFile file;
    if (!read_to_print("--list", file, errors)) return 1;
    const std::string_view bytes = file.bytes();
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
    ReadFile file;
    if (!read_to_print("--get " + name, file, errors)) return 1;
    const std::string_view bytes = file.bytes();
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
