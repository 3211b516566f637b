// SPDX-License-Identifier: MIT
// The search for a terminal's entry file, against ncurses' own: in each
// layout of TERMINFO, HOME, TERMINFO_DIRS and directories the game finds the
// file that infocmp finds. ncurses here names its files x/xterm only; where
// it finds none, the game looks for 78/xterm as well, the name that an
// ncurses built for file systems that ignore case gives the same file, and
// finds what that ncurses would: what infocmp finds in the same layout with
// each such directory named by its letter.

#include "console/input/TermInfoSearch.hpp"

#include "console/platform/posix/TermInfo.hpp"
#include "support/TermInfoFiles.hpp"
#include "support/TestNames.hpp"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::TemporaryDirectory;
using testing_support::TermInfoEnvironment;

// A layout: the files and directories made under the test's directory, which
// `@` stands for in every path and variable (and `%` for the way to it from
// the current directory), and the environment.
struct SearchCase {
    std::string name;
    // A path ending in / is a directory; any other, a copy of the entry.
    std::vector<std::string> made{};
    std::optional<std::string> terminfo{};
    std::optional<std::string> home{};
    std::optional<std::string> terminfoDirs{};
    std::string term = "zs";
};

std::string placed(const std::string& text, const fs::path& root) {
    std::string out;
    for (const char ch : text) {
        if (ch == '@') {
            out += root.string();
        } else if (ch == '%') {
            out += fs::relative(root, fs::current_path()).string();
        } else {
            out += ch;
        }
    }
    return out;
}

std::optional<std::string> placed(const std::optional<std::string>& text, const fs::path& root) {
    return text ? std::optional<std::string>(placed(*text, root)) : std::nullopt;
}

// A directory of two hex digits, as 78 for x, that holds an entry.
bool isHexLeaf(const fs::path& file) {
    const std::string leaf = file.parent_path().filename().string();
    return leaf.size() == 2 && std::isxdigit(static_cast<unsigned char>(leaf[0])) != 0 &&
           std::isxdigit(static_cast<unsigned char>(leaf[1])) != 0;
}

fs::path asLetterLeaf(const fs::path& file) {
    return isHexLeaf(file) ? file.parent_path().parent_path() /
                                 file.filename().string().substr(0, 1) / file.filename()
                           : file;
}

// Makes the layout under `root`, each entry's directory named by its letter
// where `letters`.
void make(const SearchCase& c, const fs::path& root, const std::string& entry, bool letters) {
    for (const std::string& made : c.made) {
        const fs::path path = placed(made, root);
        if (made.back() == '/') {
            fs::create_directories(path);
        } else {
            testing_support::writeBytes(letters ? asLetterLeaf(path) : path, entry);
        }
    }
}

TermInfoEnvironment environmentOf(const SearchCase& c, const fs::path& root) {
    return {placed(c.terminfo, root), placed(c.home, root), placed(c.terminfoDirs, root)};
}

// The file that ncurses finds, as described above.
std::string ncursesFinds(const SearchCase& c, const fs::path& root, const std::string& entry) {
    std::string found = testing_support::infocmpFile(c.term, environmentOf(c, root));
    if (!found.empty()) {
        return found;
    }
    TemporaryDirectory letters;
    make(c, letters.path(), entry, true);
    std::string there = testing_support::infocmpFile(c.term, environmentOf(c, letters.path()));
    if (there.rfind(letters.path().string(), 0) != 0) {
        return there;
    }
    there = root.string() + there.substr(letters.path().string().size());
    for (const std::string& made : c.made) {
        const fs::path path = placed(made, root);
        if (isHexLeaf(path) &&
            asLetterLeaf(path).lexically_normal() == fs::path(there).lexically_normal()) {
            return path.string();
        }
    }
    return there;
}

