#include "least_bytes.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace bench {
namespace {

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max() / 4;

std::size_t utf8_length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

std::size_t digits(int n) {
    return std::to_string(n).size();
}

// ESC [ n final, n left out where it is 1.
std::size_t csi_n(int n) {
    return 3 + (n == 1 ? 0 : digits(n));
}

std::string colour_code(const ShownColour& c, bool foreground) {
    switch (c.kind) {
        case ShownColour::Kind::default_colour:
            return foreground ? "39" : "49";
        case ShownColour::Kind::indexed:
            if (c.index < 8) return std::to_string((foreground ? 30 : 40) + c.index);
            if (c.index < 16) return std::to_string((foreground ? 90 : 100) + c.index - 8);
            return (foreground ? "38;5;" : "48;5;") + std::to_string(c.index);
        case ShownColour::Kind::rgb:
            return (foreground ? "38;2;" : "48;2;") + std::to_string(c.rgb >> 16) + ";" +
                   std::to_string((c.rgb >> 8) & 0xFF) + ";" + std::to_string(c.rgb & 0xFF);
    }
    return {};
}

// ESC [ codes m: only what differs, or a reset and what is not the default, whichever
// is shorter; from colours not known, only the reset will do.
std::size_t colour_change(const std::optional<Pen>& from, const Pen& to) {
    const Pen standard;
    std::size_t reset = 3;
    std::size_t reset_codes = 0;
    if (to.foreground != standard.foreground)
        reset_codes += 1 + colour_code(to.foreground, true).size();
    if (to.background != standard.background)
        reset_codes += 1 + colour_code(to.background, false).size();
    if (to.blink) reset_codes += 2;
    if (reset_codes > 0) reset += 1 + reset_codes;
    if (!from) return reset;
    if (*from == to) return 0;
    std::size_t codes = 0;
    int count = 0;
    auto add = [&](std::size_t length) {
        codes += length;
        ++count;
    };
    if (from->foreground != to.foreground) add(colour_code(to.foreground, true).size());
    if (from->background != to.background) add(colour_code(to.background, false).size());
    if (from->blink != to.blink) add(to.blink ? 1 : 2);
    return std::min(reset, 3 + codes + static_cast<std::size_t>(count - 1));
}

struct Place {
    int row = 0;
    int column = 0;
    bool known = true;
};

std::size_t absolute_move(int row, int column) {
    if (row == 0 && column == 0) return 3;            // ESC [ H
    if (column == 0) return 3 + digits(row + 1);      // ESC [ r H
    return 4 + digits(row + 1) + digits(column + 1);  // ESC [ r ; c H
}

// Along a row: CR, forward, back (by CSI or by backspaces), or to the column.
std::size_t along_row(int from, int to) {
    if (from == to) return 0;
    std::size_t best = csi_n(to + 1);  // CHA
    if (to == 0) best = 1;
    best = std::min(best, 1 + csi_n(to));  // CR, then forward
    if (to > from) {
        best = std::min(best, csi_n(to - from));
    } else {
        best = std::min({best, csi_n(from - to), static_cast<std::size_t>(from - to)});
    }
    return best;
}

std::size_t move_cost(const Place& from, int row, int column) {
    if (!from.known) return absolute_move(row, column);
    if (from.row == row) return along_row(from.column, column);
    const int down = row - from.row;
    const int rows = std::abs(down);
    std::size_t best = absolute_move(row, column);
    // Up or down in the same column (CUU, CUD, or VPA to the row), then along it.
    const std::size_t vertical = std::min(csi_n(rows), csi_n(row + 1));
    best = std::min(best, vertical + along_row(from.column, column));
    // To the start of the row (CNL, CPL, or CR LF for each row down), then along it.
    std::size_t to_start = csi_n(rows);
    if (down > 0) to_start = std::min(to_start, static_cast<std::size_t>(2 * down));
    best = std::min(best, to_start + along_row(0, column));
    return best;
}

bool blank(const ShownCell& c) {
    return (c.chars[0] == 0 || c.chars[0] == ' ') && c.chars[1] == 0;
}

bool right_half(const ShownCell& c) {
    return c.chars[0] == kWideRightHalf;
}

bool looks_same(const ShownCell& a, const ShownCell& b) {
    if (right_half(a) || right_half(b)) return right_half(a) && right_half(b);
    if (blank(a) && blank(b)) return a.background == b.background;
    return a.chars == b.chars && a.width == b.width && a.pen() == b.pen();
}

std::size_t glyph_bytes(const ShownCell& c) {
    if (blank(c)) return 1;
    std::size_t n = 0;
    for (char32_t ch : c.chars) {
        if (ch == 0) break;
        n += utf8_length(ch);
    }
    return n;
}

struct Entry {
    std::optional<Pen> pen;
    std::size_t cost;
};

// The cheapest way through the cells in reading order. A node is a place p (row by row)
// with every changed cell before it written and the cursor on it, or, pending, on the
// last column of the row before it with the next glyph to wrap onto p.
class Search {
  public:
    // `final_pen`: the colours must be the terminal's defaults at the end.
    Search(const Shot& before, const Shot& after, bool final_pen)
        : after_(after), final_pen_wanted_(final_pen) {
        columns_ = after.columns;
        cells_ = after.columns * after.rows;
        cursor_ = after.cursor_row * columns_ + after.cursor_column;
        std::vector<bool> changed(static_cast<std::size_t>(cells_));
        for (int p = 0; p < cells_; ++p) {
            const auto k = static_cast<std::size_t>(p);
            changed[k] = !before.known || !looks_same(before.cells[k], after.cells[k]);
        }
        // A wide character is written whole, from its left half.
        for (int p = 1; p < cells_; ++p) {
            const auto k = static_cast<std::size_t>(p);
            if (!right_half(after.cells[k])) continue;
            if (changed[k]) changed[k - 1] = true;
            changed[k] = false;
        }
        next_change_.assign(static_cast<std::size_t>(cells_) + 1, cells_);
        for (int p = cells_ - 1; p >= 0; --p) {
            const auto k = static_cast<std::size_t>(p);
            next_change_[k] = changed[k] ? p : next_change_[k + 1];
            if (changed[k]) ++changed_cells_;
        }
    }

