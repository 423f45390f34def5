#include "console/typed_ahead.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>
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
        EXPECT_EQ(std::string(buffer.data(), answers.take_line(buffer.data(), buffer.size())),
                  line);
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

namespace {

// Bytes as the device's reader hands them over after a key press: each string is one burst
// that came at once, and an empty one is the gap that ends the press. A burst larger than the
// buffer comes over several reads, as from a real file descriptor.
class scripted_bursts {
  public:
    explicit scripted_bursts(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

    std::size_t read(char* buffer, std::size_t size) {
        if (next_ == bursts_.size()) {
            return 0;
        }
        std::string& burst = bursts_[next_];
        if (burst.empty()) {
            ++next_;
            return 0;
        }
        const std::size_t count = burst.copy(buffer, size);
        burst.erase(0, count);
        if (burst.empty()) {
            ++next_;
        }
        return count;
    }

    // Whatever the press did not read, gaps included.
    [[nodiscard]] std::vector<std::string> unread() const {
        return {bursts_.begin() + static_cast<std::ptrdiff_t>(next_), bursts_.end()};
    }

  private:
    std::vector<std::string> bursts_;
    std::size_t next_ = 0;
};

TEST(TypedAhead, TheRestOfAKeyPressIsReadAndOnlyTheAnswersTypedWithItAreKept) {
    struct press_case {
        const char* name;
        unsigned char first;
        std::vector<std::string> bursts;
        std::string kept;
        std::vector<std::string> unread;
        std::size_t most = 4096;
    };
    const std::string thumbs_up_medium_skin = "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd";
    const std::vector<press_case> cases = {
        // The first byte is the key's own: without it the arrow's last letter would be an
        // answer.
        {"arrow up", 0x1b, {"[A"}, "", {}},
        {"arrow up over two bursts", 0x1b, {"[", "A"}, "", {}},
        {"application mode arrow", 0x1b, {"OB"}, "", {}},
        {"shifted arrow with parameters", 0x1b, {"[1;2C"}, "", {}},
        {"Alt-x", 0x1b, {"x"}, "", {}},
        {"Alt-x and an answer", 0x1b, {"x1\n"}, "1\n", {}},
        {"Alt-Escape", 0x1b, {"\x1b"}, "", {}},
        {"emoji with a skin tone", 0xf0, {thumbs_up_medium_skin.substr(1)}, "", {}},
        {"emoji with a skin tone, then answers",
         0xf0,
         {thumbs_up_medium_skin.substr(1) + "1 8 "},
         "1 8 ",
         {}},
        {"a letter with an accent, then an answer",
         0xc3,
         {"\xa9"
          "2\n"},
         "2\n",
         {}},
        {"ASCII after a plain key", 'x', {"1\n8\n2\n"}, "1\n8\n2\n", {}},
        {"keys and answers mixed", 'x', {"1\x1b[A 8\n"}, "1 8\n", {}},
        {"a burst longer than one read", 'x', {std::string(100, '7')}, std::string(100, '7'), {}},
        // What comes after the gap is the next key press, not this one's.
        {"a burst cut at the gap", 0x1b, {"[A", "", "B1\n"}, "", {"B1\n"}},
        {"nothing after the key", 'x', {"", "1\n"}, "", {"1\n"}},
        // A flood without gaps stops being read once enough waits.
        {"a flood stops at the limit", 'x', {"123", "456"}, "123", {"456"}, 2},
    };
    for (const auto& row : cases) {
        typed_ahead answers;
        scripted_bursts reader(row.bursts);
        answers.read_rest_of_key(row.first, row.most, [&reader](char* buffer, std::size_t size) {
            return reader.read(buffer, size);
        });
        std::string kept;
        for (const auto& line : reads(answers)) {
            kept += line;
        }
        EXPECT_EQ(kept, row.kept) << row.name;
        EXPECT_EQ(reader.unread(), row.unread) << row.name;
    }
}

}  // namespace
