// SPDX-License-Identifier: MIT
// The key decoder: which key the bytes at the front make, by the generic
// grammar and by a terminal's key table, however they arrive.

#include "console/input/KeyDecoder.hpp"

#include "support/Keyboard.hpp"
#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using console::KeyKind;
using testing_support::Keyboard;
using testing_support::pause;
using testing_support::TypedLine;

// A terminal's keys in shapes that the generic grammar alone would read otherwise.
const console::KeyTable* sampleTable() {
    // The table is built on the first call and kept until the program ends, so the pointer
    // returned stays good for as long as a decoder uses it. The signature is that of a
    // TableLoader, so tests can hand the function itself to a Keyboard or to keysOf().
    static const console::KeyTable table = [] {
        console::KeyTable keys;
        keys.add("kbs", "\x1bOl");  // a Backspace that looks like the keypad comma
        keys.add("kent", "\x1b[");  // an Enter that begins every control sequence
        keys.add("kf1", "\x01@\r"); // a key led by Ctrl-A
        keys.add("kf2", "\x1eq");   // a key led by an unnamed control byte
        keys.add("kf3", "\x1b?p");  // VT52's keypad
        // The generic grammar would end this key at the O and type the F as a letter. The table
        // has to carry the match one byte further.
        keys.add("kf4", "\x1b[OF"); // a final byte that goes on
        keys.add("kLFT", "\x1f");   // one control byte, no key of the table
        keys.add("kmous", "\x1b[M");
        keys.add("kf5", "\x01");   // nor is this: Ctrl-A stays Ctrl-A
        // Without the table these bytes type a 7. As a position key they must still do so, which
        // the case "172" of TableKeys checks.
        keys.add("ka1", "\x1bOw"); // a keypad key by its position
        return keys;
    }();
    return &table;
}

class TypedBytes : public ::testing::TestWithParam<TypedLine> {};

TEST_P(TypedBytes, AreTheKeysTheyMake) {
    testing_support::expectTyped(GetParam());
}

// Each case gives its name, the bytes typed, the line they make and the echo. Literals are split
// where a digit or a letter up to F follows a hex escape: "\xc3" and "2" written together would be
// the single escape \xc32, too large for a char. In the last case the ignored bytes add nothing to
// the line, so Backspace takes the 1 away, echoed as back, space, back, and only the 2 remains.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypedBytes,
    ::testing::Values(TypedLine{"arrow keys are ignored whole",
                                "1\x1b[A\x1b[D\x1bOP"
                                "2\r",
                                "12", "12\r\n"},
                      TypedLine{"a sequence with parameters",
                                "1\x1b[1;5C\x1b[15~\x1b[200~"
                                "2\r",
                                "12", "12\r\n"},
                      TypedLine{"Linux console function keys",
                                "1\x1b[[A"
                                "2\r",
                                "12", "12\r\n"},
                      TypedLine{"Alt and a key is ignored whole",
                                "1\x1b"
                                "x2\r",
                                "12", "12\r\n"},
                      TypedLine{"broken UTF-8 is dropped",
                                "1\xc3"
                                "2\xa9\xff\r",
                                "12", "12\r\n"},
                      TypedLine{"overlong forms are ignored whole",
                                "1\xe0\x9b\x80\xc0\xaf\xf0\x8f\xbf\xbf"
                                "2\r",
                                "12", "12\r\n"},
                      TypedLine{"UTF-16 surrogates are ignored whole",
                                "1\xed\xa0\x80\xed\xbf\xbf"
                                "2\r",
                                "12", "12\r\n"},
                      TypedLine{"code points above U+10FFFF are ignored whole",
                                "1\xf4\x90\x80\x80\xf5\x80\x80\x80"
                                "2\r",
                                "12", "12\r\n"},
                      TypedLine{"stray continuation bytes are ignored",
                                "1\xa0\xbf"
                                "2\r",
                                "12", "12\r\n"},
                      TypedLine{"a Backspace after an ignored key removes the character before",
                                "1\xe0\x9b\x80\x7f"
                                "2\r",
                                "2", "1\b \b2\r\n"}),
    testing_support::caseName<TypedLine>);

// An LF is dropped only directly after a CR. The first CR LF ends "1" once; the two CRs after 2
// end "2" and then an empty line; the two LFs after 3 end "3" and another empty line. That makes
// five lines from seven line-end bytes.
TEST(KeyDecoder, AnLfRightAfterACrBelongsToTheSameEnter) {
    Keyboard keyboard;
    keyboard.type("1\r\n2\r\r3\n\n");
    EXPECT_EQ(keyboard.lines,
              (std::vector<std::string>{"1\r\n", "2\r\n", "\r\n", "3\r\n", "\r\n"}));
}

