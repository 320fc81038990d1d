/*
 * Spells planned steps as terminal bytes. append visits the step's variant and adds its sequence
 * to the caller's string; emit joins a whole plan, and sent_size measures a step by spelling it
 * into a scratch string. Nothing here tracks the cursor or the colours in force: a move or colour
 * change carries its own starting point, so steps must be sent in the order they were planned.
 */
#include "escape_emitter.hpp"

#include <algorithm>
#include <array>

#include "cell_bytes.hpp"
#include "console/screen/colours.hpp"
#include "escapes.hpp"

namespace console {
namespace {

using escape::csi;

// The VGA text palette, so 24-bit terminals show the PC colours whatever their theme.
constexpr std::array<std::array<int, 3>, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// Indexes the palette unchecked, so pc_colour must be 0 to 15: rgb(38, 6) gives "38;2;170;85;0".
std::string rgb(int selector, int pc_colour) {
    const auto& c = kVgaPalette[static_cast<std::size_t>(pc_colour)];
    return std::to_string(selector) + ";2;" + std::to_string(c[0]) + ";" + std::to_string(c[1]) +
           ";" + std::to_string(c[2]);
}

std::string foreground_code(Colours colours, int pc) {
    if (colours == Colours::truecolor) return rgb(38, pc);
    // Bit 8 selects the bright range and the low three bits index the table, so 12 is 90 plus
    // entry 4.
    return std::to_string((pc & 8 ? 90 : 30) + colour::kAnsiOfPc[static_cast<std::size_t>(pc & 7)]);
}

// Takes places counted from 0 and must match absolute_move_size byte for byte, or plans are
// mispriced. Row 4, column 0 gives CSI 5 H; row 0, column 9 gives CSI 1;10 H.
void append_absolute_move(std::string& out, int row, int column) {
    out += escape::kCsi;
    if (row != 0 || column != 0) out += std::to_string(row + 1);
    if (column != 0) {
        out += ';';
        out += std::to_string(column + 1);
    }
    out += 'H';
}

void append_row_way(std::string& out, const CursorMove& move) {
    switch (move.by_row) {
        case RowWay::none:
        // append_move has already dealt with absolute moves.
        case RowWay::absolute:
            break;
        case RowWay::up:
            out += csi(move.rows, 'A');
            break;
        case RowWay::down:
            out += csi(move.rows, 'B');
            break;
        case RowWay::to_row:
            out += csi(move.to.row + 1, 'd');
            break;
        case RowWay::starts_down:
            out += csi(move.rows, 'E');
            break;
        case RowWay::starts_up:
            out += csi(move.rows, 'F');
            break;
        case RowWay::return_feeds:
            out += '\r';
            [[fallthrough]];
        case RowWay::feeds:
            out.append(static_cast<std::size_t>(move.rows), '\n');
            break;
    }
}

// along_from is the column the row part leaves the cursor in, which is 0 after a carriage return
// or a row-start move, not where the whole move began.
void append_column_way(std::string& out, const CursorMove& move) {
    const int from = move.along_from;
    const int to = move.to.column;
    switch (move.along) {
        case ColumnWay::stay:
            break;
        case ColumnWay::ret:
            out += '\r';
            break;
        case ColumnWay::forward:
            out += csi(to - from, 'C');
            break;
        case ColumnWay::back:
            out += csi(from - to, 'D');
            break;
        case ColumnWay::backspaces:
            out.append(static_cast<std::size_t>(from - to), '\b');
            break;
        case ColumnWay::to_column:
            out += csi(to + 1, 'G');
            break;
        case ColumnWay::ret_forward:
            out += '\r';
            // After the CR the distance is the target column itself; the planner picks this way
            // only when that is not 0, since terminals take a count of 0 as 1.
            out += csi(to, 'C');
            break;
    }
}

void append_move(std::string& out, const CursorMove& move) {
    if (move.by_row == RowWay::absolute) {
        append_absolute_move(out, move.to.row, move.to.column);
        return;
    }
    // The row part goes first because the column part is worked out from where it ends.
    append_row_way(out, move);
    append_column_way(out, move);
}

}  // namespace

EscapeEmitter::EscapeEmitter(const Viewport& view)
    : profile_(view.profile),
      newline_returns_(view.newline_returns),
      black_is_terminal_background_(view.black_is_terminal_background) {}

std::string EscapeEmitter::background_code(int pc) const {
    // Tested before the colour depth, so black is left to the terminal in 24-bit colour too.
    if (pc == 0 && black_is_terminal_background_) return "49";
    if (profile_.colours == Colours::truecolor) return rgb(48, pc);
    return std::to_string(40 + colour::kAnsiOfPc[static_cast<std::size_t>(pc)]);
}

// Sends only what differs from change.from. In 24-bit colour, 0x07 to 0x1E with the background
// flagged gives 38;2;255;255;85;48;2;0;0;170.
void EscapeEmitter::append_colours(std::string& out, const SetColours& change) const {
    const std::uint8_t to = change.to;
    std::string codes;
    auto add = [&codes](const std::string& code) {
        if (!codes.empty()) codes += ';';
        codes += code;
    };
    // With the old colours unknown, the reset must lead: placed later it would undo the codes
    // before it.
    if (!change.from) add("0");
    if (!change.from || change.from_default_foreground ||
        foreground_of(*change.from) != foreground_of(to))
        add(foreground_code(profile_.colours, foreground_of(to)));
    // The planner decides this, since equal attributes can still need a new background when black
    // changes between 40 and 49.
    if (change.background) add(background_code(background_of(to)));
    // After a reset blinking is already off, so only turning it on needs a code.
    if (change.from ? blinks(*change.from) != blinks(to) : blinks(to)) add(blinks(to) ? "5" : "25");
    out += escape::kCsi;
    // The step must change something: with no codes this would be CSI m, a full reset.
    out += codes;
    out += 'm';
}

void EscapeEmitter::append(std::string& out, const Step& step) const {
    struct Spell {
        const EscapeEmitter& emitter;
        std::string& out;
        void operator()(const CursorMove& move) const { append_move(out, move); }
        void operator()(const SetColours& change) const { emitter.append_colours(out, change); }
        void operator()(const WriteCell& write) const {
            append_cell(out, write.cell, emitter.profile_.charset);
        }
        void operator()(EraseToLineEnd) const { out += escape::kEraseToLineEnd; }
        void operator()(EraseCells erase) const { out += csi(erase.count, 'X'); }
        void operator()(EraseDisplay) const { out += escape::kEraseDisplay; }
        void operator()(ResetColours) const { out += escape::kResetColours; }
        void operator()(NewLine) const { out += emitter.newline_returns_ ? "\n" : "\r\n"; }
    };
    // Each kind of step needs an overload in Spell, or this does not compile.
    std::visit(Spell{*this, out}, step);
}

std::size_t EscapeEmitter::sent_size(const Step& step) const {
    // The planner has already priced moves, line feeds included.
    if (const auto* move = std::get_if<CursorMove>(&step)) return move->size;
    std::string bytes;
    append(bytes, step);
    if (!newline_returns_) return bytes.size();
    // Counts each LF twice, so a NewLine costs 2 whether sent as LF or CR LF.
    return bytes.size() + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

std::string EscapeEmitter::emit(const std::vector<Step>& steps, std::size_t size) const {
    std::string out;
    out.reserve(size);
    for (const Step& step : steps) {
        // Cells skip the visit for the inline path, which yields the same bytes.
        if (const auto* write = std::get_if<WriteCell>(&step)) {
            append_cell_quickly(out, write->cell, profile_.charset);
        } else {
            append(out, step);
        }
    }
    return out;
}

}  // namespace console
