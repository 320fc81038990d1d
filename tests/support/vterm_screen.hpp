// A real terminal emulator (libvterm) to feed a program's bytes into, and read back what
// a terminal would show: for the tests, which check the painter's bytes, and for the
// benchmarks, which work out the least bytes a step could take. It reads the emulator
// alone and links nothing of the program, so it cannot agree with the program by sharing
// its faults.
#pragma once

#include <array>
#include <cstddef>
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

struct ShownPen {
    ShownColour foreground;
    ShownColour background;
    bool blink = false;
    bool operator==(const ShownPen&) const = default;
};

// What the emulator holds in the right half of a character two columns wide.
constexpr char32_t kWideRightHalf = 0xFFFFFFFF;

// A glyph and its combining marks, as many as libvterm keeps in a cell.
constexpr std::size_t kCharsPerCell = 6;

struct ShownCell {
    char32_t glyph = U' ';
    int width = 1;
    ShownColour foreground;
    ShownColour background;
    bool blink = false;
    // Every character the cell holds, 0 after the last: chars[0] is 0 in a cell never
    // written, and the right half of a wide character holds kWideRightHalf alone.
    std::array<char32_t, kCharsPerCell> chars{};

    ShownPen pen() const { return {foreground, background, blink}; }
};

class VtermScreen {
  public:
    VtermScreen(int columns, int rows);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    void resize(int columns, int rows);
    int columns() const;
    int rows() const;
    ShownCell cell(int column, int row) const;  // from 0
    int cursor_column() const;
    int cursor_row() const;
    // What the next glyph would be drawn in.
    ShownPen pen() const;
    std::string row_text(int row) const;  // UTF-8, trailing blanks dropped
    // As the emulator was last told (DECSCUSR): "blinking block" after a reset, or
    // "steady underline", "blinking bar" and the like.
    std::string cursor_shape() const;

  private:
    static int on_terminal_property(int property, void* value, void* self);

    VTerm* vt_;
    VTermScreen* screen_;
    int cursor_shape_ = 0;
    bool cursor_blinks_ = false;
};
