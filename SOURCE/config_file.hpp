// KOVA.CFG on disk: opened anew or for appending, written as a text stream with CR LF
// line ends, and brought to disk.
#pragma once

#include <string>
#include <string_view>

namespace zuzidez {

inline constexpr const char* kConfigFileName = "KOVA.CFG";

class ConfigFile {
  public:
    enum class Mode {
        replace,  // created, or cut to nothing at once
        append,   // every write goes to the file's end; what is there stays untouched
    };

    explicit ConfigFile(Mode mode);
    ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // The system's reason for the first failure, as errno gives it.
    int error() const { return error_; }

    // Takes text as a text stream does, each LF becoming CR LF, and holds it until flush.
    void write(std::string_view text);
    // Sends all that is held in one write; false if the file did not take all of it.
    bool flush();
    // Flushes, then brings the file and its directory entry to disk.
    bool sync();
    bool close();

  private:
    bool fail();

    int fd_ = -1;
    int error_ = 0;
    std::string held_;
};

// Brings KOVA.CFG, as it is now, to disk: for a run that deferred the syncs of its
// dialogues to its end. An absent file has nothing to sync.
bool sync_config_file(int& error);

}  // namespace zuzidez
