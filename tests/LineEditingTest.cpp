/*
 * Types strings of bytes into a key decoder joined to a line editor, and checks the finished lines
 * and the echo. Keyboard is the joint: type() hands over one byte or one pause at a time, and
 * apply() passes a key that comes out to the editor, collects its echo and, when a line is done,
 * stores it and starts the next. Decoder and editor keep their state between calls of type(),
 * which the tests of recall and of CR LF depend on. The last test drives the decoder alone, to see
 * when it waits for more bytes.
 */
#include "console/KeyDecoder.hpp"
#include "console/LineEditor.hpp"

#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using console::KeyKind;
using namespace std::string_literals;

// Marks a pause long enough for a pending ESC to count as a lone Esc.
constexpr char pause = '\xFF';

// A keyboard feeding the decoder and the editor, as the terminal input does.
struct Keyboard {
    // Holds an unfinished key between bytes, so a sequence may even be split over two calls of
    // type().
    console::KeyDecoder decoder;
    console::LineEditor editor;
    // Grows over all lines typed and is not cleared when a new line starts.
    std::string echo;
    std::vector<std::string> lines;

    // An empty key means that the byte finished nothing, or that the decoder dropped it, so the
    // editor is not called.
    void apply(const std::optional<console::Key>& key) {
        if (!key) {
            return;
        }
        // New for each key, so that the append below adds the echo of this key alone.
        console::LineEditor::Echo out;
        const bool done = editor.apply(*key, out);
        echo.append(out.view());
        if (done) {
            // The text is copied into a string of its own before startLine() moves the editor on
            // to the next line.
            lines.emplace_back(editor.line());
            editor.startLine();
        }
    }

    // Types `keys`; a pause byte stands for a pause between keys.
    Keyboard& type(std::string_view keys) {
        // The pause byte is 0xFF, which occurs in no valid UTF-8 text. It calls timeout() and is
        // not fed to the decoder.
        for (const char byte : keys) {
            apply(byte == pause ? decoder.timeout() : decoder.feed(byte));
        }
        // Returning the keyboard lets a test chain several lines, as the recall tests do.
        return *this;
    }
};

struct EditCase {
    const char* name;
    std::string keys;
    std::string line; // the finished line, without its CR LF
    // Holds the CR LF that Enter echoes, unlike the line above.
    std::string echo;
};

class EditLine : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditLine, GivesTheLineAndEchoesEachEdit) {
    Keyboard keyboard;
    keyboard.type(GetParam().keys);
    // Has to be an ASSERT: front() on an empty vector is undefined, so the test must stop here if
    // no line was finished.
    ASSERT_EQ(keyboard.lines.size(), 1U) << GetParam().name;
    EXPECT_EQ(keyboard.lines.front(), GetParam().line + "\r\n") << GetParam().name;
    EXPECT_EQ(keyboard.echo, GetParam().echo) << GetParam().name;
}

// GoogleTest wants names of letters, digits and underscores, each used once in a suite. Two cases
// that differ only in punctuation would clash here.
std::string caseName(const ::testing::TestParamInfo<EditCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        // isalnum is undefined for negative values, which a plain char may have, hence the cast.
        ch = std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
    }
    return name;
}

