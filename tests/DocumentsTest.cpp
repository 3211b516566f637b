// SPDX-License-Identifier: MIT
// What the documents tell of the program's own texts is a promise: each error
// location that they name is the one the program reports, each file code of
// docs/development.md's table is its file's, and the verdicts of the players'
// texts are the game's.

#include "console/RunError.hpp"
#include "support/Dialogue.hpp"
#include "support/PipedRun.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>

namespace {

using testing_support::runPiped;
using testing_support::verdictFor;

std::string sourceFile(const std::string& name) {
    std::ifstream file(std::string(ZANTIL_SOURCE_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every location written as FFFF:LLLL in `text`.
std::set<std::string> locationsIn(const std::string& text) {
    const std::regex location(R"(\b[0-9A-F]{4}:[0-9A-F]{4}\b)");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), location);
         it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return found;
}

TEST(ErrorLocations, TheDocumentedFileCodesAreThoseOfTheirFiles) {
    const std::regex row(R"(\| ([0-9A-F]{4}) \| ([a-z]+/[A-Za-z]+\.cpp) \|)");
    const std::string table = sourceFile("docs/development.md");
    int rows = 0;
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row);
         it != std::sregex_iterator(); ++it, ++rows) {
        EXPECT_EQ(std::stoi((*it)[1].str(), nullptr, 16), console::fileCode((*it)[2].str()))
            << (*it)[2].str();
        EXPECT_FALSE(sourceFile((*it)[2].str()).empty()) << (*it)[2].str() << " is no file";
    }
    EXPECT_EQ(rows, 4) << "game/Game.cpp, game/Draw.cpp, game/Score.cpp, console/Console.cpp";
}

TEST(ErrorLocations, EachOneTheDocumentsNameIsWhereTheProgramReportsIt) {
    // The runs that reach each documented location, and the report they give.
    const std::map<std::string, std::pair<std::string, std::string>> runs = {
        {"57B6:001E", {"0\n", "Runtime error 201 at 57B6:001E.\r\n"}},
    };
    // The documents that explain the report, each with its example, and
    // those that may name a location too.
    const std::pair<const char*, bool> documents[] = {{"docs/development.md", true},
                                                      {"man/zantil.6", true},
                                                      {"windows/README.txt", true},
                                                      {"README.md", false},
                                                      {"docs/terminal.md", false}};
    for (const auto& [document, explainsReport] : documents) {
        const std::set<std::string> named = locationsIn(sourceFile(document));
        EXPECT_TRUE(!explainsReport || !named.empty()) << document << " names no location";
        for (const std::string& location : named) {
            SCOPED_TRACE(std::string(document) + " names " + location);
            const auto run = runs.find(location);
            ASSERT_NE(run, runs.end()) << "no run of the program reaches it";
            const std::string out = runPiped(run->second.first).out;
            const std::string& report = run->second.second;
            EXPECT_TRUE(out.size() >= report.size() &&
                        out.compare(out.size() - report.size(), report.size(), report) == 0)
                << out;
        }
    }
}

// `text` with each `from` in it replaced by `to`.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
        result.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return result.append(text);
}

// The players' texts list the seven verdicts as the game writes them: the
// manual page with the escapes that keep groff's output plain ASCII.
TEST(Documents, TheVerdictsOfThePlayersTextsAreTheGames) {
    for (const char* document : {"man/zantil.6", "windows/README.txt"}) {
        const std::string text = replaced(replaced(sourceFile(document), "\\-", "-"), "\\(ga", "`");
        for (int hits = 0; hits <= 6; ++hits) {
            EXPECT_NE(text.find(verdictFor(hits) + "\n"), std::string::npos)
                << document << " lacks the verdict for " << hits << ": " << verdictFor(hits);
        }
    }
}

} // namespace
