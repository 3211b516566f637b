// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace console {

// A byte buffer of fixed capacity that never allocates. Appends beyond the
// capacity are cut off; callers size it for the longest text they build.
template <std::size_t Capacity> class FixedBuffer {
  public:
    // Appends as much of `text` as still fits.
    void append(std::string_view text) {
        const std::size_t count = text.size() < room() ? text.size() : room();
        if (count > 0) { // an empty view may hold no address at all
            std::memcpy(bytes_.data() + size_, text.data(), count);
            size_ += count;
        }
    }
    void append(char ch) { append(std::string_view(&ch, 1)); }
    void clear() { size_ = 0; }
    // Drops the first `count` bytes, where there are as many.
    void dropFront(std::size_t count) {
        count = count < size_ ? count : size_;
        std::memmove(bytes_.data(), bytes_.data() + count, size_ - count);
        size_ -= count;
    }
    // Keeps the first `size` bytes, where there are as many.
    void truncate(std::size_t size) { size_ = size < size_ ? size : size_; }

    [[nodiscard]] std::string_view view() const { return {bytes_.data(), size_}; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t room() const { return Capacity - size_; }

  private:
    std::array<char, Capacity> bytes_{};
    std::size_t size_ = 0;
};

} // namespace console
