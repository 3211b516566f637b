// SPDX-License-Identifier: MIT
#include "support/TermInfoFiles.hpp"

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

namespace {

// Runs `argv` with its standard output into a pipe and standard error
// dropped, the environment changed as `environment` says; gives its output
// and whether it exited with status 0.
bool run(const std::vector<std::string>& argv, const TermInfoEnvironment& environment,
         std::string& output) {
    int out[2];
    if (::pipe(out) != 0) {
        throw std::runtime_error("pipe");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        const std::pair<const char*, const std::optional<std::string>*> variables[] = {
            {"TERMINFO", &environment.terminfo},
            {"HOME", &environment.home},
            {"TERMINFO_DIRS", &environment.terminfoDirs}};
        // Unset variables are removed, not inherited, so the settings of whoever runs the tests
        // cannot change which entries are found. compileEntry passes an empty environment and so
        // clears all three.
        for (const auto& [name, value] : variables) {
            if (value->has_value()) {
                ::setenv(name, (*value)->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& arg : argv) {
            // execvp wants pointers to non-const characters but does not write through them. They
            // point into argv, which lives until the program is replaced.
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        // execvp finds the end of the list by this null pointer. It returns only on failure, and
        // the exit code 127 then makes run give false.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::array<char, 4096> chunk{};
    // Reads until the child's end of the pipe closes, and only then waits for it, so long output
    // cannot block both sides. The text is added to what output already holds.
    for (ssize_t count = 0; (count = ::read(out[0], chunk.data(), chunk.size())) > 0;) {
        output.append(chunk.data(), static_cast<std::size_t>(count));
    }
    ::close(out[0]);
    int status = 0;
    // The test for a positive pid comes first because waitpid takes -1, the result of a failed
    // fork, as any child. A program killed by a signal counts as failed too.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

TemporaryDirectory::TemporaryDirectory() {
    // mkdtemp writes the name it chose over the six X's, so this must be a writable array and not
    // a pointer to a literal.
    char name[] = "/tmp/zantil-terminfo-XXXXXX";
    if (::mkdtemp(name) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    path_ = name;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // A test may have taken its own rights to the directory away, which would keep it from being
    // emptied. Errors are ignored here because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

bool compileEntry(const std::filesystem::path& directory, std::string_view source, bool extended) {
    std::filesystem::create_directories(directory);
    // The source lies in a directory of its own, apart from the compiled entries, and is deleted
    // on return, once tic has finished with it.
    TemporaryDirectory sources;
    const auto file = sources.path() / "source";
    writeBytes(file, source);
    std::vector<std::string> argv = {"tic", "-o", directory.string(), file.string()};
    if (extended) {
        // Goes in straight after the program's name, giving tic -x -o directory file.
        argv.insert(argv.begin() + 1, "-x");
    }
    std::string ignored;
    return run(argv, {}, ignored);
}

std::string fillerSource(Filler where) {
    // Ten strings of 443 bytes: longer ones make tic ask whether a separator
    // is missing. The standard ones are the first of term(5)'s order that
    // take no parameters, all before the first key, kbs.
    const char* const standard[] = {"cbt", "bel", "cr",   "tbc",   "clear",
                                    "el",  "ed",  "home", "civis", "cnorm"};
    std::string source;
    // In the compiled entry \E is one byte, so each string has 1 + 1 + 440 + 1 = 443 bytes, and
    // the ten together have 4,430.
    for (int i = 0; i < 10; ++i) {
        source.append("\t")
            .append(where == Filler::standard ? standard[i] : "Xf" + std::to_string(i))
            .append("=\\E[")
            .append(440, '1')
            .append("x,\n");
    }
    return source;
}

std::filesystem::path entryPath(const std::filesystem::path& directory, const std::string& name) {
    return directory / name.substr(0, 1) / name;
}

std::string readBytes(const std::filesystem::path& file) {
    // A file that cannot be opened reads as empty, just like one without bytes.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here as well, since writing to a stream that is not open sets its
    // error state.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string infocmpFile(const std::string& name, const TermInfoEnvironment& environment) {
    std::string output;
    if (!run({"infocmp", "-x", name}, environment, output)) {
        return {};
    }
    constexpr std::string_view said = "Reconstructed via infocmp from file: ";
    const auto at = output.find(said);
    if (at == std::string::npos) {
        return {};
    }
    // The path runs from the end of the phrase, 37 characters long, to the end of its line: with
    // the phrase at 2 and the line's end at 60, it starts at 39 and has 60 - 2 - 37 = 21
    // characters.
    const auto end = output.find('\n', at);
    return output.substr(at + said.size(), end - at - said.size());
}

} // namespace testing_support