std::vector<SearchCase> searchCases() {
    std::vector<SearchCase> all = {
        {"TERMINFO alone", {"@/ti/z/zs"}, "@/ti"},
        {"TERMINFO before HOME", {"@/ti/z/zs", "@/h/.terminfo/z/zs"}, "@/ti", "@/h"},
        {"HOME where TERMINFO lacks the entry", {"@/ti/", "@/h/.terminfo/z/zs"}, "@/ti", "@/h"},
        {"HOME where TERMINFO names no directory", {"@/h/.terminfo/z/zs"}, "@/none", "@/h"},
        {"an empty TERMINFO is none", {"@/h/.terminfo/z/zs"}, "", "@/h"},
        {"HOME before TERMINFO_DIRS", {"@/h/.terminfo/z/zs", "@/a/z/zs"}, {}, "@/h", "@/a"},
        {"TERMINFO_DIRS in its order", {"@/b/z/zs", "@/c/z/zs"}, {}, "@/h", "@/a:@/b:@/c"},
        {"missing directories in TERMINFO_DIRS", {"@/c/z/zs"}, {}, {}, "@/m:@/n:@/c"},
        {"an empty element of TERMINFO_DIRS is the default directory, not the system's list",
         {"@/b/x/xterm"},
         {},
         {},
         ":@/b",
         "xterm"},
        {"an empty element of TERMINFO_DIRS is the default directory, not the last of the list",
         {"@/b/p/putty"},
         {},
         {},
         ":@/b",
         "putty"},
        {"an empty element at the end", {"@/b/z/zs"}, {}, {}, "@/b:"},
        {"an empty TERMINFO_DIRS is none", {"@/b/x/xterm"}, {}, {}, "", "xterm"},
        {"the system's directories last", {"@/b/"}, {}, {}, "@/b", "xterm"},
        {"TERMINFO split at its colons", {"@/b/z/zs"}, "@/m:@/b"},
        {"HOME split at its colons", {"@/x/z/zs"}, {}, "@/m:@/x"},
        {"an empty HOME", {"@/b/z/zs"}, {}, "", "@/b"},
        {"a directory with a slash at its end", {"@/b/z/zs"}, "@/b/"},
        {"a file where a directory should be", {"@/b/z/zs", "@/f/z"}, "@/f:@/b"},
        {"a relative TERMINFO", {"@/ti/z/zs"}, "%/ti"},
        {"an entry that is a link, as aliases are", {"@/t/z/zreal"}, "@/t"},
        {"a hex directory where no letter one is", {"@/ti/7a/zs"}, "@/ti"},
        {"a letter directory anywhere before a hex one",
         {"@/ti/7a/zs", "@/h/.terminfo/z/zs"},
         "@/ti",
         "@/h"},
        {"hex directories everywhere", {"@/ti/7a/zs", "@/h/.terminfo/7a/zs"}, "@/ti", "@/h"},
        {"no name", {"@/ti/z/zs"}, "@/ti", {}, {}, ""},
        {"the name .", {"@/ti/z/zs"}, "@/ti", {}, {}, "."},
        {"the name ..", {"@/ti/z/zs"}, "@/ti", {}, {}, ".."},
        {"a name with a slash", {"@/ti/z/z/zs", "@/ti/z/zs"}, "@/ti", {}, {}, "z/zs"},
        {"a name with a colon", {"@/ti/z/zs:a"}, "@/ti", {}, {}, "zs:a"},
        {"a name longer than ncurses takes", {"@/ti/z/"}, "@/ti", {}, {}, std::string(513, 'z')},
    };
    SearchCase many{"2,000 directories in TERMINFO_DIRS, the entry in the last"};
    SearchCase missing{"2,000 missing directories in TERMINFO_DIRS, then the entry"};
    for (int i = 0; i < 2000; ++i) {
        const std::string directory = "@/d" + std::to_string(i);
        many.made.push_back(directory + "/");
        many.terminfoDirs = many.terminfoDirs.value_or("") + directory + ":";
        missing.terminfoDirs = missing.terminfoDirs.value_or("") + directory + ":";
    }
    many.made.emplace_back("@/e/z/zs");
    many.terminfoDirs = *many.terminfoDirs + "@/e";
    missing.made.emplace_back("@/e/z/zs");
    missing.terminfoDirs = *missing.terminfoDirs + "@/e";
    all.push_back(many);
    all.push_back(missing);
    return all;
}

TEST(TermInfoSearch, FindsTheFileThatNcursesFinds) {
    TemporaryDirectory compiled;
    ASSERT_TRUE(testing_support::compileEntry(compiled.path(),
                                              "zs|zantil search entry,\n\tkcuu1=\\EOA,\n"));
    const std::string entry =
        testing_support::readBytes(testing_support::entryPath(compiled.path(), "zs"));
    for (const SearchCase& c : searchCases()) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory root;
        make(c, root.path(), entry, false);
        if (c.name == "an entry that is a link, as aliases are") {
            fs::create_symlink("zreal", root.path() / "t/z/zs");
        }
        const std::string expected = ncursesFinds(c, root.path(), entry);
        const TermInfoEnvironment environment = environmentOf(c, root.path());
        const auto value = [](const std::optional<std::string>& text) {
            return text ? text->c_str() : nullptr;
        };
        std::array<char, console::platform::posix::maxEntryPath> room{};
        const std::string found(console::platform::posix::findEntry(
                                    c.term.c_str(), value(environment.terminfo),
                                    value(environment.home), value(environment.terminfoDirs), room)
                                    .path);
        EXPECT_EQ(fs::path(found).lexically_normal(), fs::path(expected).lexically_normal());
    }
}

// The default directory of this system's ncurses holds no entry, which
// makes an empty element that names it look like one that names nothing:
// the files that the search gives, with a default directory of the test's.
TEST(TermInfoSearch, AnEmptyElementNamesTheDefaultDirectory) {
    std::array<char, 256> room{};
    console::TermInfoSearch search({.term = "zs",
                                    .terminfo = "/t:",
                                    .terminfoDirs = ":/b",
                                    .systemDirs = "/s",
                                    .defaultDir = "/d"},
                                   room);
    std::vector<std::string> files;
    while (const char* file = search.next()) {
        files.emplace_back(file);
    }
    EXPECT_EQ(files, (std::vector<std::string>{"/t/z/zs", "/d/z/zs", "/d/z/zs", "/b/z/zs",
                                               "/s/z/zs", "/d/z/zs", "/t/7a/zs", "/d/7a/zs",
                                               "/d/7a/zs", "/b/7a/zs", "/s/7a/zs", "/d/7a/zs"}));
}

TEST(TermInfoSearch, FindsNothingWithoutATerminalName) {
    std::array<char, console::platform::posix::maxEntryPath> room{};
    EXPECT_TRUE(
        console::platform::posix::findEntry(nullptr, nullptr, nullptr, nullptr, room).path.empty());
}

} // namespace
