// SPDX-License-Identifier: MIT
// The terminal's key table and what the echo knows of its screen, read from
// its terminfo entry in the game's own process: the file found as ncurses
// finds it, opened so that nothing can block or take the terminal, and read
// by the game's own reader.
#include "console/platform/posix/TermInfo.hpp"

#include "console/FixedBuffer.hpp"
#include "console/input/KeyExceptions.hpp"
#include "console/input/TermInfoEntry.hpp"
#include "console/input/TermInfoSearch.hpp"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The environment, which POSIX leaves the program to declare.
extern char** environ; // NOLINT(readability-redundant-declaration)

namespace console::platform::posix {

namespace {

// ZANTIL_TERMINFO_DIRS and ZANTIL_TERMINFO_DEFAULT: where the system's
// ncurses looks, set when the build is configured.
constexpr std::string_view systemDirs = ZANTIL_TERMINFO_DIRS;
constexpr std::string_view defaultDir = ZANTIL_TERMINFO_DEFAULT;

// The entry as read, and a byte more, which tells a file that grew too large
// after it was looked at. Untouched, it costs no memory. Its bytes begin a
// page, so that an entry of up to 4,096 bytes takes one: the room is a page
// larger and its start rounded up, as an array aligned to a page would align
// all of the program's data and make its file a page larger.
constexpr std::size_t pageSize = 4096;
constexpr std::size_t entryRoom = maxEntryBytes + 1;
char entryPages[entryRoom + pageSize];

char* entryBytes() {
    const auto at = reinterpret_cast<std::uintptr_t>(&entryPages[0]);
    return entryPages + (pageSize - at % pageSize) % pageSize;
}

// The bytes of the regular file at `path`, if it is one of no more than
// maxEntryBytes bytes and reads without error.
bool readEntryFile(const char* path, std::string_view& bytes) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char* const entry = entryBytes();
    struct stat status {};
    bool failed = ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
                  status.st_size > static_cast<off_t>(maxEntryBytes);
    const auto size = failed ? 0 : static_cast<std::size_t>(status.st_size);
    std::size_t got = 0;
    while (!failed && got < size) {
        const auto count = ::read(fd, entry + got, entryRoom - got);
        if (count == 0) {
            break;
        }
        if (count < 0) {
            failed = errno != EINTR;
            continue;
        }
        got += static_cast<std::size_t>(count);
    }
    ::close(fd);
    bytes = {entry, got};
    return !failed && got <= maxEntryBytes;
}

// The variables that the search starts from, null where unset.
struct Variables {
    const char* term = nullptr;
    const char* terminfo = nullptr;
    const char* home = nullptr;
    const char* terminfoDirs = nullptr;
};

bool startsWith(const char* text, std::string_view prefix) {
    for (const char ch : prefix) {
        if (*text++ != ch) {
            return false;
        }
    }
    return true;
}

// The variables, found in one pass over the environment. std::getenv, once
// for each, would fault in 64 KB of the C library's string functions that
// nothing else of the game touches.
Variables environmentVariables() {
    Variables found;
    const std::pair<std::string_view, const char**> wanted[] = {
        {"TERM=", &found.term},
        {"TERMINFO=", &found.terminfo},
        {"HOME=", &found.home},
        {"TERMINFO_DIRS=", &found.terminfoDirs}};
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
        if (**variable != 'T' && **variable != 'H') {
            continue; // the first letter of none of them
        }
        for (const auto& [name, value] : wanted) {
            if (*value == nullptr && startsWith(*variable, name)) {
                *value = *variable + name.size();
            }
        }
    }
    return found;
}

} // namespace

FoundEntry findEntry(const char* term, const char* terminfo, const char* home,
                     const char* terminfoDirs, std::span<char> pathRoom) {
    TermInfoSearch search({term, terminfo, home, terminfoDirs, systemDirs, defaultDir}, pathRoom);
    while (const char* path = search.next()) {
        std::string_view bytes;
        if (readEntryFile(path, bytes)) {
            if (const TermInfoEntry entry(bytes); entry.valid()) {
                return {path, entry};
            }
        }
    }
    return {};
}

namespace {

// The three things the game takes from its terminal's entry.
struct TerminalFacts {
    const KeyTable* keys = nullptr;
    bool wrapsBack = false;
    FixedBuffer<32> cursorUp;
};

const TerminalFacts& terminalFacts() {
    static KeyTable table;
    static const TerminalFacts facts = [] {
        TerminalFacts read;
        const Variables variables = environmentVariables();
        // On the stack, whose pages the game has used already.
        char pathRoom[maxEntryPath];
        const FoundEntry found = findEntry(variables.term, variables.terminfo, variables.home,
                                           variables.terminfoDirs, pathRoom);
        if (found.path.empty()) {
            return read;
        }
        addKeyExceptions(table, found.entry);
        read.keys = &table;
        read.wrapsBack = found.entry.wrapsBack();
        if (found.entry.cursorUp().size() <= read.cursorUp.room()) {
            read.cursorUp.append(found.entry.cursorUp());
        }
        return read;
    }();
    return facts;
}

} // namespace

const KeyTable* terminalKeyTable() {
    return terminalFacts().keys;
}

bool terminalWrapsBack() {
    return terminalFacts().wrapsBack;
}

std::string_view terminalCursorUp() {
    return terminalFacts().cursorUp.view();
}

} // namespace console::platform::posix
