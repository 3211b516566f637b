// SPDX-License-Identifier: MIT
#pragma once

#include "console/FixedBuffer.hpp"
#include "console/Key.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace console {

// The keyboard line editor. The buffer keeps the text of the previous line
// and of characters just removed, so that Ctrl-D and Ctrl-F can bring it back.
class LineEditor {
  public:
    static constexpr std::size_t maxChars = 126;
    // Room for the finished line: every character at four bytes, then CR LF.
    static constexpr std::size_t maxLineBytes = maxChars * 4 + 2;
    // Room for the echo of one key: Ctrl-A or Ctrl-F over a full line.
    using Echo = FixedBuffer<maxChars * 4>;

    // Begins a new line at position 0; the text of the one before stays
    // in the buffer for recall, up to where that line ended.
    void startLine();
    // Applies one key to the line and appends to `echo` what shows the edit
    // on screen. Gives true when the key was Enter and so ended the line. A
    // break is the caller's; it leaves the line alone.
    bool apply(const Key& key, Echo& echo);
    // The finished line followed by CR LF, once apply() gave true.
    [[nodiscard]] std::string_view line() const { return line_.view(); }
    // Characters on the line now.
    [[nodiscard]] std::size_t length() const { return length_; }

  private:
    void put(const Key& key, Echo& echo);
    void recall(std::size_t count, Echo& echo);
    void remove(std::size_t count, Echo& echo);

    std::array<Key, maxChars> chars_{};
    std::size_t length_ = 0;
    std::size_t recallEnd_ = 0;
    FixedBuffer<maxLineBytes> line_;
};

} // namespace console
