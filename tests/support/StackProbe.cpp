// SPDX-License-Identifier: MIT
// A program that takes over the console as the game does, reads one number,
// then runs out of stack: the fault comes where the stack has no room left,
// and only a handler on a stack of its own can give the terminal back.

#include "console/Console.hpp"

namespace {

// Each call keeps a page of the stack, and is no tail call. Running out of
// stack is what this program is for.
// NOLINTNEXTLINE(misc-no-recursion)
int deeper(int depth) {
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    return depth < 0 ? 0 : deeper(depth + 1) + page[0];
}

} // namespace

int main() {
    const console::Session session;
    console::writeText("deeper?");
    console::endLine();
    return deeper(console::readNumber());
}
