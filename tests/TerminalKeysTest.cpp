// SPDX-License-Identifier: MIT
// Every key string of the installed terminfo database, typed into the built
// program in a pseudo-terminal: with TERM naming a terminal that sends it, and
// the strings of the mainstream terminals again with TERM unset. Each key is
// typed between two digits, at the start of a line and right before Enter,
// once in one write and once a byte at a time.

#include "support/Dialogue.hpp"
#include "support/TermInfoKeys.hpp"
#include "support/TerminalRun.hpp"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testing_support::TerminalRun;
using testing_support::TermInfoEntry;

// What a key does to the line, by the rules of terminals: the entry's kbs is
// Backspace and its kent Enter; the VT100 application keypad types its
// character; every other key string is ignored whole.
enum class Does { nothing, backspace, enter, types };

struct KeyCase {
    std::string term; // empty: TERM unset
    std::string capability;
    std::string sent;
    Does does = Does::nothing;
    char typed = 0;
    // Another key string begins with this one: only a pause tells them apart.
    bool openEnded = false;
};

// Strings led by ESC, a C1 control or a control byte that is no editing key.
// A string with Ctrl-C in it is left out: the terminal itself makes that byte
// the break, and the program never sees it.
bool inTheTable(const std::string& keys) {
    if (keys.find('\x03') != std::string::npos) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(keys[0]);
    const std::string_view editing("\r\n\b\x7f\x01\x04\x06\x13\x03", 9);
    return lead == 0x1B || (lead >= 0x80 && lead <= 0x9F) ||
           ((lead < 0x20 || lead == 0x7F) && editing.find(keys[0]) == std::string_view::npos);
}

std::optional<char> keypadCharacter(const std::string& keys) {
    const bool shape = (keys.size() == 3 && keys.compare(0, 2, "\x1bO") == 0) ||
                       (keys.size() == 2 && static_cast<unsigned char>(keys[0]) == 0x8F);
    const std::string_view finals = "pqrstuvwxyklmnjoXM";
    const std::string_view typed = "0123456789+,-.*/=\r";
    const auto at = shape ? finals.find(keys.back()) : std::string_view::npos;
    return at == std::string_view::npos ? std::nullopt : std::optional<char>(typed[at]);
}

// What a mouse prefix stands for when typed: a whole report.
std::string mouseReport(const std::string& prefix, bool withEntry) {
    if (prefix == "\x1b[<") {
        return "\x1b[<0;1;1M";
    }
    if (withEntry && (prefix == "\x1b[M" || prefix == "\x9bM")) {
        return prefix + " !!";
    }
    return prefix;
}

KeyCase caseOf(const std::string& term, const std::string& capability, const std::string& keys,
               const TermInfoEntry* entry) {
    KeyCase c{term, capability, capability == "kmous" ? mouseReport(keys, entry != nullptr) : keys};
    if (const auto typed = keypadCharacter(keys); typed && capability != "kmous") {
        c.does = *typed == '\r' ? Does::enter : Does::types;
        c.typed = *typed;
    }
    if (entry == nullptr) {
        return c;
    }
    for (const auto& [name, value] : entry->keys) {
        if (value == keys && (name == "kbs" || name == "kent")) {
            c.does = name == "kbs" ? Does::backspace : Does::enter;
        }
    }
    return c;
}

bool isMainstream(std::string name) {
    // GNU screen's entries for other terminals count as those terminals.
    if (name.rfind("screen.", 0) == 0) {
        name = name.substr(7);
    }
    // Three entries emulate the keys of VT52 and HP terminals, which no
    // mainstream terminal sends.
    if (name == "xterm-vt52" || name == "xterm-hp" || name == "screen2") {
        return false;
    }
    static const std::regex families(
        "^(xterm|vte|gnome|konsole|rxvt|putty|screen|tmux|linux|cons25|teken|iterm|iTerm|"
        "alacritty|kitty|foot|st$|st-|stterm|mlterm|mintty|ms-terminal|vt(100|102|2[0-9]{2}|3[0-9]{"
        "2}|"
        "4[0-9]{2}|5[0-9]{2}))");
    return std::regex_search(name, families);
}

