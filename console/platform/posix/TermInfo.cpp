// SPDX-License-Identifier: MIT
// The terminal's key table, read from its terminfo entry in the game's own
// process: the file found as ncurses finds it, opened so that nothing can
// block or take the terminal, and read by the game's own reader.
#include "console/platform/posix/TermInfo.hpp"

#include "console/input/TermInfoEntry.hpp"
#include "console/input/TermInfoSearch.hpp"

#include <cerrno>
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

// The room for a path: ncurses' own, PATH_MAX on Linux.
char pathRoom[4096];
// The entry as read, and a byte more, which tells a file that grew too large
// after it was looked at. Untouched, it costs no memory.
char entryBytes[maxEntryBytes + 1];

// The bytes of the regular file at `path`, if it is one of no more than
// maxEntryBytes bytes and reads without error.
bool readEntryFile(const char* path, std::string_view& bytes) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    bool failed = ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
                  status.st_size > static_cast<off_t>(maxEntryBytes);
    const auto size = failed ? 0 : static_cast<std::size_t>(status.st_size);
    std::size_t got = 0;
    while (!failed && got < size) {
        const auto count = ::read(fd, entryBytes + got, sizeof entryBytes - got);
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
    bytes = {entryBytes, got};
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
                     const char* terminfoDirs) {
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

FoundEntry terminalEntry() {
    const Variables variables = environmentVariables();
    return findEntry(variables.term, variables.terminfo, variables.home, variables.terminfoDirs);
}

const KeyTable* terminalKeyTable() {
    static KeyTable table;
    const Variables variables = environmentVariables();
    FoundEntry found =
        findEntry(variables.term, variables.terminfo, variables.home, variables.terminfoDirs);
    if (found.path.empty()) {
        return nullptr;
    }
    KeyString key;
    while (found.entry.next(key)) {
        table.add(key.name, key.bytes);
    }
    return &table;
}

} // namespace console::platform::posix
