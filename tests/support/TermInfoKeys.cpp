// SPDX-License-Identifier: MIT
#include "support/TermInfoKeys.hpp"

#include "support/TermInfoKeyList.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace testing_support {

namespace {

// Every name of every description, and the file that it names: aliases
// are links to the same file.
std::map<std::string, std::pair<dev_t, ino_t>> entryNames() {
    std::map<std::string, std::pair<dev_t, ino_t>> names;
    for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code error;
        // With the error code, a directory that does not exist gives an empty loop instead of an
        // exception.
        for (const auto& file : std::filesystem::recursive_directory_iterator(directory, error)) {
            struct stat status {};
            // Entries lie in directories named by one letter or by two hex digits, such as x or
            // 78; files elsewhere are passed over.
            if (file.path().parent_path().filename().string().size() <= 2 &&
                ::stat(file.path().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
                // emplace() keeps the first file found for a name, so the earlier directories in
                // the list win.
                names.emplace(file.path().filename().string(),
                              std::make_pair(status.st_dev, status.st_ino));
            }
        }
    }
    return names;
}

} // namespace

std::optional<KeyList> entryKeys(const std::string& name) {
    int error = 0;
    if (::setupterm(name.c_str(), -1, &error) != 0) {
        return std::nullopt;
    }
    // keysOf() copies the strings, so the list outlives the terminal freed next.
    KeyList keys = keysOf(cur_term->type, false);
    ::del_curterm(cur_term);
    return keys;
}

std::vector<TermInfoEntry> installedEntries() {
    std::vector<TermInfoEntry> entries;
    std::map<std::pair<dev_t, ino_t>, std::size_t> descriptions;
    for (const auto& [name, file] : entryNames()) {
        auto keys = entryKeys(name);
        if (!keys) {
            continue;
        }
        // A file seen first gets the next number, and an alias gets the number its file already
        // has: names a, b and c, with b a link to a, give 0, 0 and 1.
        entries.push_back({name, descriptions.emplace(file, descriptions.size()).first->second,
                           std::move(*keys)});
    }
    return entries;
}

} // namespace testing_support