// Literals are split after a hex escape where the next character is a hex digit, since \x7f4 would
// be read as one escape. The row with \x00 needs the s suffix to keep the bytes after the NUL. In
// the row that types over removed text, Ctrl-A takes away 123, the 9 takes the place of the 1, and
// Ctrl-F brings back 23, which gives 923.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditLine,
    ::testing::Values(EditCase{"plain", "12 7\r", "12 7", "12 7\r\n"},
                      EditCase{"LF ends a line too", "5\n", "5", "5\r\n"},
                      EditCase{"backspace DEL", "123\x7f\r", "12", "123\b \b\r\n"},
                      EditCase{"backspace BS", "123\b\r", "12", "123\b \b\r\n"},
                      EditCase{"Ctrl-S removes the last", "123\x13\r", "12", "123\b \b\r\n"},
                      EditCase{"backspace on an empty line",
                               "\x7f"
                               "4\r",
                               "4", "4\r\n"},
                      EditCase{"Ctrl-A removes all",
                               "12\x01"
                               "3\r",
                               "3", "12\b \b\b \b3\r\n"},
                      EditCase{"lone Esc removes all", std::string("12\x1b") + pause + "3\r", "3",
                               "12\b \b\b \b3\r\n"},
                      EditCase{"Esc Esc: the first is lone",
                               std::string("12\x1b\x1b") + pause + "3\r", "3", "12\b \b\b \b3\r\n"},
                      EditCase{"Ctrl-D brings back a removed character", "123\x7f\x7f\x04\r", "12",
                               "123\b \b\b \b2\r\n"},
                      EditCase{"Ctrl-F brings back all removed", "123\x01\x06\r", "123",
                               "123\b \b\b \b\b \b123\r\n"},
                      EditCase{"Ctrl-D past the text does nothing", "12\x04\r", "12", "12\r\n"},
                      EditCase{"typing over removed text keeps the rest for recall",
                               "123\x01"
                               "9\x06\r",
                               "923", "123\b \b\b \b\b \b923\r\n"},
                      EditCase{"arrow keys are ignored whole",
                               "1\x1b[A\x1b[D\x1bOP"
                               "2\r",
                               "12", "12\r\n"},
                      EditCase{"a sequence with parameters",
                               "1\x1b[1;5C\x1b[15~\x1b[200~"
                               "2\r",
                               "12", "12\r\n"},
                      EditCase{"Linux console function keys",
                               "1\x1b[[A"
                               "2\r",
                               "12", "12\r\n"},
                      EditCase{"Alt and a key is ignored whole",
                               "1\x1b"
                               "x2\r",
                               "12", "12\r\n"},
                      EditCase{"other control keys are ignored",
                               "1\x1a\x1c\x16\x0f\x11\t\x02\x00"
                               "2\r"s,
                               "12", "12\r\n"},
                      EditCase{"a UTF-8 character is echoed and removed whole",
                               "1\xc3\xa9\x7f"
                               "2\r",
                               "12",
                               "1\xc3\xa9\b \b"
                               "2\r\n"},
                      EditCase{"four-byte UTF-8", "\xf0\x9f\x8e\xb2\r", "\xf0\x9f\x8e\xb2",
                               "\xf0\x9f\x8e\xb2\r\n"},
                      EditCase{"broken UTF-8 is dropped",
                               "1\xc3"
                               "2\xa9\xff\r",
                               "12", "12\r\n"}),
    caseName);

// The limit counts characters and not bytes, as the two-byte characters in the second half show.
TEST(EditLine, HoldsAtMost126CharactersAndIgnoresMoreSilently) {
    Keyboard keyboard;
    keyboard.type(std::string(200, '7') + "\r");
    ASSERT_EQ(keyboard.lines.size(), 1U);
    EXPECT_EQ(keyboard.lines[0], std::string(126, '7') + "\r\n");
    EXPECT_EQ(keyboard.echo, std::string(126, '7') + "\r\n");

    Keyboard wide;
    std::string keys;
    for (int i = 0; i < 130; ++i) {
        keys += "\xc3\xa9";
    }
    wide.type(keys + "\x7f\r");
    ASSERT_EQ(wide.lines.size(), 1U);
    // Of the 130 characters 126 are held and DEL removes one. The 125 left take 250 bytes, and CR
    // LF makes 252.
    EXPECT_EQ(wide.lines[0].size(), 125U * 2 + 2);
}

TEST(EditLine, RecallsThePreviousLineUpToWhereItEnded) {
    Keyboard keyboard;
    // On the second line the 9 stands in for the 1 and Ctrl-F brings back 2345. On the third line
    // each Ctrl-D brings back one character, first the 9 and then the 2.
    keyboard.type("12345\r").type("9\x06\r").type("\x04\x04\r");
    ASSERT_EQ(keyboard.lines.size(), 3U);
    EXPECT_EQ(keyboard.lines[1], "92345\r\n");
    EXPECT_EQ(keyboard.lines[2], "92\r\n");

    Keyboard shorter;
    shorter.type("12345\r").type("7\r").type("\x06\r");
    EXPECT_EQ(shorter.lines[2], "7\r\n") << "the line end of the short line bounds the recall";
}

TEST(KeyDecoder, AnLfRightAfterACrBelongsToTheSameEnter) {
    Keyboard keyboard;
    keyboard.type("1\r\n2\r\r3\n\n");
    EXPECT_EQ(keyboard.lines,
              (std::vector<std::string>{"1\r\n", "2\r\n", "\r\n", "3\r\n", "\r\n"}));
}

TEST(KeyDecoder, WaitsForMoreOnlyInsideAnUnfinishedKey) {
    console::KeyDecoder decoder;
    // An ESC may be a key by itself or the start of a sequence, so no key is given yet.
    EXPECT_EQ(decoder.feed('\x1b'), std::nullopt);
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.feed('['), std::nullopt);
    EXPECT_EQ(decoder.feed('1'), std::nullopt);
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(decoder.timeout(), std::nullopt) << "a cut-off sequence is dropped, not a lone Esc";
    EXPECT_FALSE(decoder.pending());
    // Had the timeout left ESC [ 1 in place, this 5 would count as one more parameter digit and
    // give no key.
    const auto key = decoder.feed('5');
    ASSERT_TRUE(key);
    EXPECT_EQ(key->kind, KeyKind::character);
    EXPECT_EQ(key->text(), "5");
}

} // namespace
