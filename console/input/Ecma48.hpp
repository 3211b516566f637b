// SPDX-License-Identifier: MIT
#pragma once

// The classes of bytes that ECMA-48 (ISO 6429) builds control functions
// from, and the controls that a terminal's keys are sent with.

namespace console::ecma48 {

inline constexpr unsigned char bel = 0x07;
inline constexpr unsigned char esc = 0x1B;
inline constexpr unsigned char del = 0x7F;
// The C1 controls that a key may begin with.
inline constexpr unsigned char dcs = 0x90; // device control string
inline constexpr unsigned char ss3 = 0x8F; // single shift three
inline constexpr unsigned char sos = 0x98; // start of string
inline constexpr unsigned char csi = 0x9B; // control sequence introducer
inline constexpr unsigned char st = 0x9C;  // string terminator
inline constexpr unsigned char osc = 0x9D; // operating system command
inline constexpr unsigned char pm = 0x9E;  // privacy message
inline constexpr unsigned char apc = 0x9F; // application program command

constexpr bool isC0(unsigned char byte) {
    return byte < 0x20;
}

constexpr bool isC1(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F;
}

// A control of either set, or DEL.
constexpr bool isControl(unsigned char byte) {
    return isC0(byte) || byte == del || isC1(byte);
}

// A graphic character of ASCII, or the blank.
constexpr bool isPrintable(unsigned char byte) {
    return byte >= 0x20 && byte < del;
}

// The bytes of a control sequence: parameters, then intermediates, then
// the final byte.
constexpr bool isParameter(unsigned char byte) {
    return byte >= 0x30 && byte <= 0x3F;
}

constexpr bool isIntermediate(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x2F;
}

constexpr bool isFinal(unsigned char byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// The C1 control that ESC and `byte` stand for in seven bits (ESC [ for
// CSI), or 0 where `byte` is none of 0x40 to 0x5F.
constexpr unsigned char c1Of(unsigned char byte) {
    return byte >= 0x40 && byte <= 0x5F ? static_cast<unsigned char>(byte + 0x40) : 0;
}

// A C1 control that opens a control string, which runs up to ST.
constexpr bool opensControlString(unsigned char c1) {
    return c1 == dcs || c1 == sos || c1 == osc || c1 == pm || c1 == apc;
}

// A C1 control that a longer key goes on from: CSI, SS3, or a control
// string's opener.
constexpr bool introducesSequence(unsigned char c1) {
    return c1 == csi || c1 == ss3 || opensControlString(c1);
}

} // namespace console::ecma48