struct KeySets {
    std::size_t entries = 0;
    std::vector<KeyCase> withEntry;
    std::vector<KeyCase> withoutEntry;
};

void markOpenEnded(std::vector<KeyCase>& cases, const std::set<std::string>& strings) {
    for (KeyCase& c : cases) {
        const auto after = strings.upper_bound(c.sent);
        c.openEnded = after != strings.end() && after->compare(0, c.sent.size(), c.sent) == 0;
    }
}

const KeySets& keySets() {
    static const KeySets sets = [] {
        KeySets out;
        std::vector<TermInfoEntry> entries = testing_support::installedEntries();
        std::set<std::size_t> descriptions;
        for (const TermInfoEntry& entry : entries) {
            descriptions.insert(entry.description);
        }
        out.entries = descriptions.size();
        // The entries with the most keys first, so that few runs cover all strings.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.keys.size() > b.keys.size();
        });
        std::set<std::tuple<std::string, Does, char>> seen;
        std::set<std::string> mainstreamSeen;
        std::set<std::string> mainstreamStrings;
        for (const TermInfoEntry& entry : entries) {
            std::vector<KeyCase> own;
            std::set<std::string> strings;
            for (const auto& [capability, keys] : entry.keys) {
                if (!inTheTable(keys)) {
                    continue;
                }
                KeyCase c = caseOf(entry.name, capability, keys, &entry);
                strings.insert(c.sent);
                if (seen.insert({c.sent, c.does, c.typed}).second) {
                    own.push_back(c);
                }
                if (isMainstream(entry.name)) {
                    KeyCase bare = caseOf("", capability, keys, nullptr);
                    mainstreamStrings.insert(bare.sent);
                    if (mainstreamSeen.insert(bare.sent).second) {
                        out.withoutEntry.push_back(bare);
                    }
                }
            }
            markOpenEnded(own, strings);
            out.withEntry.insert(out.withEntry.end(), own.begin(), own.end());
        }
        markOpenEnded(out.withoutEntry, mainstreamStrings);
        return out;
    }();
    return sets;
}

// A model of the line editor's echo for the keys of a run.
struct Echo {
    std::string text;
    std::size_t length = 0;

    void type(std::string_view typed) {
        for (const char ch : typed) {
            if (ch == '\x7f') {
                backspace();
            } else if (ch == '\r') {
                enter();
            } else {
                text += ch;
                ++length;
            }
        }
    }
    void backspace() {
        if (length > 0) {
            text += "\b \b";
            --length;
        }
    }
    void enter() {
        text += "\r\n";
        length = 0;
    }
    void key(const KeyCase& c) {
        switch (c.does) {
        case Does::nothing:
            break;
        case Does::backspace:
            backspace();
            break;
        case Does::enter:
            enter();
            break;
        case Does::types:
            type(std::string(1, c.typed));
            break;
        }
    }
};

// One program run types a number of cases.
struct KeyRun {
    std::optional<std::string> term;
    std::vector<KeyCase> cases;
    bool beforeEnterOnly = false; // a case that types a character, before Enter
};

constexpr std::size_t casesPerRun = 60;

std::vector<KeyRun> runsOf(const std::vector<KeyCase>& cases) {
    std::vector<KeyRun> runs;
    std::map<std::string, KeyRun> open;
    for (const KeyCase& c : cases) {
        const std::optional<std::string> term =
            c.term.empty() ? std::nullopt : std::optional<std::string>(c.term);
        if (c.does == Does::types) {
            runs.push_back({term, {c}, true});
        }
        KeyRun& run = open[c.term];
        run.term = term;
        run.cases.push_back(c);
        const auto enters = std::count_if(run.cases.begin(), run.cases.end(),
                                          [](const KeyCase& k) { return k.does == Does::enter; });
        if (run.cases.size() == casesPerRun || enters == 3) {
            runs.push_back(std::move(run));
            open.erase(c.term);
        }
    }
    for (auto& [term, run] : open) {
        runs.push_back(std::move(run));
    }
    return runs;
}

