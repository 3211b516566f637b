// SPDX-License-Identifier: MIT
// The terminal's entry as the built program reads it, in a pseudo-terminal
// with TERMINFO naming entries compiled here: an entry that is none (garbled,
// cut short, a FIFO) leaves the keys to the generic grammar at once and
// prints nothing; every key string of an entry counts, however long, however
// many there are, and however large the entry.

#include "support/Dialogue.hpp"
#include "support/TermInfoFiles.hpp"
#include "support/TerminalRun.hpp"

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

// An entry whose Enter, Backspace and an extended key are `length` bytes
// long: ESC z and letters, which the generic grammar reads as Alt-z and
// letters typed.
std::string longKeysSource(std::size_t length) {
    const auto key = [&](char letter) { return "\\Ez" + std::string(length - 2, letter); };
    return "zl|an entry of long keys,\n\tkent=" + key('e') + ", kbs=" + key('b') +
           ", kxlong=" + key('x') + ",\n";
}

// Types the keys of the entry of longKeysSource(length) compiled into
// `directory`: its Backspace, its extended key and its Enter.
void expectLongKeys(const TemporaryDirectory& directory, std::size_t length, bool byteByByte) {
    const auto key = [&](char letter) { return "\x1bz" + std::string(length - 2, letter); };
    TerminalRun run(entryOptions(directory, "zl"));
    expectTicket(run, "19" + key('b') + " 2 3 4 5 6" + key('x') + key('e'), "19\b \b 2 3 4 5 6",
                 "1 2 3 4 5 6", byteByByte);
}

TEST(TermInfoLoad, KeysOf17To64BytesDoWhatTheEntrySays) {
    for (const std::size_t length : {17U, 32U, 33U, 64U}) {
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + " bytes" +
                         (byteByByte ? ", a byte at a time" : ""));
            TemporaryDirectory directory;
            ASSERT_TRUE(testing_support::compileEntry(directory.path(), longKeysSource(length)));
            expectLongKeys(directory, length, byteByByte);
        }
    }
}

// The same keys in entries of 16-bit numbers larger than 4,096 bytes: after
// other strings that push them all past byte 4,096, or before them, with
// only the extended key past it.
TEST(TermInfoLoad, KeysOfALegacyEntryLargerThan4096BytesDoWhatTheEntrySays) {
    using testing_support::Filler;
    for (const Filler filler : {Filler::standard, Filler::extended}) {
        SCOPED_TRACE(filler == Filler::standard ? "every key past byte 4,096"
                                                : "the extended key past byte 4,096");
        TemporaryDirectory directory;
        ASSERT_TRUE(testing_support::compileEntry(
            directory.path(), longKeysSource(17) + testing_support::fillerSource(filler)));
        const std::string bytes =
            testing_support::readBytes(testing_support::entryPath(directory.path(), "zl"));
        ASSERT_GT(bytes.size(), 4096U);
        ASSERT_EQ(bytes.compare(0, 2, "\x1a\x01"), 0) << "the format of 16-bit numbers";
        expectLongKeys(directory, 17, false);
    }
}

TEST(TermInfoLoad, KeysThatTheGrammarReadsOtherwiseDoWhatTheEntrySays) {
    // A Backspace that the grammar reads as an ignored key, an Enter that it
    // reads as the keypad's 1, an arrow that it reads as Ctrl-A and a letter,
    // and a key that it takes for the start of its own ESC [ 1 ~; beside them
    // an arrow of the grammar's.
    const std::string source = "zo|keys read otherwise,\n"
                               "\tkbs=\\E[3~, kent=\\EOq, kcuu1=^AA, kf0=\\E[1, kf2=\\E[1~, "
                               "kcud1=\\E[B,\n";
    for (const bool byteByByte : {false, true}) {
        SCOPED_TRACE(byteByByte ? "a byte at a time" : "at once");
        TemporaryDirectory directory;
        ASSERT_TRUE(testing_support::compileEntry(directory.path(), source));
        TerminalRun run(entryOptions(directory, "zo"));
        expectTicket(run,
                     "19\x1b[3~ 2\x01"
                     "A 3\x1b[1~ 4\x1b[1 5\x1b[B 6\x1bOq",
                     "19\b \b 2 3 4 5 6", "1 2 3 4 5 6", byteByByte);
    }
}

TEST(TermInfoLoad, AThousandLongKeysAreEachIgnoredWhole) {
    // More than 4,096 bytes: the format of 32-bit numbers, which a number
    // above 32,767 asks for.
    std::string source = "zk|an entry of many long keys,\n\tcolors#0x1000000,\n";
    std::string keys = "1";
    for (int i = 0; i < 1000; ++i) {
        const std::string number = std::to_string(1000 + i).substr(1);
        source.append("\tkx").append(number).append("=\\Ez").append(number).append(
            "abcdefghijklm,\n");
        keys.append("\x1bz").append(number).append("abcdefghijklm");
    }
    TemporaryDirectory directory;
    ASSERT_TRUE(testing_support::compileEntry(directory.path(), source));
    ASSERT_GT(fs::file_size(testing_support::entryPath(directory.path(), "zk")), 16384U);
    TerminalRun run(entryOptions(directory, "zk"));
    expectTicket(run, keys + " 2 3 4 5 6\r", "1 2 3 4 5 6");
}

} // namespace
