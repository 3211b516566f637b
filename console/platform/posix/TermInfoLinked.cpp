// SPDX-License-Identifier: MIT
// libtinfo linked into the program.
#include "console/platform/posix/TermInfoLibrary.hpp"

namespace console::platform::posix {

namespace {

constexpr TermInfoLibrary linked{&::setupterm, &::del_curterm, &::cur_term, ::strnames};

} // namespace

const TermInfoLibrary* termInfoLibrary() {
    return &linked;
}

} // namespace console::platform::posix