    int changed_cells() const { return changed_cells_; }

    // From the cursor at `start` in `pen`, with `spent` bytes already spent.
    std::size_t cheapest(const Place& start, const std::optional<Pen>& pen, std::size_t spent) {
        nodes_.assign(2 * (static_cast<std::size_t>(cells_) + 1), {});
        best_ = kNever;
        const int first = next_change_[0];
        if (first == cells_) {
            finish(start, pen, spent);
        } else {
            relax(first, false, pen, spent + move_cost(start, row(first), column(first)));
        }
        // From where the cursor is, writing what is there may take it on for less.
        const int at = start.row * columns_ + start.column;
        if (start.known && at <= std::min(first, cursor_)) relax(at, false, pen, spent);
        for (int p = 0; p <= cells_; ++p) {
            for (int pending = 0; pending < 2; ++pending) {
                std::vector<Entry>& entries = node(p, pending != 0);
                if (pending == 0) change_background(p, entries);
                // Read by index: expanding may add to later nodes only, never to this one.
                for (std::size_t k = 0; k < entries.size(); ++k)
                    expand(p, pending != 0, Entry(entries[k]));
            }
        }
        return best_;
    }

  private:
    int row(int p) const { return p / columns_; }
    int column(int p) const { return p % columns_; }
    const ShownCell& cell(int p) const { return after_.cells[static_cast<std::size_t>(p)]; }
    std::vector<Entry>& node(int p, bool pending) {
        return nodes_[2 * static_cast<std::size_t>(p) + (pending ? 1 : 0)];
    }

    Place place(int p, bool pending) const {
        if (pending) return {row(p) - 1, columns_ - 1, true};
        return {row(p), column(p), true};
    }

    void relax(int p, bool pending, const std::optional<Pen>& pen, std::size_t cost) {
        for (Entry& e : node(p, pending)) {
            if (e.pen == pen) {
                e.cost = std::min(e.cost, cost);
                return;
            }
        }
        node(p, pending).push_back({pen, cost});
    }

    void finish(const Place& at, const std::optional<Pen>& pen, std::size_t cost) {
        cost += move_cost(at, after_.cursor_row, after_.cursor_column);
        if (final_pen_wanted_) cost += colour_change(pen, Pen{});
        best_ = std::min(best_, cost);
    }

    // Moves on to the next changed cell from p, the cursor at `at`.
    void go_on(int p, const Place& at, const std::optional<Pen>& pen, std::size_t cost) {
        const int next = next_change_[static_cast<std::size_t>(p)];
        if (next == cells_) {
            finish(at, pen, cost);
        } else {
            relax(next, false, pen, cost + move_cost(at, row(next), column(next)));
        }
    }

    // At a changed cell the background may be set first, for an erase from there on.
    void change_background(int p, std::vector<Entry>& entries) {
        if (p == cells_ || next_change_[static_cast<std::size_t>(p)] != p) return;
        const std::size_t before = entries.size();
        for (std::size_t k = 0; k < before; ++k) {
            const Entry e = entries[k];
            Pen pen = e.pen.value_or(Pen{});
            pen.background = cell(p).background;
            relax(p, false, pen, e.cost + colour_change(e.pen, pen));
        }
    }

    bool erasable(int p, const std::optional<Pen>& pen) const {
        const ShownCell& c = cell(p);
        return !right_half(c) && blank(c) && c.background == pen->background;
    }

