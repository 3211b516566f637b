// SPDX-License-Identifier: MIT
#pragma once

// Terminfo entries made at test time: a directory of the test's own, entries
// compiled into it with ncurses' tic, and the file that ncurses' infocmp
// finds for a name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// A new directory under /tmp, removed with all it holds at the end.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Compiles terminfo source with tic into `directory`, in tic's layout
// (x/xterm); with `extended`, as tic -x, keeping capabilities of names of
// their own. False when tic failed.
bool compileEntry(const std::filesystem::path& directory, std::string_view source,
                  bool extended = true);

// Where a filler's strings lie in the entry compiled from it.
enum class Filler { standard, extended };

// Terminfo source lines, to go after an entry's first line, of capabilities
// that are no keys: over 4,000 bytes of strings, in standard capabilities
// whose strings tic puts before every key's, or in extended ones, which it
// puts after every standard string and before extended keys named in
// lower case.
std::string fillerSource(Filler where);

// Where tic puts the entry `name` in `directory`.
std::filesystem::path entryPath(const std::filesystem::path& directory, const std::string& name);

std::string readBytes(const std::filesystem::path& file);
// Writes `bytes` as the whole of `file`, making its directories.
void writeBytes(const std::filesystem::path& file, std::string_view bytes);

// What ncurses is asked with: the environment's TERMINFO, HOME and
// TERMINFO_DIRS, each unset where null.
struct TermInfoEnvironment {
    std::optional<std::string> terminfo;
    std::optional<std::string> home;
    std::optional<std::string> terminfoDirs;
};

// The file whose entry infocmp reads for `name` in that environment, as
// infocmp names it; empty when it finds none.
std::string infocmpFile(const std::string& name, const TermInfoEnvironment& environment);

} // namespace testing_support
