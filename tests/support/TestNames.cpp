// SPDX-License-Identifier: MIT
#include "support/TestNames.hpp"

namespace testing_support {

namespace {

// Turns byte strings into text for test names and printed parameters, working through the input
// one byte at a time with no state kept between calls. Two functions build names from ASCII
// letters, digits and underscores, and hold back or take off separators so that no name ends in
// one. The third keeps printable text and escapes the rest.
constexpr std::string_view hexDigits = "0123456789abcdef";

// Compares ASCII ranges directly, so the locale has no say and bytes from 0x80 up give false.
bool isAlphanumeric(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

void appendHex(std::string& out, unsigned char byte) {
    out += hexDigits[byte >> 4U];
    out += hexDigits[byte & 0xFU];
}

} // namespace

std::string nameOf(std::string_view description) {
    std::string name;
    bool gap = false;
    for (const char ch : description) {
        if (!isAlphanumeric(ch)) {
            gap = true;
            continue;
        }
        // The separator waits for the next kept character, so "--a b!" gives "a_b" with nothing at
        // either end.
        if (gap && !name.empty()) {
            name += '_';
        }
        gap = false;
        name += ch;
    }
    return name;
}

std::string spelledOut(std::string_view bytes) {
    if (bytes.empty()) {
        return "empty";
    }
    std::string name;
    bool afterWord = false;
    for (const char ch : bytes) {
        if (isAlphanumeric(ch)) {
            name += ch;
            afterWord = false;
            continue;
        }
        // After a spelled-out byte the underscore is already there: "a+-b" gives "a_plus_minus_b",
        // not doubled underscores.
        if (!name.empty() && !afterWord) {
            name += '_';
        }
        switch (ch) {
        case '+':
            name += "plus";
            break;
        case '-':
            name += "minus";
            break;
        case '$':
            name += "dollar";
            break;
        default:
            name += 'x';
            appendHex(name, static_cast<unsigned char>(ch));
        }
        name += '_';
        afterWord = true;
    }
    // Takes off the separator that the last spelled-out byte left: "a+" ends as "a_plus".
    if (afterWord) {
        name.pop_back();
    }
    return name;
}

std::string escaped(std::string_view bytes) {
    std::string out = "\"";
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += ch;
            break;
        default:
            if (byte < 0x20 || byte >= 0x7F) {
                out += "\\x";
                appendHex(out, byte);
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

} // namespace testing_support