    void expand(int p, bool pending, const Entry& e) {
        const Place at = place(p, pending);
        if (next_change_[static_cast<std::size_t>(p)] == cells_) {
            finish(at, e.pen, e.cost);
            // Writing the unchanged cells up to the cursor may cost less than a move.
            if (p < cursor_ && !right_half(cell(p))) write(p, e);
            return;
        }
        if (p == cells_ || right_half(cell(p))) return;
        // Over unchanged cells to the next change.
        if (next_change_[static_cast<std::size_t>(p)] > p) go_on(p, at, e.pen, e.cost);
        write(p, e);
        if (pending || !e.pen) return;
        const int row_end = (row(p) + 1) * columns_;
        int run = p;
        int last_changed = -1;
        while (run < row_end && erasable(run, e.pen)) {
            if (next_change_[static_cast<std::size_t>(run)] == run) last_changed = run;
            ++run;
        }
        if (run == p) return;
        // Erasing the run of cells (ECH) leaves the cursor where it is.
        for (const int end : {run, last_changed + 1}) {
            if (end <= p) continue;
            go_on(end, at, e.pen, e.cost + csi_n(end - p));
        }
        // Erasing to the end of the row (EL).
        if (run == row_end) go_on(row_end, at, e.pen, e.cost + 3);
    }

    void write(int p, const Entry& e) {
        const ShownCell& c = cell(p);
        int width = 1;
        if (column(p) + 1 < columns_ && right_half(cell(p + 1))) width = 2;
        Pen pen = c.pen();
        if (blank(c)) {
            pen = e.pen.value_or(Pen{});
            pen.background = c.background;
        }
        const std::size_t cost = e.cost + glyph_bytes(c) + colour_change(e.pen, pen);
        const bool wraps = column(p) + width == columns_;
        relax(p + width, wraps, pen, cost);
    }

    const Shot& after_;
    bool final_pen_wanted_;
    int columns_ = 0;
    int cells_ = 0;
    int cursor_ = 0;  // where the cursor ends, in reading order
    int changed_cells_ = 0;
    std::vector<int> next_change_;
    std::vector<std::vector<Entry>> nodes_;
    std::size_t best_ = kNever;
};

}  // namespace

Shot Emulator::shot() const {
    Shot s;
    s.columns = screen_.columns();
    s.rows = screen_.rows();
    s.cells.reserve(static_cast<std::size_t>(s.columns * s.rows));
    for (int row = 0; row < s.rows; ++row) {
        for (int column = 0; column < s.columns; ++column)
            s.cells.push_back(screen_.cell(column, row));
    }
    s.cursor_row = screen_.cursor_row();
    s.cursor_column = screen_.cursor_column();
    s.pen = screen_.pen();
    return s;
}

Least least_bytes(const Shot& before, const Shot& after) {
    const Place start{before.cursor_row, before.cursor_column, before.known};
    const std::optional<Pen> pen = before.known ? std::optional<Pen>(before.pen) : std::nullopt;
    const bool final_pen = after.pen == Pen{} && (!before.known || before.pen != Pen{});
    Least least;
    least.bytes = kNever;
    if (before.known) {
        Search cell_by_cell(before, after, final_pen);
        least.bytes = cell_by_cell.cheapest(start, pen, 0);
        least.changed_cells = cell_by_cell.changed_cells();
    } else {
        least.changed_cells = after.columns * after.rows;
    }
    // Or one erase of the whole screen first, in the background of some blank cell.
    std::vector<ShownColour> backgrounds;
    for (const ShownCell& c : after.cells) {
        if (blank(c) &&
            std::find(backgrounds.begin(), backgrounds.end(), c.background) == backgrounds.end())
            backgrounds.push_back(c.background);
    }
    for (const ShownColour& background : backgrounds) {
        Shot erased = after;
        erased.known = true;
        for (ShownCell& c : erased.cells) {
            c = ShownCell{};
            c.background = background;
        }
        erased.pen = pen.value_or(Pen{});
        erased.pen.background = background;
        const std::size_t erase = colour_change(pen, erased.pen) + 4;  // ESC [ 2 J
        Search after_erase(erased, after, final_pen);
        least.bytes = std::min(least.bytes, after_erase.cheapest(start, erased.pen, erase));
    }
    return least;
}

std::size_t mode_bytes(std::string_view sent) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < sent.size(); ++at) {
        if (sent[at] == '\a') ++n;
        if (sent.compare(at, 3, "\x1b[?") != 0) continue;
        std::size_t end = at + 3;
        while (end < sent.size() &&
               (std::isdigit(static_cast<unsigned char>(sent[end])) || sent[end] == ';'))
            ++end;
        if (end < sent.size() && (sent[end] == 'h' || sent[end] == 'l')) n += end + 1 - at;
    }
    return n;
}

}  // namespace bench
