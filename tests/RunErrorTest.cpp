// SPDX-License-Identifier: MIT
#include "console/RunError.hpp"

#include <gtest/gtest.h>
#include <set>

namespace {

// Checks the text of a runtime error report and the location printed in it, which pairs a code for
// the source file with a line number.
TEST(RuntimeErrorReport, HasTheFixedFormWithThreeDigitsAndHexLocation) {
    struct Case {
        int number;
        console::ErrorLocation where;
        std::string_view report;
    };
    // The number is padded to three digits, so 2 becomes 002, and each half of the location to
    // four upper-case hex digits, so 0x19 becomes 0019.
    const Case cases[] = {
        {201, {0x57B6, 0x0019}, "Runtime error 201 at 57B6:0019.\r\n"},
        {106, {0x0000, 0xFFFF}, "Runtime error 106 at 0000:FFFF.\r\n"},
        {2, {0xABCD, 0x00EF}, "Runtime error 002 at ABCD:00EF.\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console::runtimeErrorReport(c.number, c.where).view(), c.report);
    }
}

TEST(ErrorLocation, IsTheSameWhereverTheTreeIsBuiltAndDiffersBetweenSites) {
    // Only the last part of the path counts, after a slash or a backslash.
    EXPECT_EQ(console::fileCode("/a/b/game/Game.cpp"), console::fileCode("Game.cpp"));
    EXPECT_EQ(console::fileCode("C:\\src\\game\\Game.cpp"), console::fileCode("Game.cpp"));
    const auto here = console::errorLocation(console::CheckSite::here());
    // This must stay on the line right after `here`: the test expects their line numbers to differ
    // by one.
    const auto there = console::errorLocation(console::CheckSite::here());
    EXPECT_EQ(here.file, there.file);
    EXPECT_EQ(there.line, here.line + 1);
    std::set<std::uint16_t> codes;
    for (const char* name : {"Game.cpp", "Draw.cpp", "Score.cpp", "Console.cpp", "Types.hpp"}) {
        codes.insert(console::fileCode(name));
    }
    // The set drops duplicates, so a smaller size means that two names share a code.
    EXPECT_EQ(codes.size(), 5U) << "each file with check sites needs a code of its own";
}

TEST(ErrorLocation, FileCodesMatchTheDocumentedTable) {
    EXPECT_EQ(console::fileCode("game/Game.cpp"), 0x57B6);
    EXPECT_EQ(console::fileCode("game/Draw.cpp"), 0xF750);
    EXPECT_EQ(console::fileCode("game/Score.cpp"), 0xBFF0);
    EXPECT_EQ(console::fileCode("console/Console.cpp"), 0xC959);
}

} // namespace
