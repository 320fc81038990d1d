// A real terminal emulator (libvterm) to feed the painter's bytes into, and read back
// what a terminal would show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

struct ShownColour {
    enum class Kind { default_colour, indexed, rgb } kind = Kind::default_colour;
    int index = 0;
    std::uint32_t rgb = 0;  // 0xRRGGBB
    bool operator==(const ShownColour&) const = default;
};

// What the emulator holds in the right half of a character two columns wide.
constexpr char32_t kWideRightHalf = 0xFFFFFFFF;

struct ShownCell {
    char32_t glyph = U' ';
    char32_t mark = 0;  // the first combining mark on the glyph
    int width = 1;
    ShownColour foreground;
    ShownColour background;
    bool blink = false;
};

class VtermScreen {
  public:
    VtermScreen(int columns, int rows);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    void resize(int columns, int rows);
    ShownCell cell(int column, int row) const;  // from 0
    int cursor_column() const;
    int cursor_row() const;
    std::string row_text(int row) const;  // UTF-8, trailing blanks dropped

  private:
    VTerm* vt_;
    VTermScreen* screen_;
};
