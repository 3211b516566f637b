// SPDX-License-Identifier: MIT
// libtinfo as a shared library, loaded the first time a key table is needed:
// a game that meets no escape sequence never pays for loading it.
#include "console/platform/posix/TermInfoLibrary.hpp"

#include <dlfcn.h>

namespace console::platform::posix {

namespace {

template <typename Pointer> bool bind(void* library, const char* name, Pointer& into) {
    into = reinterpret_cast<Pointer>(::dlsym(library, name));
    return into != nullptr;
}

const TermInfoLibrary* load() {
    // ZANTIL_TINFO_SONAME: the name that the dynamic loader knows it by.
    void* library = ::dlopen(ZANTIL_TINFO_SONAME, RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        return nullptr;
    }
    static TermInfoLibrary loaded;
    if (bind(library, "setupterm", loaded.setupterm) &&
        bind(library, "del_curterm", loaded.delCurterm) &&
        bind(library, "cur_term", loaded.curTerm) &&
        bind(library, "strnames", loaded.stringNames)) {
        return &loaded;
    }
    ::dlclose(library);
    return nullptr;
}

} // namespace

const TermInfoLibrary* termInfoLibrary() {
    static const TermInfoLibrary* const bound = load();
    return bound;
}

} // namespace console::platform::posix
