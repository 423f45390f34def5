#include "console/typed_ahead.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using console::typed_ahead;

typed_ahead holding(const std::string& bytes) {
    typed_ahead answers;
    for (const char byte : bytes) {
        answers.add(byte);
    }
    return answers;
}

// Reads the way the console does, a chunk at a time, until nothing waits.
std::vector<std::string> reads(typed_ahead& answers, std::size_t chunk = 4096) {
    std::vector<std::string> taken;
    std::vector<char> buffer(chunk);
    while (!answers.empty()) {
        taken.emplace_back(buffer.data(), answers.take_line(buffer.data(), buffer.size()));
    }
    return taken;
}

TEST(TypedAhead, HandsOutOneLineAtATimeAsATerminalInLineModeDoes) {
    struct line_case {
        const char* held;
        std::vector<std::string> read;
    };
    const std::array cases = {
        // The rest of the pause key's line, then each line whole.
        line_case{"\n1\n8\n2\n", {"\n", "1\n", "8\n", "2\n"}},
        line_case{"3 2\n", {"3 2\n"}},
        // A line not ended yet is handed out as far as it goes.
        line_case{"8", {"8"}},
        line_case{"1\n8", {"1\n", "8"}},
    };
    for (const auto& row : cases) {
        typed_ahead answers = holding(row.held);
        EXPECT_EQ(reads(answers), row.read) << row.held;
    }
}

TEST(TypedAhead, ALineLongerThanTheReaderTakesIsHandedOutInPieces) {
    typed_ahead answers = holding("12345\n6\n");
    EXPECT_EQ(reads(answers, 2), (std::vector<std::string>{"12", "34", "5\n", "6\n"}));
}

TEST(TypedAhead, APauseTakesTheFirstCharacterOfTheLineAfterTheOneRead) {
    // 3 Enter 2 Enter x Enter 1 Enter 8 Enter 2 Enter pasted at the menu: after the x that ended
    // the pause, the lines up to 8 are read; the pause after the percentile roll takes the 2,
    // as it does when 8 Enter 2 Enter alone is pasted and the lines wait in the terminal.
    typed_ahead answers = holding("\n1\n8\n2\n");
    std::array<char, 4096> buffer{};
    for (const std::string line : {"\n", "1\n", "8\n"}) {
        EXPECT_EQ(std::string(buffer.data(), answers.take_line(buffer.data(), buffer.size())), line);
    }
    EXPECT_EQ(answers.take_key(), '2');
    EXPECT_EQ(reads(answers), (std::vector<std::string>{"\n"}));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(answers.size(), 0U);
}

TEST(TypedAhead, EchoShowsControlCharactersAsATerminalDoes) {
    EXPECT_EQ(console::echo_of("3 2\n"), "3 2\n");
    EXPECT_EQ(console::echo_of("1\t2"), "1\t2");
    EXPECT_EQ(console::echo_of(std::string("\x04\x7f\x01", 3)), "^D^?^A");
    EXPECT_EQ(console::echo_of(std::string(1, '\0')), "^@");
}

}  // namespace
