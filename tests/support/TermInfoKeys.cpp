// SPDX-License-Identifier: MIT
#include "support/TermInfoKeys.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <term.h>

#undef lines
#undef columns

namespace testing_support {

namespace {

// Every name of every description, and the file that it names: aliases
// are links to the same file.
std::map<std::string, std::pair<dev_t, ino_t>> entryNames() {
    std::map<std::string, std::pair<dev_t, ino_t>> names;
    for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code error;
        for (const auto& file : std::filesystem::recursive_directory_iterator(directory, error)) {
            struct stat status {};
            if (file.path().parent_path().filename().string().size() <= 2 &&
                ::stat(file.path().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
                names.emplace(file.path().filename().string(),
                              std::make_pair(status.st_dev, status.st_ino));
            }
        }
    }
    return names;
}

} // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> entryKeys(const std::string& name) {
    int error = 0;
    if (::setupterm(name.c_str(), -1, &error) != 0) {
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> keys;
    const TERMTYPE& type = cur_term->type;
    const int standard = type.num_Strings - type.ext_Strings;
    for (int i = 0; i < type.num_Strings; ++i) {
        const char* capability =
            i < standard ? strnames[i]
                         : type.ext_Names[type.ext_Booleans + type.ext_Numbers + i - standard];
        const char* value = type.Strings[i];
        if (capability[0] == 'k' && value != nullptr &&
            reinterpret_cast<std::intptr_t>(value) != -1 && value[0] != '\0') {
            keys.emplace_back(capability, value);
        }
    }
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
        entries.push_back({name, descriptions.emplace(file, descriptions.size()).first->second,
                           std::move(*keys)});
    }
    return entries;
}

} // namespace testing_support
