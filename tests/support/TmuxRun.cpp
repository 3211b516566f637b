// SPDX-License-Identifier: MIT
#include "support/TmuxRun.hpp"

#include "support/ProgramUnderTest.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

namespace {

// The session's one window and pane.
constexpr const char* pane = "game:0.0";

// This process's environment for tmux: the locale C.UTF-8, for the server
// and the program alike, and no TMUX, which would tell tmux that it is run
// inside another.
std::vector<std::string> tmuxEnvironment() {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry = *variable;
        // Old values are left out rather than followed by new ones, since a name listed twice
        // leaves open which entry counts. Other LC_ variables may stay, as LC_ALL overrides them.
        if (!entry.starts_with("TMUX=") && !entry.starts_with("LC_ALL=") &&
            !entry.starts_with("LANG=")) {
            variables.emplace_back(entry);
        }
    }
    variables.emplace_back("LC_ALL=C.UTF-8");
    variables.emplace_back("LANG=C.UTF-8");
    return variables;
}

// The result points into `texts`, which must outlive it and stay unchanged. The null pointer at
// the end marks where the argument or environment list stops.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

TmuxRun::TmuxRun(int columns, int rows) {
    std::string folder = (std::filesystem::temp_directory_path() / "zantil-tmux-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        return;
    }
    // Set only once the folder exists, because the destructor takes a non-empty `folder_` as the
    // sign that there is something to clean up.
    folder_ = folder;
    socket_ = folder_ + "/socket";
    // The lone ";" below reaches tmux as an argument, with no shell between, and separates two
    // commands in one call. The pane's option is thus set without starting a second client.
    int status = -1;
    // The pane stays once the program ends, so that its exit status can be read.
    tmux({"new-session", "-d", "-s", "game", "-x", std::to_string(columns), "-y",
          std::to_string(rows), programPath(), ";", "set-option", "-p", "-t", pane,
          "remain-on-exit", "on"},
         status);
    started_ = status == 0;
}

TmuxRun::~TmuxRun() {
    if (!folder_.empty()) {
        int status = -1;
        // The server must be ended before the folder goes, since the client reaches it through the
        // socket in there. The error code overload below keeps a failed removal from throwing out
        // of the destructor.
        tmux({"kill-server"}, status);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::string TmuxRun::tmux(const std::vector<std::string>& arguments, int& status) const {
    // Stays -1 when there is no pipe, tmux cannot be started, or it ends by a signal.
    status = -1;
    std::vector<std::string> command = {"tmux", "-S", socket_, "-f", "/dev/null"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = tmuxEnvironment();
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Both streams share one pipe, so error messages come back in the returned text too. The
    // actions run in the order added: the copies are made before the originals are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "tmux", &actions, nullptr, pointersTo(command).data(),
                                     pointersTo(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or the loop below would never see the
    // end of the output.
    close(out[1]);
    std::string written;
    char buffer[4096];
    // Reads to the end before waiting for the process, which could otherwise block on a full pipe
    // and never exit. An interrupted read is tried again; another error ends the loop.
    for (ssize_t got = 0; (got = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0) {
            written.append(buffer, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    int waited = 0;
    if (spawned == 0 && waitpid(pid, &waited, 0) == pid && WIFEXITED(waited)) {
        status = WEXITSTATUS(waited);
    }
    return written;
}

void TmuxRun::type(std::string_view keys) const {
    // Each byte as it is, in hexadecimal: no key names, no translation.
    std::vector<std::string> arguments = {"send-keys", "-t", pane, "-H"};
    constexpr std::string_view digits = "0123456789abcdef";
    for (const char byte : keys) {
        const auto value = static_cast<unsigned char>(byte);
        // One two-digit argument for each byte: Escape, 0x1B, becomes "1b".
        arguments.push_back({digits[value >> 4U], digits[value & 0xFU]});
    }
    int status = -1;
    tmux(arguments, status);
}

std::vector<std::string> TmuxRun::screen() const {
    int status = -1;
    const std::string shown = tmux({"capture-pane", "-p", "-t", pane}, status);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = shown.find('\n'); end != std::string::npos;
         start = end + 1, end = shown.find('\n', start)) {
        std::string line = shown.substr(start, end - start);
        // On a line of blanks the search gives npos, and adding 1 wraps it to 0, so the whole line
        // is erased and an empty one is kept.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

bool TmuxRun::waitUntil(const std::function<bool(const std::vector<std::string>&)>& done,
                        std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The screen is checked before the clock, so even a limit of zero gets one look. Each
        // round runs tmux anew, which can carry the wait somewhat past `limit`.
        if (done(screen())) {
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
}

int TmuxRun::wait(std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = -1;
        const std::string dead =
            tmux({"display-message", "-p", "-t", pane, "#{pane_dead} #{pane_dead_status}"}, status);
        // The text starts with "0" while the program runs. After an exit with status 3 it is "1
        // 3", and the number is read from behind the first two characters. This relies on the pane
        // staying, as the constructor asked.
        if (dead.starts_with("1 ")) {
            return static_cast<int>(std::strtol(dead.c_str() + 2, nullptr, 10));
        }
        // A failed tmux call ends the wait at once instead of using up `limit`.
        if (status != 0 || std::chrono::steady_clock::now() > end) {
            return -1;
        }
        std::this_thread::sleep_for(10ms);
    }
}

} // namespace testing_support