// Each byte of ESC [ 1 leaves the key unfinished, so next() gives nothing and waiting() tells the
// caller that a pause would settle something. Once the pause has turned the three bytes into one
// key, nothing is held and waiting() must be false again.
TEST(KeyDecoder, WaitsForMoreOnlyInsideAnUnfinishedKey) {
    console::KeyDecoder decoder;
    console::Key key;
    for (const char byte : std::string_view("\x1b[1")) {
        decoder.add({&byte, 1});
        EXPECT_FALSE(decoder.next(key));
        EXPECT_TRUE(decoder.waiting());
    }
    decoder.pause();
    ASSERT_TRUE(decoder.next(key));
    EXPECT_EQ(key.kind, KeyKind::ignored) << "a cut-off sequence is dropped, not a lone Esc";
    EXPECT_FALSE(decoder.next(key));
    EXPECT_FALSE(decoder.waiting());
    // The digit comes after the cut-off sequence was settled. Were any of that sequence still
    // held, the 5 would be taken as one more parameter and not as text.
    decoder.add("5");
    ASSERT_TRUE(decoder.next(key));
    EXPECT_EQ(key.text(), "5");
}

// The keys a stream of bytes gives, added in chunks of `chunk` bytes with
// the keys taken after each, and a pause at the end.
std::vector<console::Key> keysOf(std::string_view stream, std::size_t chunk,
                                 console::KeyDecoder::TableLoader table = nullptr) {
    // With a null loader the decoder has no key table and goes by the generic grammar alone.
    console::KeyDecoder decoder(table);
    std::vector<console::Key> keys;
    console::Key key;
    while (!stream.empty()) {
        // add() tells how many bytes it took, which may be fewer than it was offered. Only those
        // are removed from the stream, and the rest is offered again once the finished keys are
        // out. `chunk` must be above zero, or the loop would offer nothing and never end; a last
        // piece shorter than `chunk` is cut to fit by substr().
        const std::size_t taken = decoder.add(stream.substr(0, chunk));
        stream.remove_prefix(taken);
        while (decoder.next(key)) {
            keys.push_back(key);
        }
    }
    // The stream may end inside a key, or in one that could still grow, such as a lone ESC. The
    // pause settles it, so that the keys returned account for the end of the stream too.
    decoder.pause();
    while (decoder.next(key)) {
        keys.push_back(key);
    }
    return keys;
}

// The forms stand at the edges of what counts as text: U+00A0 and U+07FF for two bytes, U+0800 and
// U+FFFF for three, U+10000 and U+10FFFF for four, with U+D7FF and U+E000 on either side of the
// surrogates. Two bytes start at U+00A0 because C2 80 to C2 9F are the C1 controls.
TEST(KeyDecoder, TheFirstAndLastFormsOfEachLengthAreCharacters) {
    // Some are no characters that Unicode assigns, which the line editor
    // ignores; the decoder takes them as text all the same.
    const std::string forms[] = {"\xc2\xa0",         "\xdf\xbf",        "\xe0\xa0\x80",
                                 "\xed\x9f\xbf",     "\xee\x80\x80",    "\xef\xbf\xbf",
                                 "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf"};
    std::string stream;
    // The forms are joined with nothing between them, so a length misjudged in one would spoil the
    // keys after it as well.
    for (const std::string& form : forms) {
        stream += form;
    }
    const std::vector<console::Key> keys = keysOf(stream, stream.size());
    // This has to end the test on a mismatch, because the loop below uses the index of a key to
    // look into `forms`.
    ASSERT_EQ(keys.size(), std::size(forms));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].kind, KeyKind::character) << testing_support::escaped(forms[i]);
        EXPECT_EQ(keys[i].text(), forms[i]);
    }
}

// The test compares the decoder with itself: what a stream gives in one piece is the measure for
// every other way of cutting it. Which keys those are is left to the other tests. Chunks of one
// byte put a cut at every place, inside escape sequences, UTF-8 characters and CR LF alike.
TEST(KeyDecoder, GivesTheSameKeysHoweverTheBytesArrive) {
    const std::string streams[] = {
        "1\x1b[A\x1b\x1b[1;5C\xc3\xa9\x1bOq\r\n\r2",
        "\x1b]0;" + std::string(100, 't') + "\x07" + "3\x1b]" + std::string(50, 'u') + "\x1b\\4",
        "\x1bP" + std::string(40, 'd') + "\x1b" + "x5\x9b" + "15~\x8fy\xe0\x9b\x80",
        "\x1b[" + std::string(40, '1') + "A6\x1b",
    };
    for (const std::string& stream : streams) {
        // The casts give both elements one type. A null pointer and a function name in the same
        // braces would leave `auto` nothing common to deduce.
        for (const auto table : {static_cast<console::KeyDecoder::TableLoader>(nullptr),
                                 static_cast<console::KeyDecoder::TableLoader>(sampleTable)}) {
            const std::vector<console::Key> whole = keysOf(stream, stream.size(), table);
            for (std::size_t chunk = 1; chunk < 8; ++chunk) {
                EXPECT_EQ(keysOf(stream, chunk, table), whole)
                    << testing_support::escaped(stream) << " in chunks of " << chunk;
            }
        }
    }
}

