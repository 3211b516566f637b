// SPDX-License-Identifier: MIT
#include "console/input/TermInfoSearch.hpp"

#include <algorithm>
#include <cstring>

namespace console {

namespace {

// The sources of directories, in their order.
enum Source : std::size_t { terminfo, home, terminfoDirs, systemDirs, defaultDir };

constexpr std::string_view homeDirectory = "/.terminfo";
constexpr int passes = 2;

bool namesNoEntry(std::string_view name) {
    // One look at each byte: find_first_of would call memchr for each.
    return name.empty() || name == "." || name == ".." || name.size() > maxTerminalName ||
           std::any_of(name.begin(), name.end(), [](char ch) { return ch == '/' || ch == ':'; });
}

// An environment variable as ncurses takes it: unset or empty is none.
std::string_view setOrNone(const char* value) {
    return value != nullptr ? std::string_view(value) : std::string_view();
}

} // namespace

// Only views are kept, so the texts in `places` and the room must outlive the search.
TermInfoSearch::TermInfoSearch(const Places& places, std::span<char> room)
    : name_(setOrNone(places.term)), defaultDir_(places.defaultDir), room_(room) {
    sources_[terminfo] = setOrNone(places.terminfo);
    sources_[home] = setOrNone(places.home);
    sources_[terminfoDirs] = setOrNone(places.terminfoDirs);
    sources_[systemDirs] = places.systemDirs;
    sources_[defaultDir] = places.defaultDir;
    for (std::size_t source = 0; source < sourceCount; ++source) {
        present_[source] = !sources_[source].empty();
    }
    // HOME counts even when empty: its directory is then /.terminfo.
    present_[home] = places.home != nullptr;
    // Starts the search as finished, so that next() returns null at once.
    if (namesNoEntry(name_)) {
        pass_ = passes;
    }
}

// Each path is written over the one before, so a caller must be done with a path before asking for
// the next.
const char* TermInfoSearch::next() {
    while (pass_ < passes) {
        std::string_view directory;
        std::string_view suffix;
        if (!nextDirectory(directory, suffix)) {
            // inSource_ is false by now, so going back to source 0 loads every text afresh for the
            // second kind of file name.
            ++pass_;
            source_ = 0;
            continue;
        }
        if (makePath(directory, suffix)) {
            return room_.data();
        }
    }
    return nullptr;
}

bool TermInfoSearch::nextDirectory(std::string_view& directory, std::string_view& suffix) {
    while (!inSource_) {
        if (source_ == sourceCount) {
            return false;
        }
        inSource_ = present_[source_];
        rest_ = sources_[source_];
        if (!inSource_) {
            ++source_;
        }
    }
    // A look at each byte: find() would call memchr for each directory.
    std::size_t colon = 0;
    while (colon < rest_.size() && rest_[colon] != ':') {
        ++colon;
    }
    const bool last = colon == rest_.size();
    directory = {rest_.data(), colon};
    // The home directory's name ends its source's text.
    suffix = last && source_ == home ? homeDirectory : std::string_view();
    if (last) {
        inSource_ = false;
        ++source_;
    } else {
        rest_.remove_prefix(colon + 1);
    }
    if (directory.empty() && suffix.empty()) {
        directory = defaultDir_;
    }
    return true;
}

bool TermInfoSearch::makePath(std::string_view directory, std::string_view suffix) {
    static constexpr char hex[] = "0123456789abcdef";
    const auto first = static_cast<unsigned char>(name_[0]);
    const std::size_t leafSize = pass_ == 0 ? 1 : 2;
    // The directory, its suffix, then /x/xterm or /78/xterm, and the NUL.
    const std::size_t length = directory.size() + suffix.size() + leafSize + name_.size() + 3;
    if (length > room_.size()) {
        return false;
    }
    char* at = room_.data();
    // The long parts in one copy each, the short ones a byte at a time.
    const auto append = [&at](std::string_view part) {
        if (!part.empty()) {
            std::memcpy(at, part.data(), part.size());
            at += part.size();
        }
    };
    append(directory);
    append(suffix);
    *at++ = '/';
    if (pass_ == 0) {
        *at++ = name_[0];
    } else {
        *at++ = hex[first >> 4U];
        *at++ = hex[first & 0xFU];
    }
    *at++ = '/';
    append(name_);
    *at = '\0';
    return true;
}

} // namespace console
