// SPDX-License-Identifier: MIT
#include "support/Dialogue.hpp"

#include <algorithm>

namespace testing_support {

// Parses a game's output back into lines and numbers, and works out which verdict a ticket calls
// for. expectedVerdict counts the hits and takes its text from verdictFor; hasVerdict searches for
// those same texts, so a change of wording in that one table reaches both. Nothing is carried over
// from call to call.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find("\r\n");
        lines.emplace_back(text.substr(0, end));
        // Without the npos case, end + 2 would wrap round to 1 and the last line would come off a
        // byte at a time.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    return lines;
}

std::optional<std::array<int, 6>> numberLine(std::string_view line) {
    std::array<int, 6> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto end = std::min(line.find(' '), line.size());
        const std::string_view digits = line.substr(0, end);
        // At most two digits, so stoi cannot overflow: 1 to 99 pass, while 0, 07 and 100 do not.
        if (digits.empty() || digits.size() > 2 || digits.front() == '0' ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        numbers[i] = std::stoi(std::string(digits));
        line.remove_prefix(end);
        if (i + 1 < numbers.size()) {
            if (line.empty()) {
                return std::nullopt;
            }
            line.remove_prefix(1);
        }
    }
    if (!line.empty()) {
        return std::nullopt;
    }
    return numbers;
}

std::string verdictFor(int hits) {
    static const std::array<std::string, 7> verdicts = {
        "Too bad! You got nothing this time!",
        "Wow! You got a whole 1 out of 6!!!",
        "I`m sorry... 2 ot 6. Forget it.",
        "Bravo! - 3 ot 6 ! You lose anything but time.",
        "Bravo!! - 4 ot 6 !! Ain`t bad but try again.",
        "Bravo!!! - 5 ot 6 !!! You should try your luck in reallity.",
        "Congratulations!!! - 6 out of 6 !!! You Won!!! It really is your lucky day!",
    };
    // at() throws for a count outside 0 to 6; a negative one becomes a huge index and throws too.
    return verdicts.at(static_cast<std::size_t>(hits));
}

std::string expectedVerdict(const std::array<int, 6>& ticket, const std::array<int, 6>& draw) {
    // Repeated ticket entries each count: 7 7 1 2 3 4 against a draw whose only match is 7 gives 2
    // hits.
    const auto hits = std::count_if(ticket.begin(), ticket.end(), [&](int entry) {
        return std::find(draw.begin(), draw.end(), entry) != draw.end();
    });
    return verdictFor(static_cast<int>(hits));
}

bool isErrorReport(std::string_view text, int number) {
    const std::string head = "Runtime error " + std::to_string(number) + " at ";
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    // The 12 is nine characters of location plus the full stop, CR and LF. The size is compared
    // first, which keeps the later substr and index calls within the text.
    if (text.size() != head.size() + 12 || text.substr(0, head.size()) != head ||
        text.substr(text.size() - 3) != ".\r\n" || text[head.size() + 4] != ':') {
        return false;
    }
    const std::string_view location = text.substr(head.size(), 9);
    return std::all_of(location.begin(), location.begin() + 4, isHex) &&
           std::all_of(location.begin() + 5, location.end(), isHex);
}

bool hasVerdict(std::string_view output) {
    for (int hits = 0; hits <= 6; ++hits) {
        const std::string line = "\r\n" + verdictFor(hits) + "\r\n";
        if (output.find(line) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace testing_support
