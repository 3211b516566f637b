// SPDX-License-Identifier: MIT
// The terminal's entry as the built program reads it, in a pseudo-terminal
// with TERMINFO naming entries compiled here: an entry that is none (garbled,
// cut short, a FIFO) leaves the keys to the generic grammar at once and
// prints nothing.

#include "support/Dialogue.hpp"
#include "support/Program.hpp"
#include "support/TermInfoFiles.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::hasVerdict;
using testing_support::sameModes;
using testing_support::TemporaryDirectory;
using testing_support::TerminalRun;

constexpr const char* prompt = "Input 6 numbers (after each one press ENTER)\r\n";

testing_support::TerminalOptions entryOptions(const TemporaryDirectory& directory,
                                              const std::string& term) {
    return {.term = term, .environment = {{"TERMINFO", directory.path().string()}}};
}

// Types `keys`, in one write or a byte at a time, and expects `echo` as the
// echo of the line that they leave, and `numbers` as the ticket read.
void expectTicket(TerminalRun& run, const std::string& keys, const std::string& echo,
                  const std::string& numbers = "1 2 3 4 5 6", bool byteByByte = false) {
    ASSERT_TRUE(run.waitFor(prompt));
    if (byteByByte) {
        for (const char byte : keys) {
            run.type({&byte, 1});
            ::usleep(1000);
        }
    } else {
        run.type(keys);
    }
    ASSERT_TRUE(run.waitUntil(hasVerdict, 20s)) << testing::PrintToString(run.output());
    EXPECT_NE(run.output().find(std::string(prompt) + echo + "\r\n" + numbers + "\r\n"),
              std::string::npos)
        << testing::PrintToString(run.output());
    ASSERT_TRUE(run.waitAsleep());
    run.type("x");
    EXPECT_EQ(run.wait().status, 0);
    EXPECT_TRUE(sameModes(run.modes(), run.modesBefore()));
}

// Makes the offsets of the entry's strings negative: no offset that an
// entry may hold.
std::string garbled(std::string bytes) {
    const auto field = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8U));
    };
    std::size_t offsets = 12 + field(1) + field(2);
    offsets += (offsets & 1U) + 2 * field(3);
    for (std::size_t i = 0; i < field(4); ++i) {
        if (bytes.compare(offsets + 2 * i, 2, "\xff\xff") != 0) {
            bytes[offsets + 2 * i + 1] = '\x80';
        }
    }
    return bytes;
}

TEST(TermInfoLoad, AnEntryThatIsNoneLeavesTheKeysToTheGrammarAtOnceAndPrintsNothing) {
    // The entry's Backspace is ESC O p, which the generic grammar reads as the
    // keypad's 0: only without the entry does the ticket hold six numbers.
    const std::string source = "zn|an entry that is none,\n\tkbs=\\EOp, kcuu1=\\E[A,\n";
    const std::string keys = "1\x1b[A\x1bOp 2 3 4 5 6\r";
    const std::pair<const char*, std::function<void(const fs::path&, const std::string&)>>
        entries[] = {
            {"offsets that no entry holds",
             [](const fs::path& at, const std::string& entry) {
                 testing_support::writeBytes(at, garbled(entry));
             }},
            {"cut short",
             [](const fs::path& at, const std::string& entry) {
                 testing_support::writeBytes(at, entry.substr(0, entry.size() - 3));
             }},
            {"garbage",
             [](const fs::path& at, const std::string&) {
                 testing_support::writeBytes(at, std::string(1000, '\x9b'));
             }},
            {"a FIFO with no writer",
             [](const fs::path& at, const std::string&) { ::mkfifo(at.c_str(), 0600); }},
        };
    TemporaryDirectory compiled;
    ASSERT_TRUE(testing_support::compileEntry(compiled.path(), source));
    const std::string entry =
        testing_support::readBytes(testing_support::entryPath(compiled.path(), "zn"));
    for (const auto& [name, make] : entries) {
        SCOPED_TRACE(name);
        TemporaryDirectory directory;
        fs::create_directories(directory.path() / "z");
        make(testing_support::entryPath(directory.path(), "zn"), entry);
        TerminalRun run(entryOptions(directory, "zn"));
        expectTicket(run, keys, "10 2 3 4 5 6", "10 2 3 4 5 6");
    }
}

} // namespace
