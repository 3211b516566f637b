// SPDX-License-Identifier: MIT
#include "console/input/KeyDecoder.hpp"

#include "console/input/Ecma48.hpp"

#include <algorithm>
#include <cstring>

namespace console {

namespace {

using namespace ecma48;

// What the generic grammar makes of bytes that begin with a lead byte.
struct GrammarKey {
    enum Status { incomplete, complete, broken };
    Status status;
    // complete: the length of the key; broken: the bytes before the one that
    // breaks the sequence, dropped as one ignored key; incomplete: the length
    // of the ignored key that a pause leaves of them, or 0 where it drops them
    // all.
    std::size_t length;
    Key key;
};

constexpr GrammarKey incomplete(std::size_t lengthAfterPause = 0) {
    return {GrammarKey::incomplete, lengthAfterPause, {}};
}
constexpr GrammarKey complete(std::size_t length, Key key = keyOf(KeyKind::ignored)) {
    return {GrammarKey::complete, length, key};
}
constexpr GrammarKey broken(std::size_t length) {
    return {GrammarKey::broken, length, keyOf(KeyKind::ignored)};
}

unsigned char at(std::string_view bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}

// A mouse report after its prefix, which ends at `from`: button, column and
// row, each 32 and more, none DEL. Bytes that can be none of them make the
// prefix a key of its own, as a pause before all three does; the bytes after
// it are keys anew.
GrammarKey mouseReport(std::string_view bytes, std::size_t from) {
    for (std::size_t i = from; i < from + 3; ++i) {
        if (i == bytes.size()) {
            return incomplete(from);
        }
        if (isC0(at(bytes, i)) || at(bytes, i) == del) {
            return complete(from);
        }
    }
    return complete(from + 3);
}

// ECMA-48 control sequence after its introducer, which ends at `from`.
GrammarKey controlSequence(std::string_view bytes, std::size_t from, bool mouse) {
    if (bytes.size() == from) {
        return incomplete();
    }
    if (at(bytes, from) == '[') { // the Linux console's function keys: ESC [ [ x
        if (bytes.size() == from + 1) {
            return incomplete();
        }
        return isPrintable(at(bytes, from + 1)) ? complete(from + 2) : broken(from + 1);
    }
    if (mouse && at(bytes, from) == 'M') {
        return mouseReport(bytes, from + 1);
    }
    bool intermediate = false;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        const unsigned char byte = at(bytes, i);
        if (byte == '$') { // rxvt's shifted keys end in $
            return complete(i + 1);
        }
        if (isParameter(byte) && !intermediate) {
            continue;
        }
        if (isIntermediate(byte)) {
            intermediate = true;
            continue;
        }
        return isFinal(byte) ? complete(i + 1) : broken(i);
    }
    return incomplete();
}

// SS3 and its optional parameters, after the introducer that ends at `from`.
GrammarKey singleShift(std::string_view bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i) {
        const unsigned char byte = at(bytes, i);
        if (isParameter(byte)) {
            continue;
        }
        if (!isFinal(byte)) {
            return broken(i);
        }
        const Key* keypad = i == from ? keypadKey(static_cast<char>(byte)) : nullptr;
        return complete(i + 1, keypad != nullptr ? *keypad : keyOf(KeyKind::ignored));
    }
    return incomplete();
}

// A control string up to its terminator: BEL, ST or ESC backslash. A terminal
// sends one only as the reply to a query, of graphic characters: a byte that
// cannot be inside one, or a pause, shows that the introducer was a stray
// byte, which is then an ignored key alone, and the bytes after it are keys.
GrammarKey controlString(std::string_view bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i) {
        const unsigned char byte = at(bytes, i);
        if (byte == bel || byte == st) {
            return complete(i + 1);
        }
        if (byte == esc && i + 1 == bytes.size()) {
            return incomplete(from);
        }
        if (byte == esc && at(bytes, i + 1) == '\\') {
            return complete(i + 2);
        }
        if (!isPrintable(byte)) {
            return complete(from);
        }
    }
    return incomplete(from);
}

// What follows an 8-bit CSI, raw or as UTF-8, whose lead ends at `from`: a
// keyboard that sends one is rare, a stray byte of another encoding is not.
// Bytes that make no sequence leave the CSI an ignored key alone, and are
// keys of their own.
GrammarKey eightBitSequence(std::string_view bytes, std::size_t from, bool mouse) {
    const GrammarKey key = controlSequence(bytes, from, mouse);
    if (key.status == GrammarKey::broken) {
        return complete(from);
    }
    return key.status == GrammarKey::incomplete && key.length == 0 ? incomplete(from) : key;
}