std::string hex(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        constexpr std::string_view digits = "0123456789abcdef";
        const auto u = static_cast<unsigned char>(ch);
        out += digits[u >> 4U];
        out += digits[u & 0xFU];
        out += ' ';
    }
    return out;
}

std::string describe(const KeyCase& c) {
    return (c.term.empty() ? std::string("TERM unset") : "TERM=" + c.term) + " " + c.capability +
           " = " + hex(c.sent);
}

enum class Typing { oneWrite, byteByByte };

// Types the bytes of one case as the mode says; after an open-ended key, a
// pause longer than the Esc delay, as a player's next key would come.
struct Typist {
    TerminalRun& run;
    Typing mode;

    void send(std::string_view bytes) {
        if (mode == Typing::oneWrite) {
            run.type(bytes);
            return;
        }
        for (const char ch : bytes) {
            run.type({&ch, 1});
            std::this_thread::sleep_for(2ms);
        }
    }
    void key(const KeyCase& c) {
        send(c.sent);
        if (c.openEnded) {
            std::this_thread::sleep_for(250ms);
        }
    }
};

// Plays a run; gives the first case whose echo is not what it should be, or
// an empty text.
std::string play(const KeyRun& run, Typing mode) {
    testing_support::TerminalOptions options;
    options.term = run.term;
    TerminalRun terminal(options);
    const std::string prompt = "ENTER)\r\n";
    if (!terminal.waitFor(prompt)) {
        return "no prompt";
    }
    Typist typist{terminal, mode};
    Echo echo;
    std::vector<std::pair<std::size_t, const KeyCase*>> marks;
    if (run.beforeEnterOnly) {
        const KeyCase& c = run.cases.front();
        typist.send("1 2 3 4 5 1");
        typist.key(c);
        typist.send("\r");
        echo.type("1 2 3 4 5 1");
        echo.key(c);
        echo.enter();
        marks.emplace_back(echo.text.size(), &c);
    } else {
        for (const KeyCase& c : run.cases) {
            // Between two digits, after two so that a Backspace shows that it
            // removes one; at the start of a line; right before Enter.
            typist.send("12");
            typist.key(c);
            typist.send("3\x7f\x7f\x7f\x7f");
            echo.type("12");
            echo.key(c);
            echo.type("3\x7f\x7f\x7f\x7f");
            typist.key(c);
            typist.send("12\x7f\x7f\x7f");
            echo.key(c);
            echo.type("12\x7f\x7f\x7f");
            // A key that types a character is typed before Enter in a run of its own.
            if (c.does != Does::types) {
                typist.key(c);
                typist.send("\r");
                echo.key(c);
                echo.enter();
            }
            marks.emplace_back(echo.text.size(), &c);
        }
    }
    const std::string expected = prompt + echo.text;
    if (std::getenv("ZANTIL_KEYS_DEBUG") != nullptr) {
        terminal.waitUntil(
            [&](const std::string& out) { return out.find(expected) != std::string::npos; }, 3s);
        std::cerr << "expected " << hex(expected) << "\ngot      " << hex(terminal.output())
                  << "\n";
    }
    terminal.waitUntil(
        [&](const std::string& out) { return out.find(expected) != std::string::npos; }, 5s);
    const std::string& out = terminal.output();
    const auto start = out.find(prompt);
    const std::string got = start == std::string::npos ? "" : out.substr(start + prompt.size());
    for (const auto& [end, c] : marks) {
        if (got.compare(0, end, echo.text, 0, end) != 0) {
            return describe(*c) + ": the echo went wrong here";
        }
    }
    return {};
}

struct Shard {
    bool withEntry;
    Typing mode;
    int index;
};

constexpr int shards = 6;

class TerminfoKeys : public ::testing::TestWithParam<Shard> {};

