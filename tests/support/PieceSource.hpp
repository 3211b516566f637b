// SPDX-License-Identifier: MIT
#pragma once

#include "console/NumberReader.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace testing_support {

// Input that arrives in pieces of a fixed size, as a pipe may deliver it.
class PieceSource final : public console::ByteSource {
  public:
    explicit PieceSource(std::string text, std::size_t piece = ByteSource::capacity)
        : text_(std::move(text)), piece_(piece) {}

    // Makes more input arrive after what is there.
    void add(std::string_view more) { text_ += more; }
    // True when every byte has been fetched and taken.
    [[nodiscard]] bool exhausted() const { return offset_ == text_.size() && buffered().empty(); }

  protected:
    std::size_t fetch(char* into, std::size_t room) override {
        const std::size_t count = std::min({piece_, room, text_.size() - offset_});
        text_.copy(into, count, offset_);
        offset_ += count;
        return count;
    }

  private:
    std::string text_;
    std::size_t piece_;
    std::size_t offset_ = 0;
};

} // namespace testing_support
