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
        : ByteSource(fetchPiece, this), text_(std::move(text)), piece_(piece) {}

    // Makes more input arrive after what is there.
    void add(std::string_view more) { text_ += more; }
    // True when every byte has been fetched and taken.
    [[nodiscard]] bool exhausted() const { return offset_ == text_.size() && buffered().empty(); }

  private:
    static std::size_t fetchPiece(void* context, char* into, std::size_t room) {
        auto& source = *static_cast<PieceSource*>(context);
        const std::size_t count =
            std::min({source.piece_, room, source.text_.size() - source.offset_});
        source.text_.copy(into, count, source.offset_);
        source.offset_ += count;
        return count;
    }

    std::string text_;
    std::size_t piece_;
    std::size_t offset_ = 0;
};

} // namespace testing_support