// A sequence led by a C1 control, raw, as UTF-8 (`eightBit`) or as ESC and
// its seven-bit form, whose lead ends at `from`. Any other C1 control is a
// key of its own.
GrammarKey afterC1(std::string_view bytes, unsigned char c1, std::size_t from, bool mouse,
                   bool eightBit) {
    if (c1 == csi) {
        return eightBit ? eightBitSequence(bytes, from, mouse)
                        : controlSequence(bytes, from, mouse);
    }
    if (c1 == ss3) {
        return singleShift(bytes, from);
    }
    return opensControlString(c1) ? controlString(bytes, from) : complete(from);
}

// Bytes that follow a lead byte of UTF-8, or -1 where it is no lead byte. C0,
// C1 and F5 to F7 lead only forms that are no valid UTF-8; their bytes are
// still taken together, as one key.
int continuationCount(unsigned char byte) {
    if (byte >= 0xC0 && byte <= 0xDF) {
        return 1;
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return 2;
    }
    if (byte >= 0xF0 && byte <= 0xF7) {
        return 3;
    }
    return -1;
}

// True when the byte after `lead` begins a valid character: no overlong form,
// no UTF-16 surrogate (U+D800 to U+DFFF), nothing above U+10FFFF.
bool validAfter(unsigned char lead, unsigned char second) {
    switch (lead) {
    case 0xC0:
    case 0xC1:
        return false;
    case 0xE0:
        return second >= 0xA0;
    case 0xED:
        return second < 0xA0;
    case 0xF0:
        return second >= 0x90;
    case 0xF4:
        return second < 0x90;
    default:
        return lead < 0xF5;
    }
}

// A character of UTF-8; a form that is none is ignored whole.
GrammarKey utf8Character(std::string_view bytes, bool mouse) {
    const unsigned char lead = at(bytes, 0);
    const int more = continuationCount(lead);
    if (more < 0) {
        return complete(1);
    }
    const auto length = static_cast<std::size_t>(more) + 1;
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) {
            return incomplete();
        }
        if ((at(bytes, i) & 0xC0U) != 0x80) {
            return broken(i);
        }
    }
    if (!validAfter(lead, at(bytes, 1))) {
        return complete(length);
    }
    if (lead == 0xC2 && isC1(at(bytes, 1))) { // U+0080 to U+009F
        return afterC1(bytes, at(bytes, 1), 2, mouse, true);
    }
    Key key{KeyKind::character, {}, static_cast<std::uint8_t>(length)};
    std::memcpy(key.bytes.data(), bytes.data(), length);
    return complete(length, key);
}

// The key that `bytes` begin with, under the generic grammar, Alt aside.
GrammarKey grammarKeyWithoutAlt(std::string_view bytes, bool mouse) {
    const unsigned char lead = at(bytes, 0);
    if (isC1(lead)) {
        return afterC1(bytes, lead, 1, mouse, true);
    }
    if (lead >= 0x80) {
        return utf8Character(bytes, mouse);
    }
    if (lead != esc) {
        return complete(1, isControl(lead) ? keyOfControlByte(static_cast<char>(lead))
                                           : characterKey(static_cast<char>(lead)));
    }
    return bytes.size() == 1 ? incomplete() : afterC1(bytes, c1Of(at(bytes, 1)), 2, mouse, false);
}

// The key that `bytes` begin with, under the generic grammar. ESC before any
// key but an introducer is that key with Alt, ignored whole.
GrammarKey grammarKey(std::string_view bytes, bool mouse) {
    std::size_t alt = 0;
    while (alt + 1 < bytes.size() && at(bytes, alt) == esc &&
           !introducesSequence(c1Of(at(bytes, alt + 1)))) {
        ++alt;
    }
    const GrammarKey key = grammarKeyWithoutAlt({bytes.data() + alt, bytes.size() - alt}, mouse);
    if (alt == 0 || (key.status == GrammarKey::incomplete && key.length == 0)) {
        return key;
    }
    return {key.status, key.length + alt, keyOf(KeyKind::ignored)};
}

// What `bytes` that wait for more make once a pause or the length held whole
// ends them: an ESC alone, or before another ESC, is a lone Esc after a
// pause; a mouse prefix, the first `lengthAfterPause` bytes, is a key of its
// own; anything else unfinished is dropped, as is a key too long to hold,
// and the start of a key string of the table's whole (`tableDepth` bytes).
GrammarKey settled(std::string_view bytes, bool paused, std::size_t lengthAfterPause,
                   std::size_t tableDepth) {
    const bool loneEsc = at(bytes, 0) == esc && (bytes.size() == 1 || at(bytes, 1) == esc);
    if (paused && loneEsc) {
        return complete(1, keyOf(KeyKind::escape));
    }
    return lengthAfterPause > 0 ? complete(lengthAfterPause)
                                : broken(std::max(bytes.size(), tableDepth));
}

bool startsControlString(std::string_view bytes) {
    const unsigned char lead = at(bytes, 0);
    return opensControlString(lead == esc && bytes.size() > 1 ? c1Of(at(bytes, 1)) : lead);
}

} // namespace

