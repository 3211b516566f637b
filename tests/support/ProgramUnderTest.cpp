// SPDX-License-Identifier: MIT
#include "support/ProgramUnderTest.hpp"

#include <unistd.h>
#include <vector>

namespace testing_support {

namespace {

// The command that runs the program under test.
std::vector<std::string>& programCommand() {
    // One command shared by the functions below; a child forked after testUnderWine has replaced
    // it starts the new one.
    static std::vector<std::string> command = {ZANTIL_BINARY};
    return command;
}

} // namespace

std::string programPath() {
    // The program's own path comes last, with or without "wine" before it.
    return programCommand().back();
}

void testUnderWine(const std::string& windowsProgram) {
    programCommand() = {"wine", windowsProgram};
}

void execProgramUnderTest() {
    std::vector<char*> argv;
    for (std::string& arg : programCommand()) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

} // namespace testing_support
