// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace console {

// The longest terminal name that ncurses looks up.
inline constexpr std::size_t maxTerminalName = 512;

// The files that may hold the compiled terminfo entry of a terminal, in the
// order in which ncurses looks at them. The directories are those of
// $TERMINFO, $HOME/.terminfo, $TERMINFO_DIRS, the system's list and the
// system's default directory, in that order, each text split at its colons
// as ncurses splits them all; an empty element is the default directory. In
// each directory the entry of `xterm` is x/xterm; after all of them, each
// is tried again for 78/xterm, the first byte in two hex digits, as ncurses
// names its files on systems whose file names ignore case. A name that is
// empty, `.` or `..`, holds a slash or a colon, or is longer than
// maxTerminalName is no entry's.
class TermInfoSearch {
  public:
    // What the search starts from: the environment's variables, null where
    // they are unset, and the system's directories.
    struct Places {
        const char* term = nullptr;
        const char* terminfo = nullptr;
        const char* home = nullptr;
        const char* terminfoDirs = nullptr;
        // Colon-separated, as ncurses was built with them.
        std::string_view systemDirs;
        std::string_view defaultDir;
    };

    // A search for the entry of `places.term`; its paths are made in `room`.
    TermInfoSearch(const Places& places, std::span<char> room);

    // The path of the next file to look at, NUL-terminated in the room, or
    // null after the last. A path too long for the room is passed over.
    const char* next();

  private:
    bool nextDirectory(std::string_view& directory, std::string_view& suffix);
    bool makePath(std::string_view directory, std::string_view suffix);

    // The texts of the five sources of directories, and whether each is set.
    static constexpr std::size_t sourceCount = 5;
    std::string_view name_;
    std::string_view sources_[sourceCount];
    bool present_[sourceCount] = {};
    std::string_view defaultDir_;
    std::span<char> room_;
    // Where the search stands: the kind of file name (0: x/xterm, 1:
    // 78/xterm, 2: done), the source and what is left of its text.
    int pass_ = 0;
    std::size_t source_ = 0;
    bool inSource_ = false;
    std::string_view rest_;
};

} // namespace console