Decision decide(std::string_view bytes, bool paused, const KeyTable* table) {
    const KeyTable::Match tableMatch = table != nullptr ? table->match(bytes) : KeyTable::Match{};
    if (tableMatch.depth > 0 && !tableMatch.longer) {
        // A key string that no longer one begins with is that key: the
        // terminal sends nothing more with it, whatever the grammar waits for.
        return {Decision::Kind::key, tableMatch.key, tableMatch.keyLength};
    }
    // All the bytes begin a longer key string of the table's, which may
    // still come however long it is; the grammar reads no further than
    // grammarHold bytes.
    const bool tableWaits = tableMatch.depth == bytes.size();
    if (tableWaits && !paused && bytes.size() >= grammarHold) {
        return {};
    }
    bytes = bytes.substr(0, grammarHold);
    const bool mouse = table != nullptr && table->mouseReports();
    GrammarKey grammar = grammarKey(bytes, mouse);
    if (grammar.status == GrammarKey::incomplete || tableMatch.depth >= bytes.size()) {
        // No key string is as long: the table waits for no more.
        if (bytes.size() == grammarHold && startsControlString(bytes)) {
            return {Decision::Kind::openString, keyOf(KeyKind::ignored), grammarHold};
        }
        if (!paused && bytes.size() < grammarHold) {
            return {};
        }
        if (grammar.status == GrammarKey::incomplete) {
            grammar = settled(bytes, paused, grammar.length, tableMatch.depth);
        }
    }
    if (tableMatch.keyLength > 0 &&
        (grammar.status != GrammarKey::complete || grammar.length <= tableMatch.keyLength)) {
        return {Decision::Kind::key, tableMatch.key, tableMatch.keyLength};
    }
    return {Decision::Kind::key, grammar.key, grammar.length};
}

Reading grammarReading(std::string_view bytes, const Key& key) {
    if (bytes.empty() || bytes.size() > grammarHold) {
        return Reading::otherwise;
    }
    Reading reading = Reading::asKey;
    // Mouse reports change only how ESC [ M reads.
    const bool mouseMatters = bytes.find('M') != std::string_view::npos;
    for (const bool mouse : {false, mouseMatters}) {
        const GrammarKey grammar = grammarKey(bytes, mouse);
        if (grammar.status == GrammarKey::incomplete) {
            return Reading::asStart;
        }
        if (grammar.status != GrammarKey::complete || grammar.length != bytes.size() ||
            grammar.key != key) {
            reading = Reading::otherwise;
        }
    }
    return reading;
}

const KeyTable* KeyDecoder::table() {
    if (!asked_) {
        asked_ = true;
        table_ = loader_ != nullptr ? loader_() : nullptr;
    }
    return table_;
}

std::size_t KeyDecoder::add(std::string_view bytes) {
    if (begin_ > 0) {
        std::memmove(bytes_.data(), bytes_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t count = std::min(bytes.size(), capacity - end_);
    std::memcpy(bytes_.data() + end_, bytes.data(), count);
    end_ += count;
    return count;
}

void KeyDecoder::take(std::size_t count) {
    begin_ += count;
    if (begin_ == end_) {
        begin_ = end_ = 0;
    }
}

bool KeyDecoder::passString() {
    for (std::string_view bytes = held(); !bytes.empty(); bytes = held()) {
        const unsigned char byte = at(bytes, 0);
        if (byte == esc) {
            // ESC backslash ends the string; ESC and anything else is a key of
            // its own, and ends it too. A pause after it drops it.
            if (bytes.size() == 1 && !paused_) {
                return false;
            }
            inString_ = false;
            take(bytes.size() == 1 || at(bytes, 1) == '\\' ? std::min<std::size_t>(2, bytes.size())
                                                           : 0);
            return true;
        }
        if (!isPrintable(byte)) {
            // BEL and ST end it; any other byte that cannot be inside it
            // ends it and is a key.
            inString_ = false;
            take(byte == bel || byte == st ? 1 : 0);
            return true;
        }
        take(1);
    }
    return true;
}

bool KeyDecoder::next(Key& key) {
    for (;;) {
        const std::string_view bytes = held();
        if (bytes.empty()) {
            // A pause ends a control string passed over, too.
            inString_ = inString_ && !paused_;
            paused_ = false;
            return false;
        }
        if (inString_) {
            if (!passString()) {
                return false;
            }
            continue;
        }
        const bool lfAfterCr = afterCr_ && bytes[0] == '\n';
        afterCr_ = false;
        if (lfAfterCr) {
            take(1);
            continue;
        }
        if (KeyTable::mayLead(bytes[0])) {
            table();
        }
        const Decision decision = decide(bytes, paused_, table_);
        if (decision.kind == Decision::Kind::more) {
            return false;
        }
        afterCr_ = decision.length == 1 && bytes[0] == '\r';
        inString_ = decision.kind == Decision::Kind::openString;
        take(decision.length);
        key = decision.key;
        return true;
    }
}

} // namespace console
