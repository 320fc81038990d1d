// --check's judgement of KOVA.CFG's lines, one after another as they are read, against
// the file the dialogues write (config_layout.hpp): the header, each entry's key, its
// place and its answer, the answers no two conference blocks may share, the entries
// missing. What departs from it is worded as findings, "NAME:LINE: message", and counted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "config_lines.hpp"

namespace zuzidez {

// Whether the line is a CONF entry, which opens a conference block: its key name in any
// case and spacing, followed by "=", as --check reads it.
bool opens_conference_block(const Line& line);

class ConfigJudge final : public LineSink {
  public:
    // The findings call the file `name` and go to `out`.
    ConfigJudge(std::string_view name, std::FILE* out);
    ~ConfigJudge();

    void take(const Line& line) override;
    void take_marks(const Line& line) override;
    void finish(std::uint64_t last_line) override;

    // Hands the findings gathered so far to the output stream.
    void print();
    // Once the file is judged: the line that sums it up, after the findings.
    void print_summary();
    std::uint64_t problems() const;

  private:
    class Judgement;
    std::unique_ptr<Judgement> judgement_;
};

}  // namespace zuzidez
