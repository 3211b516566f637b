// SPDX-License-Identifier: MIT
#pragma once

// The built program in tmux, a terminal emulator with width tables of its
// own: what it shows on its screen is what a player would see.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

using namespace std::chrono_literals;

// The program under test in the one window of a detached session of a tmux
// server of its own: its socket in a scratch folder, no configuration file,
// the locale C.UTF-8, a window of a fixed size. The server is ended and the
// folder removed when the run goes.
class TmuxRun {
  public:
    explicit TmuxRun(int columns = 80, int rows = 24);
    ~TmuxRun();
    TmuxRun(const TmuxRun&) = delete;
    TmuxRun& operator=(const TmuxRun&) = delete;

    // True when the server started with the program in its window.
    [[nodiscard]] bool started() const { return started_; }
    // Types bytes as a keyboard would, each as it is.
    void type(std::string_view keys) const;
    // The lines of the screen as tmux shows them, trailing blanks cut.
    [[nodiscard]] std::vector<std::string> screen() const;
    // Reads the screen until `done` holds for it or `limit` passed; gives
    // whether it did.
    bool waitUntil(const std::function<bool(const std::vector<std::string>&)>& done,
                   std::chrono::milliseconds limit = 5s) const;
    // Waits for the program to end; gives its exit status, or -1 when it
    // still runs after `limit`.
    [[nodiscard]] int wait(std::chrono::milliseconds limit = 5s) const;

  private:
    // Runs tmux with `arguments` on this server; gives what it wrote, and
    // its exit status in `status`.
    std::string tmux(const std::vector<std::string>& arguments, int& status) const;

    std::string folder_;
    std::string socket_;
    bool started_ = false;
};

} // namespace testing_support