// One call of decide(): the bytes at hand, whether a pause has followed them, and the answer
// expected. An empty pair of braces for the decision is a default Decision, which stands for
// waiting for more bytes.
struct DecideCase {
    const char* name;
    std::string bytes;
    bool paused;
    console::Decision decision;
};

TEST(Decide, TakesTheKeyAtTheFrontOrWaitsForMore) {
    using console::Decision;
    // The length says how many bytes at the front belong to the key; the caller keeps the rest for
    // the next decision.
    const auto taken = [](console::Key key, std::size_t length) {
        return Decision{Decision::Kind::key, key, length};
    };
    const console::Key ignored = console::keyOf(KeyKind::ignored);
    const console::Key esc = console::keyOf(KeyKind::escape);
    // Lengths show what is left over: ESC [ A 5 takes 3 bytes and leaves the 5, and ESC [ 1 CR
    // takes 3 and leaves the CR to be an Enter. CR LF takes only the CR, since joining the LF to
    // it is not part of this decision. The last two inputs are 42 bytes long, yet their length is
    // grammarHold: an overlong sequence is then a finished key, while an overlong control string
    // stays open.
    const DecideCase cases[] = {
        {"a character", "ab", false, taken(console::characterKey('a'), 1)},
        {"a lone ESC waits", "\x1b", false, {}},
        {"and is Esc after a pause", "\x1b", true, taken(esc, 1)},
        {"the first of two ESCs is lone", "\x1b\x1b", true, taken(esc, 1)},
        {"a sequence cut short waits", "\x1b[1", false, {}},
        {"and is dropped after a pause", "\x1b[1", true, taken(ignored, 3)},
        {"an arrow, and what follows stays", "\x1b[A5", false, taken(ignored, 3)},
        {"a sequence broken by a control byte", "\x1b[1\r", false, taken(ignored, 3)},
        {"a lead byte of UTF-8 waits", "\xc3", false, {}},
        {"a character of UTF-8", "\xc3\xa9x", false,
         taken({KeyKind::character, {'\xc3', '\xa9'}, 2}, 2)},
        {"CR alone", "\r\n", false, taken(console::keyOf(KeyKind::enter), 1)},
        {"only the bytes held whole count", "\x1b[" + std::string(40, '1'), false,
         taken(ignored, console::grammarHold)},
        {"a control string too long to hold",
         "\x1b]" + std::string(40, 't'),
         false,
         {Decision::Kind::openString, ignored, console::grammarHold}},
    };
    for (const DecideCase& c : cases) {
        const console::Decision decision = console::decide(c.bytes, c.paused, nullptr);
        EXPECT_EQ(decision.kind, c.decision.kind) << c.name;
        EXPECT_EQ(decision.key, c.decision.key) << c.name;
        EXPECT_EQ(decision.length, c.decision.length) << c.name;
    }
}

struct ShapeCase {
    const char* name;
    std::string key;
    std::string typedAs; // what the key adds to the line
};

// GoogleTest finds this overload by the type of its argument and uses it to print a parameter. The
// bytes are escaped, because control sequences written raw would act on the terminal that shows
// the test's output.
void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.name << ": key " << testing_support::escaped(c.key) << ", typed as "
         << testing_support::escaped(c.typedAs);
}

class GenericKeys : public ::testing::TestWithParam<ShapeCase> {};

// Each key between two digits, at the start of a line, right before Enter, and
// before a letter.
TEST_P(GenericKeys, AreReadWholeWithoutATable) {
    // One keyboard takes all four lines, so anything a key leaves behind in the decoder would show
    // in the next line. For the keypad key ESC O q, typed as 1, the lines are "112", "13", "41"
    // and "1A".
    const ShapeCase& c = GetParam();
    Keyboard keyboard;
    keyboard.type("1" + c.key + "2\r").type(c.key + "3\r").type("4" + c.key + "\r");
    // A letter after the key: the final byte of a longer sequence, were the key unfinished.
    keyboard.type(c.key + "A\r");
    EXPECT_EQ(keyboard.lines,
              (std::vector<std::string>{"1" + c.typedAs + "2\r\n", c.typedAs + "3\r\n",
                                        "4" + c.typedAs + "\r\n", c.typedAs + "A\r\n"}))
        << c.name;
}

