// SPDX-License-Identifier: MIT
#include "console/RunError.hpp"

namespace console {

namespace {

void appendHex(Report& out, std::uint16_t value) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    // Goes from the highest four bits down and keeps leading zeros: 0x2A becomes "002A".
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.append(digits[(value >> shift) & 0xFU]);
    }
}

} // namespace

std::uint16_t fileCode(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    std::uint32_t hash = 2166136261U;
    for (const char ch : path) {
        // The cast keeps bytes from 0x80 up from being sign-extended, which would make the code
        // depend on whether char is signed. The product wraps modulo 2^32.
        hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619U;
    }
    return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFU));
}

ErrorLocation errorLocation(const CheckSite& site) {
    // Keeps the low 16 bits of the line: 65537 becomes 1.
    return {fileCode(site.file), static_cast<std::uint16_t>(site.line)};
}

Report runtimeErrorReport(int number, ErrorLocation where) {
    Report out;
    out.append("Runtime error ");
    // Holds the number to three digits: a negative one shows as 000, and 1203 as 203.
    const int n = number < 0 ? 0 : number % 1000;
    out.append(static_cast<char>('0' + n / 100));
    out.append(static_cast<char>('0' + n / 10 % 10));
    out.append(static_cast<char>('0' + n % 10));
    out.append(" at ");
    appendHex(out, where.file);
    out.append(':');
    appendHex(out, where.line);
    out.append(".\r\n");
    return out;
}

} // namespace console
