// SPDX-License-Identifier: MIT
#include "console/NumberReader.hpp"

#include "support/PieceSource.hpp"
#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using console::NumberRead;
using console::ReadStatus;
using testing_support::PieceSource;

struct ParseCase {
    const char* run;
    // Empty where the run is no number, which keeps a refused run apart from a real 0.
    std::optional<std::int32_t> value;
};

// GoogleTest finds this function through the namespace of its argument and uses it to print a
// case, so it has to stay beside the type.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << testing_support::escaped(c.run) << " gives ";
    if (c.value) {
        *out << *c.value;
    } else {
        *out << "no number";
    }
}

class ParseNumber : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumber, GivesTheValueOfAWellFormedRunAndNothingOtherwise) {
    EXPECT_EQ(console::parseNumber(GetParam().run), GetParam().value) << GetParam().run;
}

// Decimal runs reach from -2147483647 to 2147483647, so -2147483648 is refused although the type
// could hold it. After $ the digits give a pattern of 32 bits: $FFFFFFFF is -1 and $80000000 is
// INT32_MIN. Leading zeros do not count towards the size. One sign may stand before the $, but
// none after it.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseNumber,
    ::testing::Values(
        ParseCase{"49", 49}, ParseCase{"+49", 49}, ParseCase{"$31", 49}, ParseCase{"0049", 49},
        ParseCase{"$ff", 255}, ParseCase{"$FF", 255}, ParseCase{"-7", -7}, ParseCase{"0", 0},
        ParseCase{"-0", 0}, ParseCase{"2147483647", 2147483647},
        ParseCase{"-2147483647", -2147483647}, ParseCase{"$7fffffff", 2147483647},
        ParseCase{"$FFFFFFFF", -1}, ParseCase{"$80000000", INT32_MIN}, ParseCase{"-$ff", -255},
        ParseCase{"+$10", 16}, ParseCase{"$000000000001", 1}, ParseCase{"12a", {}},
        ParseCase{"+", {}}, ParseCase{"-", {}}, ParseCase{"$", {}}, ParseCase{"-$", {}},
        ParseCase{"", {}}, ParseCase{"2147483648", {}}, ParseCase{"-2147483648", {}},
        ParseCase{"99999999999999999999", {}}, ParseCase{"$100000000", {}}, ParseCase{"$fg", {}},
        ParseCase{"ff", {}}, ParseCase{"abc", {}}, ParseCase{"+-1", {}}, ParseCase{"--1", {}},
        ParseCase{"1+", {}}, ParseCase{"$-1", {}}, ParseCase{"4$9", {}}, ParseCase{"\x80", {}}),
    [](const ::testing::TestParamInfo<ParseCase>& test) {
        // Names must be unique and made of letters, digits and underscores, which runs such as +
        // and - are not, so the run is put into words.
        return testing_support::spelledOut(test.param.run);
    });

struct StreamCase {
    const char* name;
    std::string input;
    // Checked in order from the start. Input after the last read listed is not looked at.
    std::vector<NumberRead> reads;
};

// Shows at most 60 bytes of the input, as one of the streams is over 5000 bytes long.
void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.name << ": " << testing_support::escaped(c.input.substr(0, 60))
         << (c.input.size() > 60 ? "..." : "") << ", " << c.reads.size() << " reads";
}

class ReadNumbers : public ::testing::TestWithParam<std::tuple<StreamCase, std::size_t>> {};

TEST_P(ReadNumbers, SplitsInputIntoRunsWhateverThePieceSize) {
    const auto& [stream, piece] = GetParam();
    PieceSource source(stream.input, piece);
    for (const NumberRead& expected : stream.reads) {
        // Only the source is carried from one read to the next, so a byte lost or read twice shows
        // up in a later value.
        const NumberRead read = console::readNumberFrom(source);
        EXPECT_EQ(read.value, expected.value) << stream.name;
        EXPECT_EQ(read.status, expected.status) << stream.name;
    }
}

constexpr NumberRead number(std::int32_t value) {
    return {value, ReadStatus::number};
}
// Has the value 0, as does endOfInput, so only the status tells either from a 0 that was typed.
constexpr NumberRead malformed{0, ReadStatus::malformed};
constexpr NumberRead endOfInput{0, ReadStatus::endOfInput};

// A run keeps its first 32 bytes. After 31 zeros only the 4 of 49 fits, so the value is 4, and a 1
// with 31 zeros is too large and malformed. The last stream gives its length, 6, because the
// literal holds a NUL. DEL does not separate there: it belongs to the run of the 3 and spoils it.
const StreamCase streams[] = {
    {"blanks and line ends",
     "  5\r\n\t17 \x01 23\n\n30\r\n",
     {number(5), number(17), number(23), number(30), endOfInput}},
    {"31 zeros then 49 keeps 32 bytes", std::string(31, '0') + "49 7", {number(4), number(7)}},
    {"a long run is dropped after 32 bytes",
     "1" + std::string(5000, '0') + " 8",
     {malformed, number(8)}},
    {"a long run of digits of a good prefix", std::string(40, '0') + " 3", {number(0), number(3)}},
    {"bad runs read as 0",
     "abc 12a + $ 5",
     {malformed, malformed, malformed, malformed, number(5)}},
    {"end of input inside a run ends it", "12", {number(12), endOfInput}},
    {"end of input after blanks", "   \r\n  ", {endOfInput, endOfInput}},
    {"every control byte separates",
     std::string("1\x00"
                 "2\x1f"
                 "3\x7f",
                 6),
     {number(1), number(2), malformed}},
};

// Pieces of one byte put a cut between any two bytes, and pieces of three cut some runs in the
// middle. Even 4096 does not hold the longest stream in one piece. Eight streams in three sizes
// make 24 tests.
INSTANTIATE_TEST_SUITE_P(Streams, ReadNumbers,
                         ::testing::Combine(::testing::ValuesIn(streams),
                                            ::testing::Values(std::size_t{1}, std::size_t{3},
                                                              std::size_t{4096})),
                         [](const auto& test) {
                             return testing_support::nameOf(std::get<0>(test.param).name) +
                                    "_in_pieces_of_" + std::to_string(std::get<1>(test.param));
                         });

TEST(EndInputLine, DiscardsTheRestOfTheLineAndOneLineEnd) {
    struct Case {
        std::string input;
        std::vector<NumberRead> after;
    };
    // A CR alone ends the line too, and without a line end all the input is used up. Where an
    // empty line follows, the next read passes over it as blanks and finds the 10.
    const Case cases[] = {
        {" 7 8 9\r\n10", {number(10)}},       {" 7 8 9\n10", {number(10)}},
        {" 7\r\n\r\n10", {number(10)}},       {"\r11", {number(11)}},
        {"no line end at all", {endOfInput}}, {std::string(100000, 'x') + "\n12", {number(12)}},
    };
    for (const Case& c : cases) {
        // With pieces of one byte the CR and the LF arrive apart and must still count as one line
        // end.
        for (const std::size_t piece : {1UL, 7UL, 4096UL}) {
            PieceSource source(c.input, piece);
            console::endInputLineFrom(source);
            for (const NumberRead& expected : c.after) {
                const NumberRead read = console::readNumberFrom(source);
                EXPECT_EQ(read.value, expected.value)
                    << c.input.substr(0, 20) << " piece " << piece;
                EXPECT_EQ(read.status, expected.status);
            }
        }
    }
}

} // namespace