// An empty last field means that the key adds nothing, and no more than that: Alt and Backspace,
// for one, must not remove the digit before it. In the keypad cases the final byte lies 0x40 above
// the character typed, as q (0x71) for 1 (0x31) and k (0x6b) for + (0x2b). The exception is X,
// which types the equals sign.
INSTANTIATE_TEST_SUITE_P(
    Shapes, GenericKeys,
    ::testing::Values(
        ShapeCase{"CSI with a final byte", "\x1b[A", ""},
        ShapeCase{"CSI with parameters and modifiers", "\x1b[1;5C", ""},
        ShapeCase{"CSI with an intermediate byte", "\x1b[2 @", ""},
        ShapeCase{"rxvt's shifted keys end in $", "\x1b[3$", ""},
        ShapeCase{"rxvt's control keys end in ^", "\x1b[5^", ""},
        ShapeCase{"8-bit CSI",
                  "\x9b"
                  "A",
                  ""},
        ShapeCase{"CSI as UTF-8",
                  "\xc2\x9b"
                  "15~",
                  ""},
        ShapeCase{"SS3", "\x1bOP", ""}, ShapeCase{"SS3 with parameters (VTE)", "\x1bO1;2P", ""},
        ShapeCase{"SS3 with a modifier (konsole)", "\x1bO2P", ""},
        ShapeCase{"8-bit SS3", "\x8fQ", ""},
        ShapeCase{"the Linux console's function keys", "\x1b[[A", ""},
        ShapeCase{"Alt and an arrow", "\x1b\x1b[A", ""}, ShapeCase{"Alt and a letter", "\x1bx", ""},
        ShapeCase{"Alt and Backspace", "\x1b\x7f", ""},
        ShapeCase{"Alt and a UTF-8 letter", "\x1b\xc3\xa9", ""},
        ShapeCase{"ESC [ M is an ordinary key without a table", "\x1b[M", ""},
        ShapeCase{"OSC up to BEL", "\x1b]11;rgb:0/0/0\x07", ""},
        ShapeCase{"DCS up to ST", "\x1bP1$r0m\x1b\\", ""},
        ShapeCase{"8-bit OSC up to 8-bit ST",
                  "\x9d"
                  "0;x\x9c",
                  ""},
        ShapeCase{"a raw C1 control", "\x85", ""},
        ShapeCase{"a C1 control as UTF-8", "\xc2\x85", ""},
        ShapeCase{"the keypad types its digits", "\x1bOq", "1"},
        ShapeCase{"and its signs", "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn\x1bOl\x1bOX", "+-*/.,="},
        ShapeCase{"after the 8-bit SS3 too", "\x8fy", "9"}),
    testing_support::caseName<ShapeCase>);

TEST(GenericKeys, AControlStringEndsAtItsTerminatorOrIsNone) {
    Keyboard keyboard;
    // Far longer than the decoder holds whole, so these strings go through the path where the end
    // is looked for while the bytes before it are already gone.
    const std::string title(200, 't');
    keyboard.type("1\x1b]0;" + title + "\x07" + "2\r");
    keyboard.type("3\x1b]0;" + title + "\x1b\\" + "4\r");
    // Ended by a byte that cannot be inside it, or by a pause, it was none:
    // only its introducer is ignored.
    keyboard.type("5\x1b]0;unended\r");
    // The text is made a std::string first, so that + appends the pause character. Added to a
    // plain literal, it would move the pointer instead.
    keyboard.type(std::string("6\x1bP1") + pause + "2\r");
    // One that ends right at the length held whole is no longer one.
    keyboard.type("6\x1b]" + std::string(console::grammarHold - 3, 't') + "\x07" + "7\r");
    // One too long to hold is passed over up to a byte that cannot be in it.
    keyboard.type("8\x1b]0;" + title + "\r");
    // A short string that breaks off gives its text back as typing: "50;unended" lacks only the
    // ESC ] in front. In the fifth line the introducer's 2 bytes, grammarHold - 3 letters and the
    // BEL make exactly grammarHold bytes, which still counts as a whole string. In the last line
    // the text was too long to be given back, so it is lost, but the CR that breaks it off still
    // works as Enter.
    EXPECT_EQ(keyboard.lines, (std::vector<std::string>{"12\r\n", "34\r\n", "50;unended\r\n",
                                                        "612\r\n", "67\r\n", "8\r\n"}));
}

// The keys that `line` and Enter make, typed alone.
std::vector<console::Key> lineKeys(std::string_view line) {
    // One key for each byte, which is right only for ASCII text; a UTF-8 character would need a
    // single key for all its bytes.
    std::vector<console::Key> keys;
    for (const char ch : line) {
        keys.push_back(console::characterKey(ch));
    }
    keys.push_back(console::keyOf(KeyKind::enter));
    return keys;
}