TEST_P(TerminfoKeys, LeaveTheLineAsTypedOrDoWhatTheEntrySays) {
    const KeySets& sets = keySets();
    if (sets.entries < 1000) {
        GTEST_SKIP() << "the full terminfo database is not installed (apt-get install "
                        "ncurses-term): "
                     << sets.entries << " entries";
    }
    const Shard shard = GetParam();
    const std::vector<KeyRun> runs = runsOf(shard.withEntry ? sets.withEntry : sets.withoutEntry);
    if (shard.index == 0 && shard.mode == Typing::oneWrite) {
        std::cout << (shard.withEntry ? sets.withEntry.size() : sets.withoutEntry.size())
                  << " key strings " << (shard.withEntry ? "of " : "of the mainstream among ")
                  << sets.entries << " terminal descriptions, in " << runs.size() << " runs\n";
    }
    for (auto i = static_cast<std::size_t>(shard.index); i < runs.size(); i += shards) {
        EXPECT_EQ(play(runs[i], shard.mode), "");
    }
}

std::vector<Shard> allShards() {
    std::vector<Shard> all;
    for (const bool withEntry : {true, false}) {
        for (const Typing mode : {Typing::oneWrite, Typing::byteByByte}) {
            for (int index = 0; index < shards; ++index) {
                all.push_back({withEntry, mode, index});
            }
        }
    }
    return all;
}

std::string shardName(const ::testing::TestParamInfo<Shard>& info) {
    return std::string(info.param.withEntry ? "WithTheirEntry" : "WithTermUnset") +
           (info.param.mode == Typing::oneWrite ? "InOneWrite" : "ByteByByte") +
           std::to_string(info.param.index);
}

void PrintTo(const Shard& shard, std::ostream* out) {
    *out << (shard.withEntry ? "TERM naming the terminal" : "TERM unset") << ", "
         << (shard.mode == Typing::oneWrite ? "each key in one write" : "a byte at a time")
         << ", shard " << shard.index << " of " << shards;
}

INSTANTIATE_TEST_SUITE_P(Database, TerminfoKeys, ::testing::ValuesIn(allShards()), shardName);

// st sends Ctrl+Delete as ESC [ M, which is also its kmous, the start of a
// mouse report; Ctrl+Page Down and Ctrl+Page Up right after it, in the same
// write, are keys of their own, and so are the digits after them.
TEST(StKeys, CtrlDeleteThenAtOnceCtrlPageDownLeavesTheDigitsAroundThem) {
    if (!testing_support::entryKeys("st-256color")) {
        GTEST_SKIP() << "st's terminfo entry is not installed (apt-get install ncurses-term)";
    }
    testing_support::TerminalOptions options;
    options.term = "st-256color";
    TerminalRun run(options);
    const std::string prompt = "ENTER)\r\n";
    ASSERT_TRUE(run.waitFor(prompt));
    run.type("1\x1b[M\x1b[6;5~"
             "2 3\x1b[M\x1b[5;5~"
             "4 40 41 42 43\r");
    ASSERT_TRUE(run.waitUntil([](const std::string& out) {
        return testing_support::hasVerdict(out) || out.find("Runtime error") != std::string::npos;
    })) << run.output();
    EXPECT_NE(run.output().find(prompt + "12 34 40 41 42 43\r\n12 34 40 41 42 43\r\n"),
              std::string::npos)
        << hex(run.output());
}

// A stray C1 byte, typed or pasted in one write with a ticket after it, in an
// 80-column xterm: the line on the screen and the ticket read are the same,
// and hold every digit.
TEST(StrayC1Bytes, SwallowNoneOfTheTicketAfterThem) {
    for (const char* introducer : {"\x90", "\x98", "\x9b", "\x9d", "\x9e", "\x9f"}) {
        SCOPED_TRACE(hex(introducer));
        testing_support::TerminalOptions options;
        options.term = "xterm";
        options.columns = 80;
        TerminalRun run(options);
        const std::string prompt = "ENTER)\r\n";
        ASSERT_TRUE(run.waitFor(prompt));
        std::string keys = "1";
        keys.append(introducer).append("7 2 3 4 5 6\r");
        run.type(keys);
        ASSERT_TRUE(run.waitUntil(testing_support::hasVerdict)) << hex(run.output());
        EXPECT_NE(run.output().find(prompt + "17 2 3 4 5 6\r\n17 2 3 4 5 6\r\n"), std::string::npos)
            << hex(run.output());
    }
}

} // namespace
