// SPDX-License-Identifier: MIT
#pragma once

// A keyboard for the tests of the key decoder and the line editor: bytes as
// a terminal sends them, through the decoder into the editor, as the
// console's terminal input takes them.

#include "console/input/KeyDecoder.hpp"
#include "console/input/LineEditor.hpp"
#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Marks a pause long enough for a pending ESC to count as a lone Esc.
inline constexpr char pause = '\xFF';

struct Keyboard {
    explicit Keyboard(console::KeyDecoder::TableLoader table = nullptr) : decoder(table) {}

    // Begins the line afresh on the screen `shown`, as every line after it.
    Keyboard& on(const console::EchoScreen& shown) {
        screen = shown;
        editor.startLine(screen);
        return *this;
    }

    console::KeyDecoder decoder;
    console::LineEditor editor;
    console::EchoScreen screen;
    std::string echo;
    std::vector<std::string> lines;
    int breaks = 0;

    // Types `keys`; a pause byte stands for a pause between keys.
    Keyboard& type(std::string_view keys) {
        for (const char byte : keys) {
            if (byte == pause) {
                decoder.pause();
            } else {
                decoder.add({&byte, 1});
            }
            console::Key key;
            while (decoder.next(key)) {
                console::LineEditor::Echo out;
                const auto outcome = editor.apply(key, out);
                echo.append(out.view());
                breaks += outcome == console::LineEditor::Outcome::breakRun ? 1 : 0;
                if (outcome == console::LineEditor::Outcome::ended) {
                    lines.emplace_back(editor.line());
                    editor.startLine(screen);
                }
            }
        }
        return *this;
    }
};

// A line typed: its keys, the finished line without its CR LF, and the echo.
struct TypedLine {
    const char* name;
    std::string keys;
    std::string line;
    std::string echo;
};

inline void PrintTo(const TypedLine& c, std::ostream* out) {
    *out << c.name << ": keys " << escaped(c.keys) << ", line " << escaped(c.line) << ", echo "
         << escaped(c.echo);
}

// Types the line's keys, and expects them to give its line and its echo.
inline void expectTyped(const TypedLine& c) {
    Keyboard keyboard;
    keyboard.type(c.keys);
    ASSERT_EQ(keyboard.lines.size(), 1U) << c.name;
    EXPECT_EQ(keyboard.lines.front(), c.line + "\r\n") << c.name;
    EXPECT_EQ(keyboard.echo, c.echo) << c.name;
}

// A parameterised case named by its description.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return nameOf(info.param.name);
}

} // namespace testing_support
