// SPDX-License-Identifier: MIT
// The columns that a terminal gives each character, at the edges of the
// Unicode data's classes: general categories, East Asian widths, emoji
// presentation and the Hangul Jamo.

#include "console/input/CharacterWidth.hpp"

#include <gtest/gtest.h>
#include <iomanip>

namespace {

// Checks how many columns the console code gives a character, first by code point and then by key.
// The first test walks a table of these records and compares each expected width with what
// columnsOf returns. The second passes keys to columnsOf, and also checks that a key gives back
// the code point it was made from. The tests share no state and need no terminal, so they can run
// in either order.
struct WidthCase {
    // Wide enough for values that are no characters at all: the table also asks about a surrogate,
    // 0xD800, and about 0x110000, one past the last code point.
    char32_t point;
    unsigned columns;
    // Printed only when a row fails; it takes no part in the comparison.
    const char* what;
};

// Many rows stand on the two sides of a boundary, so that a range that is off by one fails: 0x115F
// takes 2 columns and 0x1160 takes 0, 0x11FF takes 0 and 0x1200 takes 1.
TEST(CharacterWidth, FollowsTheUnicodeDataAtTheEdgesOfItsClasses) {
    // Rows are in ascending order of code point. The widths hold for Unicode 15.0: 0x1FAE8 is
    // expected to take 2 columns and its unassigned neighbour 0x1FAE9 none, so newer data that
    // assigns such a point changes its row. Being unassigned outranks a reserved East Asian width,
    // which is why 0x2A6E0 expects 0 although its range is set aside as wide.
    const WidthCase cases[] = {
        {0x0000, 0, "NUL, a control"},
        {0x0020, 1, "SPACE"},
        {0x007E, 1, "TILDE, the last of ASCII's printable characters"},
        {0x007F, 0, "DEL, a control"},
        {0x009F, 0, "the last C1 control"},
        {0x00A0, 1, "NO-BREAK SPACE"},
        {0x00A1, 1, "of ambiguous width"},
        {0x00AD, 1, "SOFT HYPHEN, a format character that shows"},
        {0x02FF, 1, "the last spacing modifier letter"},
        {0x0300, 0, "the first combining mark (Mn)"},
        {0x036F, 0, "the last combining diacritical mark"},
        {0x0378, 0, "unassigned"},
        {0x0488, 0, "an enclosing mark (Me)"},
        {0x0600, 1, "ARABIC NUMBER SIGN, a prepended concatenation mark"},
        {0x061C, 0, "ARABIC LETTER MARK, a format character"},
        {0x0903, 1, "DEVANAGARI SIGN VISARGA, a spacing mark (Mc)"},
        {0x0941, 0, "a nonspacing vowel sign (Mn)"},
        {0x1100, 2, "the first Hangul initial consonant, wide"},
        {0x115F, 2, "HANGUL CHOSEONG FILLER, wide"},
        {0x1160, 0, "HANGUL JUNGSEONG FILLER, the first medial vowel"},
        {0x11A7, 0, "the last medial vowel of the first block"},
        {0x11A8, 0, "the first final consonant"},
        {0x11FF, 0, "the last final consonant of the first block"},
        {0x1200, 1, "ETHIOPIC SYLLABLE HA, after the Jamo"},
        {0x200A, 1, "HAIR SPACE"},
        {0x200B, 0, "ZERO WIDTH SPACE"},
        {0x200C, 0, "ZERO WIDTH NON-JOINER"},
        {0x200D, 0, "ZERO WIDTH JOINER"},
        {0x200F, 0, "RIGHT-TO-LEFT MARK"},
        {0x2010, 1, "HYPHEN, of ambiguous width"},
        {0x2028, 0, "LINE SEPARATOR"},
        {0x2029, 0, "PARAGRAPH SEPARATOR"},
        {0x2060, 0, "WORD JOINER"},
        {0x2065, 0, "unassigned among the format characters"},
        {0x231A, 2, "WATCH, an emoji of emoji presentation"},
        {0x2328, 1, "KEYBOARD, an emoji of text presentation"},
        {0x263A, 1, "WHITE SMILING FACE, an emoji of text presentation"},
        {0x2764, 1, "HEAVY BLACK HEART, an emoji of text presentation"},
        {0x2B50, 2, "WHITE MEDIUM STAR, an emoji of emoji presentation"},
        {0x3000, 2, "IDEOGRAPHIC SPACE, fullwidth"},
        {0x3029, 2, "HANGZHOU NUMERAL NINE, wide"},
        {0x302A, 0, "a combining mark among the wide characters"},
        {0x3099, 0, "the combining kana voiced sound mark"},
        {0x3248, 1, "a circled number on a black square, of ambiguous width"},
        {0x4DBF, 2, "the last ideograph of extension A"},
        {0x4DC0, 1, "the first Yijing hexagram, neutral"},
        {0x4E00, 2, "the first CJK unified ideograph"},
        {0x9FFF, 2, "the last CJK unified ideograph"},
        {0xA4D0, 1, "LISU LETTER BA, after the Yi radicals"},
        {0xAC00, 2, "the first Hangul syllable"},
        {0xD7A3, 2, "the last Hangul syllable"},
        {0xD7A4, 0, "unassigned after the syllables"},
        {0xD7B0, 0, "the first medial vowel of the extended block"},
        {0xD7C6, 0, "the last medial vowel of the extended block"},
        {0xD7CB, 0, "the first final consonant of the extended block"},
        {0xD7FB, 0, "the last final consonant of the extended block"},
        {0xD800, 0, "a surrogate"},
        {0xE000, 1, "the first private use character"},
        {0xFE00, 0, "VARIATION SELECTOR-1"},
        {0xFE0F, 0, "VARIATION SELECTOR-16, the emoji presentation selector"},
        {0xFE10, 2, "a vertical form, wide"},
        {0xFE20, 0, "a combining half mark"},
        {0xFEFF, 0, "ZERO WIDTH NO-BREAK SPACE"},
        {0xFF00, 0, "unassigned before the fullwidth forms"},
        {0xFF01, 2, "the first fullwidth form"},
        {0xFF11, 2, "FULLWIDTH DIGIT ONE"},
        {0xFF60, 2, "the last fullwidth form of the first block"},
        {0xFF61, 1, "the first halfwidth form"},
        {0xFFA0, 1, "HALFWIDTH HANGUL FILLER"},
        {0xFFE0, 2, "FULLWIDTH CENT SIGN"},
        {0xFFF9, 0, "an interlinear annotation character, a format character"},
        {0xFFFD, 1, "REPLACEMENT CHARACTER"},
        {0xFFFE, 0, "a noncharacter"},
        {0x1F004, 2, "MAHJONG TILE RED DRAGON, an emoji of emoji presentation"},
        {0x1F1E5, 0, "unassigned before the regional indicators"},
        {0x1F1E6, 1, "the first regional indicator, East Asian neutral"},
        {0x1F1FF, 1, "the last regional indicator"},
        {0x1F200, 2, "SQUARE HIRAGANA HOKA, wide"},
        {0x1F321, 1, "THERMOMETER, an emoji of text presentation"},
        {0x1F32D, 2, "HOT DOG, an emoji of emoji presentation"},
        {0x1F3FB, 2, "an emoji modifier, the lightest skin tone"},
        {0x1F600, 2, "GRINNING FACE"},
        {0x1FAE8, 2, "SHAKING FACE, new in Unicode 15.0"},
        {0x1FAE9, 0, "unassigned in Unicode 15.0"},
        {0x20000, 2, "the first ideograph of plane 2"},
        {0x2A6DF, 2, "the last ideograph of extension B"},
        {0x2A6E0, 0, "unassigned in plane 2, though reserved as wide"},
        {0x323AF, 2, "the last ideograph of extension H"},
        {0x323B0, 0, "unassigned after it"},
        {0xE0001, 0, "LANGUAGE TAG, a format character"},
        {0xE007F, 0, "CANCEL TAG"},
        {0xE0100, 0, "VARIATION SELECTOR-17"},
        {0xE01EF, 0, "VARIATION SELECTOR-256"},
        {0xF0000, 1, "the first private use character of plane 15"},
        {0x10FFFD, 1, "the last private use character"},
        {0x10FFFF, 0, "the last code point, a noncharacter"},
        {0x110000, 0, "above the code space"},
    };
    for (const WidthCase& c : cases) {
        // EXPECT_EQ rather than ASSERT_EQ lets the loop go on, so one run reports each row that
        // differs. The cast makes the stream print a number, padded to four digits: 0x20 shows as
        // U+0020, while 0x1F600 keeps its five. The width setting lasts for that one number, so
        // the description after it is not padded.
        EXPECT_EQ(console::columnsOf(c.point), c.columns)
            << "U+" << std::hex << std::uppercase << std::setw(4) << std::setfill('0')
            << static_cast<unsigned>(c.point) << ": " << c.what;
    }
}

// A key that types a character is as wide as that character, and a key that types none takes no
// columns. A width of 0 therefore does not tell the two apart: the combining accent 0x0301 gives 0
// just as Ctrl-A and Enter do.
TEST(CharacterWidth, OfAKeyIsThatOfTheCharacterItTypes) {
    using console::characterKeyOf;
    EXPECT_EQ(console::columnsOf(console::characterKey('7')), 1U);
    EXPECT_EQ(console::columnsOf(characterKeyOf(0x00E9)), 1U);
    EXPECT_EQ(console::columnsOf(characterKeyOf(0x0301)), 0U);
    EXPECT_EQ(console::columnsOf(characterKeyOf(0xFF11)), 2U);
    EXPECT_EQ(console::columnsOf(characterKeyOf(0x1F600)), 2U);
    // From here on the keys carry no printable character, so there is nothing to take up a column.
    EXPECT_EQ(console::columnsOf(console::ctrl('A')), 0U);
    EXPECT_EQ(console::columnsOf(console::keyOf(console::KeyKind::enter)), 0U);
    // Apart from the plain letter 0x41, these are the edges of the UTF-8 lengths: 0x7F is the last
    // point of one byte, 0x80 and 0x7FF bound two bytes, 0x800 and 0xFFFF three, 0x10000 and
    // 0x10FFFF four. A key that lost or mixed up bits at a change of length would fail here.
    for (const char32_t point :
         {0x41U, 0x7FU, 0x80U, 0x7FFU, 0x800U, 0xFFFFU, 0x10000U, 0x10FFFFU}) {
        // Only the round trip is checked, not the width, so DEL and the noncharacters 0xFFFF and
        // 0x10FFFF must come back unchanged too.
        EXPECT_EQ(characterKeyOf(point).codePoint(), point) << std::hex << static_cast<unsigned>(point);
    }
}

} // namespace
