// Standard output kept until a block of it is full or the program waits for input, as
// stdio would keep it: a batch writes the menu's prompt for every dialogue, a plain copy
// into a buffer made once.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace console {

class OutputBlock {
  public:
    static constexpr std::size_t kSize = 4096;

    bool takes(std::string_view text) const { return text.size() <= kSize - size_; }
    // Only what takes() said fits.
    void append(std::string_view text) {
        std::memcpy(bytes_.data() + size_, text.data(), text.size());
        size_ += text.size();
    }
    std::string_view bytes() const { return {bytes_.data(), size_}; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }

  private:
    std::array<char, kSize> bytes_;
    std::size_t size_ = 0;
};

}  // namespace console