// A stray C1 byte, as a keyboard of another encoding sends one, between two
// digits and before the rest of a ticket: it is one ignored key, and every
// byte after it is typed, in one write, a byte at a time, split anywhere, and
// with a pause after it.
TEST(StrayC1Bytes, AreIgnoredAloneAndSwallowNothing) {
    // The 7 and the space could be a parameter and an intermediate byte after a CSI, and the whole
    // text could stand inside a control string. So the decoder may have to look well ahead before
    // it knows that there is no sequence, and must then give back every byte after the introducer.
    const std::string rest = "7 2 3 4 5 6";
    std::vector<console::Key> expected = lineKeys("1" + rest);
    // The ignored key belongs right behind the leading 1, ahead of the 11 characters of `rest` and
    // the Enter.
    expected.insert(expected.begin() + 1, console::keyOf(KeyKind::ignored));
    const char* const introducers[] = {"\x90", "\x98",     "\x9d",     "\x9e",  "\x9f",
                                       "\x9b", "\xc2\x90", "\xc2\x9b", "\x1bP", "\x1b]"};
    for (const char* introducer : introducers) {
        std::string stream = "1";
        stream.append(introducer).append(rest).append("\r");
        // The last round has a chunk as long as the stream, which is the case of one single write.
        for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk) {
            EXPECT_EQ(keysOf(stream, chunk), expected)
                << testing_support::escaped(stream) << " in chunks of " << chunk;
            // The table must change nothing here, though it has keys of its own that begin with
            // ESC or with control bytes.
            EXPECT_EQ(keysOf(stream, chunk, sampleTable), expected)
                << testing_support::escaped(stream) << " in chunks of " << chunk << ", a table";
        }
        // The pause comes right after the introducer, before any byte that could belong to it. The
        // introducer is settled on its own, and `rest` then meets a decoder that holds nothing.
        std::string typed = "1";
        typed.append(introducer).append(1, pause).append(rest).append("\r");
        Keyboard keyboard;
        keyboard.type(typed);
        EXPECT_EQ(keyboard.lines, (std::vector<std::string>{"1" + rest + "\r\n"}))
            << testing_support::escaped(introducer) << " and a pause";
    }
}

// Unlike the stray bytes above, these introducers are followed by what completes them. C2 8F with
// q is one keypad key that types a 1, hence "112", and C2 9D takes everything up to the BEL with
// it, hence "34".
TEST(StrayC1Bytes, AsUtf8AreTheControlsTheyStandFor) {
    Keyboard keyboard;
    // The keypad's 1 after SS3, and an OSC up to BEL.
    keyboard.type("1\xc2\x8fq2\r");
    keyboard.type("3\xc2\x9d"
                  "0;t\x07"
                  "4\r");
    EXPECT_EQ(keyboard.lines, (std::vector<std::string>{"112\r\n", "34\r\n"}));
}

// With a mouse prefix in the table, three bytes after ESC [ M can be a report. With no table there
// is none to expect, and 3, 4 and 5 must come out as characters.
TEST(GenericKeys, EscBracketMWithoutATableIsAKeyAndTheBytesAfterItAreTyped) {
    const std::string stream = "1\x1b[M345\r";
    std::vector<console::Key> expected = lineKeys("1345");
    expected.insert(expected.begin() + 1, console::keyOf(KeyKind::ignored));
    EXPECT_EQ(keysOf(stream, stream.size()), expected);
}

class TableKeys : public ::testing::TestWithParam<ShapeCase> {};

// Here `typedAs` is not what the key adds but all that comes of typing 1, the key, 2 and Enter.
// The lines are joined because a key that is itself an Enter makes two of them: "1\r\n2\r\n".
TEST_P(TableKeys, AreMatchedWholeTheLongestFirst) {
    const ShapeCase& c = GetParam();
    Keyboard keyboard(sampleTable);
    keyboard.type("1" + c.key + "2\r");
    // No line at all means that the final Enter was swallowed by the key under test.
    ASSERT_FALSE(keyboard.lines.empty()) << c.name;
    std::string all;
    for (const std::string& line : keyboard.lines) {
        all += line;
    }
    EXPECT_EQ(all, c.typedAs) << c.name;
}

// Several keys begin alike, and the bytes that follow decide. ESC [ is Enter when a 2 follows, but
// ESC [ A is one longer key that is ignored. ESC [ O followed by 2 is not the table's ESC [ O F,
// and is then ignored as a generic sequence, not read as Enter and a letter. The CR inside the key
// led by Ctrl-A ends no line, while Ctrl-A alone clears the 1 before it.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TableKeys,
    ::testing::Values(ShapeCase{"the table's Backspace", "\x1bOl", "2\r\n"},
                      ShapeCase{"the table's Enter", "\x1b[", "1\r\n2\r\n"},
                      ShapeCase{"a longer key than the table's Enter", "\x1b[A", "12\r\n"},
                      ShapeCase{"a key led by Ctrl-A", "\x01@\r", "12\r\n"},
                      ShapeCase{"Ctrl-A that leads no key", "\x01", "2\r\n"},
                      ShapeCase{"a key led by an unnamed control", "\x1eq", "12\r\n"},
                      ShapeCase{"that control alone", "\x1e", "12\r\n"},
                      ShapeCase{"VT52's keypad", "\x1b?p", "12\r\n"},
                      ShapeCase{"a key whose final byte goes on", "\x1b[OF", "12\r\n"},
                      ShapeCase{"its shorter start", "\x1b[O", "12\r\n"},
                      ShapeCase{"a mouse report", "\x1b[M !!", "12\r\n"},
                      ShapeCase{"a keypad key by its position", "\x1bOw", "172\r\n"},
                      ShapeCase{"a single control byte", "\x1f", "12\r\n"}),
    testing_support::caseName<ShapeCase>);

// Key strings far longer than the generic grammar holds, which it would read
// as Alt-z and letters typed.
const console::KeyTable* longTable() {
    // The first three keys share ESC z, so only the third byte tells them apart, and they are 100,
    // 40 and 2002 bytes long. The fourth is a control sequence of 53 bytes, longer than the 42 at
    // which the generic grammar already gives up waiting.
    static const console::KeyTable table = [] {
        console::KeyTable keys;
        keys.add("kent", "\x1bz" + std::string(98, 'e'));
        keys.add("kbs", "\x1bz" + std::string(38, 'b'));
        keys.add("kf1", "\x1bz" + std::string(2000, 'x'));
        keys.add("kf2", "\x1b[" + std::string(50, '1') + "~");
        return keys;
    }();
    return &table;
}

TEST(TableKeys, AreHeldWholeHoweverLong) {
    Keyboard keyboard(longTable);
    // No CR is typed: the line ends by the table's own Enter, the key with the 98 letters. Before
    // it the Backspace key removes the 9, and the key of 2002 bytes between 2 and 3 leaves no
    // trace in the line or in the echo.
    keyboard.type("19\x1bz" + std::string(38, 'b') + "2\x1bz" + std::string(2000, 'x') + "3\x1bz" +
                  std::string(98, 'e'));
    EXPECT_EQ(keyboard.lines, (std::vector<std::string>{"123\r\n"}));
    EXPECT_EQ(keyboard.echo, "19\b \b23\r\n");
    // The start of one that the grammar holds no key of, cut short by a
    // pause, is dropped whole.
    keyboard.type("4\x1b[" + std::string(40, '1') + pause + "5\r");
    // The 42 bytes before the pause begin the table's kf2, so they are held beyond grammarHold and
    // dropped together. Not one of the forty 1s may turn up between the 4 and the 5.
    EXPECT_EQ(keyboard.lines, (std::vector<std::string>{"123\r\n", "45\r\n"}));
}

// In this table ESC [ is Enter and also begins longer keys, and Ctrl-A likewise begins kf1. While
// more bytes may come, neither can be decided; the pause settles each as the shorter key. So ESC [
// ends the line "1", and Ctrl-A clears "12" before the 3 is typed.
TEST(TableKeys, AKeyThatIsTheStartOfALongerOneIsSettledByThePause) {
    Keyboard keyboard(sampleTable);
    keyboard.type(std::string("1\x1b[") + pause + "2\r");
    EXPECT_EQ(keyboard.lines, (std::vector<std::string>{"1\r\n", "2\r\n"}));
    Keyboard ctrlA(sampleTable);
    ctrlA.type(std::string("12\x01") + pause + "3\r");
    EXPECT_EQ(ctrlA.lines, (std::vector<std::string>{"3\r\n"}));
}

// st's key strings, as its terminfo entry (st-256color) gives them. Its
// kmous, ESC [ M, is also what st sends for Ctrl+Delete.
const std::pair<const char*, const char*> stKeys[] = {
    {"kDC", "\x1b[3;2~"},   {"kEND", "\x1b[1;2F"},  {"kHOM", "\x1b[1;2H"},  {"kIC", "\x1b[2;2~"},
    {"kLFT", "\x1b[1;2D"},  {"kNXT", "\x1b[6;2~"},  {"kPRV", "\x1b[5;2~"},  {"kRIT", "\x1b[1;2C"},
    {"ka1", "\x1b[1~"},     {"ka3", "\x1b[5~"},     {"kb2", "\x1bOu"},      {"kbs", "\x7f"},
    {"kc1", "\x1b[4~"},     {"kc3", "\x1b[6~"},     {"kclr", "\x1b[3;5~"},  {"kcub1", "\x1bOD"},
    {"kcud1", "\x1bOB"},    {"kcuf1", "\x1bOC"},    {"kcuu1", "\x1bOA"},    {"kdch1", "\x1b[3~"},
    {"kdl1", "\x1b[3;2~"},  {"ked", "\x1b[1;5F"},   {"kel", "\x1b[1;2F"},   {"kend", "\x1b[4~"},
    {"kf1", "\x1bOP"},      {"kf10", "\x1b[21~"},   {"kf11", "\x1b[23~"},   {"kf12", "\x1b[24~"},
    {"kf13", "\x1b[1;2P"},  {"kf14", "\x1b[1;2Q"},  {"kf15", "\x1b[1;2R"},  {"kf16", "\x1b[1;2S"},
    {"kf17", "\x1b[15;2~"}, {"kf18", "\x1b[17;2~"}, {"kf19", "\x1b[18;2~"}, {"kf2", "\x1bOQ"},
    {"kf20", "\x1b[19;2~"}, {"kf21", "\x1b[20;2~"}, {"kf22", "\x1b[21;2~"}, {"kf23", "\x1b[23;2~"},
    {"kf24", "\x1b[24;2~"}, {"kf25", "\x1b[1;5P"},  {"kf26", "\x1b[1;5Q"},  {"kf27", "\x1b[1;5R"},
    {"kf28", "\x1b[1;5S"},  {"kf29", "\x1b[15;5~"}, {"kf3", "\x1bOR"},      {"kf30", "\x1b[17;5~"},
    {"kf31", "\x1b[18;5~"}, {"kf32", "\x1b[19;5~"}, {"kf33", "\x1b[20;5~"}, {"kf34", "\x1b[21;5~"},
    {"kf35", "\x1b[23;5~"}, {"kf36", "\x1b[24;5~"}, {"kf37", "\x1b[1;6P"},  {"kf38", "\x1b[1;6Q"},
    {"kf39", "\x1b[1;6R"},  {"kf4", "\x1bOS"},      {"kf40", "\x1b[1;6S"},  {"kf41", "\x1b[15;6~"},
    {"kf42", "\x1b[17;6~"}, {"kf43", "\x1b[18;6~"}, {"kf44", "\x1b[19;6~"}, {"kf45", "\x1b[20;6~"},
    {"kf46", "\x1b[21;6~"}, {"kf47", "\x1b[23;6~"}, {"kf48", "\x1b[24;6~"}, {"kf49", "\x1b[1;3P"},
    {"kf5", "\x1b[15~"},    {"kf50", "\x1b[1;3Q"},  {"kf51", "\x1b[1;3R"},  {"kf52", "\x1b[1;3S"},
    {"kf53", "\x1b[15;3~"}, {"kf54", "\x1b[17;3~"}, {"kf55", "\x1b[18;3~"}, {"kf56", "\x1b[19;3~"},
    {"kf57", "\x1b[20;3~"}, {"kf58", "\x1b[21;3~"}, {"kf59", "\x1b[23;3~"}, {"kf6", "\x1b[17~"},
    {"kf60", "\x1b[24;3~"}, {"kf61", "\x1b[1;4P"},  {"kf62", "\x1b[1;4Q"},  {"kf63", "\x1b[1;4R"},
    {"kf7", "\x1b[18~"},    {"kf8", "\x1b[19~"},    {"kf9", "\x1b[20~"},    {"khome", "\x1b[1~"},
    {"kich1", "\x1b[2~"},   {"kil1", "\x1b[2;5~"},  {"kind", "\x1b[1;2B"},  {"kmous", "\x1b[M"},
    {"knp", "\x1b[6~"},     {"kpp", "\x1b[5~"},     {"kri", "\x1b[1;2A"},   {"krmir", "\x1b[2;2~"},
    {"kDN3", "\x1b[1;3B"},  {"kDN5", "\x1b[1;5B"},  {"kLFT3", "\x1b[1;3D"}, {"kLFT5", "\x1b[1;5D"},
    {"kNXT3", "\x1b[6;3~"}, {"kNXT5", "\x1b[6;5~"}, {"kPRV3", "\x1b[5;3~"}, {"kPRV5", "\x1b[5;5~"},
    {"kRIT3", "\x1b[1;3C"}, {"kRIT5", "\x1b[1;5C"}, {"kUP3", "\x1b[1;3A"},  {"kUP5", "\x1b[1;5A"}};

const console::KeyTable* stTable() {
    static const console::KeyTable table = [] {
        console::KeyTable keys;
        // Some byte strings occur under two names, such as ESC [ 3 ; 2 ~ for kDC and kdl1. The
        // table has to take both entries and still give one key for those bytes.
        for (const auto& [name, bytes] : stKeys) {
            keys.add(name, bytes);
        }
        return keys;
    }();
    return &table;
}

// The mouse prefix with CSI in its two-byte form and in its 8-bit form. The table names only the
// first, and the second must work the same way.
const char* const mousePrefixes[] = {"\x1b[M", "\x9bM"};

// A mouse prefix followed at once by a key: the prefix is a key of its own,
// and the key is what it is without the prefix before it.
TEST(MouseReports, APrefixBeforeBytesThatCanBeNoReportIsAKeyOfItsOwn) {
    // None of these can be the rest of a report. The arrow and the Backspace start with ESC and
    // DEL, which no report holds, and so does each of st's keys added below, the mouse prefix
    // itself among them. The 7 could start one, but the pause at the end of keysOf() comes before
    // the two bytes it would still need.
    std::vector<std::string> followers = {"\x1b[A", "7", "\x7f"};
    for (const auto& [name, bytes] : stKeys) {
        followers.emplace_back(bytes);
    }
    for (const char* prefix : mousePrefixes) {
        for (const std::string& follower : followers) {
            // What the follower gives alone, with the same table, is the measure. It must be
            // exactly one key, so that the ignored key put in front makes the complete answer for
            // prefix and follower.
            std::vector<console::Key> expected = keysOf(follower, follower.size(), stTable);
            ASSERT_EQ(expected.size(), 1U) << testing_support::escaped(follower);
            expected.insert(expected.begin(), console::keyOf(KeyKind::ignored));
            const std::string stream = prefix + follower;
            for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk) {
                EXPECT_EQ(keysOf(stream, chunk, stTable), expected)
                    << testing_support::escaped(stream) << " in chunks of " << chunk;
            }
        }
    }
}

// Every button byte (32 and more, none DEL), with the column and the row at
// the edges: 32 and 255, the first and the last position a report can give.
TEST(MouseReports, AreIgnoredWholeInOneWriteOrAByteAtATime) {
    // The 2 typed straight after the report shows that exactly three bytes went with the prefix:
    // one fewer would leave a stray character, one more would take the 2.
    const std::vector<console::Key> expected = {
        console::characterKey('1'), console::keyOf(KeyKind::ignored), console::characterKey('2')};
    for (const char* prefix : mousePrefixes) {
        // The step of 2 at 126 passes over 127, which is DEL. The counter is an int because a char
        // could not go past 255 to end the loop.
        for (int button = 32; button <= 255; button += button == 126 ? 2 : 1) {
            for (const char* position : {"  ", " \xff", "\xff ", "\xff\xff"}) {
                std::string stream = std::string("1") + prefix;
                stream += static_cast<char>(button);
                stream.append(position).append("2");
                EXPECT_EQ(keysOf(stream, stream.size(), stTable), expected)
                    << testing_support::escaped(stream);
                // No pause falls between the single bytes, so after the prefix the decoder must go
                // on waiting until the third byte of the report is there.
                EXPECT_EQ(keysOf(stream, 1, stTable), expected) << testing_support::escaped(stream);
            }
        }
    }
}

TEST(MouseReports, APrefixWaitsForItsReportUntilAPause) {
    using console::Decision;
    const auto taken = [](std::size_t length) {
        return Decision{Decision::Kind::key, console::keyOf(KeyKind::ignored), length};
    };
    // A length of 3 for ESC [ M means that the prefix stands alone and the bytes after it are
    // decoded afresh; a whole report makes it 6, or 5 after the 8-bit CSI. One unfit byte is
    // enough, even in third place: ESC [ M, space, !, 1F gives 3, which leaves the space and the !
    // to be typed. CSI in UTF-8 has 2 bytes, so its prefix is 3 long too, and an ESC for Alt in
    // front makes 4.
    const DecideCase cases[] = {
        {"the prefix waits", "\x1b[M", false, {}},
        {"and is a key after a pause", "\x1b[M", true, taken(3)},
        {"with two bytes of a report it waits", "\x1b[M !", false, {}},
        {"and a pause leaves the prefix alone", "\x1b[M !", true, taken(3)},
        {"a report of the highest bytes", "\x1b[M\xff\xff\xffx", false, taken(6)},
        {"and of C1 bytes", "\x9bM\x80\x9b\x9f", false, taken(5)},
        {"a C0 control is none of its bytes", "\x1b[M !\x1f", false, taken(3)},
        {"nor is DEL", "\x1b[M\x7f!!", false, taken(3)},
        {"nor ESC", "\x1b[M\x1b[5;5~", false, taken(3)},
        {"after CSI as UTF-8 too", "\xc2\x9bM\r!!", false, taken(3)},
        {"with Alt before it, the ESC too", "\x1b\x1b[M\x01", false, taken(4)},
    };
    for (const DecideCase& c : cases) {
        // decide() takes the table itself, not the function that loads it, so stTable() is called
        // here where the keysOf() calls above pass only its name.
        const console::Decision decision = console::decide(c.bytes, c.paused, stTable());
        EXPECT_EQ(decision.kind, c.decision.kind) << c.name;
        EXPECT_EQ(decision.key, c.decision.key) << c.name;
        EXPECT_EQ(decision.length, c.decision.length) << c.name;
    }
}

} // namespace
