// The pause on a real Windows console: key records are put into the console's input queue
// the way the console delivers them, then the closing question is asked through the
// device, its answer read by the console's own line editing. Under Wine a console needs a
// display, so the window stage runs these, on its virtual one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/console.hpp"
#include "console/standard_device.hpp"
#include "menu/menu.hpp"

namespace {

constexpr int standard_input = 0;
constexpr int standard_output = 1;

using records = std::vector<INPUT_RECORD>;

INPUT_RECORD key_record(bool down, WORD virtual_key, wchar_t character) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    return record;
}

void append(records& to, const records& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Text as the emoji panel and input methods send it: every UTF-16 unit a key of its own,
// down and up, with no key code of a real key.
records sent_as_packets(std::wstring_view text) {
    records result;
    for (const wchar_t unit : text) {
        result.push_back(key_record(true, VK_PACKET, unit));
        result.push_back(key_record(false, VK_PACKET, unit));
    }
    return result;
}

// ASCII as the keyboard types it: digits and letters on their own keys, Enter as return.
records typed(std::string_view text) {
    records result;
    for (const char character : text) {
        WORD virtual_key = static_cast<WORD>(character);
        if (character == '\r') {
            virtual_key = VK_RETURN;
        } else if (character >= 'a' && character <= 'z') {
            virtual_key = static_cast<WORD>(character - 'a' + 'A');
        }
        result.push_back(key_record(true, virtual_key, static_cast<wchar_t>(character)));
        result.push_back(key_record(false, virtual_key, static_cast<wchar_t>(character)));
    }
    return result;
}

records then_answer_one(records key) {
    append(key, typed("1\r"));
    return key;
}

// A console of the process's own, whose input and screen become the standard streams, the
// runtime's descriptors included, while a case plays: as they are for the program started
// in a console window. The test's own report needs the streams it started with, so every
// check comes after they are back.
class console_keys : public ::testing::Test {
  protected:
    void SetUp() override {
        // Whatever started the test, its console (if any) is not one to type into.
        ::FreeConsole();
        ASSERT_NE(::AllocConsole(), 0) << ::GetLastError();
        console_input_ = ::_wopen(L"CONIN$", _O_RDWR);
        ASSERT_GE(console_input_, 0);
        console_output_ = ::_wopen(L"CONOUT$", _O_RDWR);
        ASSERT_GE(console_output_, 0);
        input_ = reinterpret_cast<HANDLE>(::_get_osfhandle(console_input_));
        screen_ = reinterpret_cast<HANDLE>(::_get_osfhandle(console_output_));
        DWORD mode = 0;
        ASSERT_NE(::GetConsoleMode(input_, &mode), 0) << "CONIN$ is no console input";
    }

    void TearDown() override {
        if (console_input_ >= 0) {
            ::_close(console_input_);
        }
        if (console_output_ >= 0) {
            ::_close(console_output_);
        }
    }

    // Runs `play` with the console as standard input and output.
    template <typename play_function>
    void on_the_console(play_function play) {
        std::fflush(stdout);
        const int saved_input = ::_dup(standard_input);
        const int saved_output = ::_dup(standard_output);
        const HANDLE saved_input_handle = ::GetStdHandle(STD_INPUT_HANDLE);
        const HANDLE saved_output_handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
        ::_dup2(console_input_, standard_input);
        ::_dup2(console_output_, standard_output);
        ::SetStdHandle(STD_INPUT_HANDLE, input_);
        ::SetStdHandle(STD_OUTPUT_HANDLE, screen_);
        play();
        ::_dup2(saved_input, standard_input);
        ::_dup2(saved_output, standard_output);
        ::_close(saved_input);
        ::_close(saved_output);
        ::SetStdHandle(STD_INPUT_HANDLE, saved_input_handle);
        ::SetStdHandle(STD_OUTPUT_HANDLE, saved_output_handle);
    }

    // Puts the records into the console's input queue, as typing would; false if it refused.
    bool put(const records& keys) {
        DWORD written = 0;
        return ::WriteConsoleInputW(input_, keys.data(), static_cast<DWORD>(keys.size()),
                                    &written) != 0 &&
               written == keys.size();
    }

    // The closing question asked after the keys are queued: true when it read 1.
    bool answer_after(const records& keys) {
        bool answer_one = false;
        on_the_console([&] {
            if (put(keys)) {
                console::standard_device device;
                console::console console(device);
                answer_one = menu::ask_another_choice(console);
            }
        });
        return answer_one;
    }

    // The screen's rows down to the cursor's, trailing blanks removed.
    std::vector<std::wstring> rows() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        EXPECT_NE(::GetConsoleScreenBufferInfo(screen_, &info), 0);
        std::vector<std::wstring> result;
        std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD read = 0;
            EXPECT_NE(::ReadConsoleOutputCharacterW(screen_, row.data(),
                                                    static_cast<DWORD>(row.size()), {0, y}, &read),
                      0);
            result.push_back(row.substr(0, row.find_last_not_of(L' ') + 1));
        }
        return result;
    }

    // Key presses still queued; releases do not count, they never reach an answer.
    int keys_left() {
        int left = 0;
        DWORD count = 0;
        ::GetNumberOfConsoleInputEvents(input_, &count);
        std::vector<INPUT_RECORD> queued(count);
        if (count > 0 && ::PeekConsoleInputW(input_, queued.data(), count, &count) != 0) {
            for (DWORD i = 0; i < count; ++i) {
                left += queued[i].EventType == KEY_EVENT && queued[i].Event.KeyEvent.bKeyDown != 0;
            }
        }
        return left;
    }

    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE screen_ = INVALID_HANDLE_VALUE;

  private:
    int console_input_ = -1;
    int console_output_ = -1;
};

struct key_press {
    const char* name;
    records keys;
};

// The pause before the closing question takes the whole key press and nothing typed after
// it: the 1 behind it is the answer, and it is all the line shows.
TEST_F(console_keys, APauseTakesTheWholeKeyPressAndLeavesTheAnswerTypedBehindIt) {
    const std::vector<key_press> cases = {
        {"an emoji, the two halves of one character", sent_as_packets(L"\U0001F44D")},
        {"an emoji with a skin tone, two characters beyond the basic plane",
         sent_as_packets(L"\U0001F44D\U0001F3FD")},
        {"a flag, two regional indicators", sent_as_packets(L"\U0001F1EB\U0001F1F7")},
        {"e and a combining accent", sent_as_packets(L"e\u0301")},
        {"an input method's commit of two characters", sent_as_packets(L"\u306F\u3044")},
        // The answer behind an ordinary key was never taken: it must stay so.
        {"an ASCII key", typed("x")},
        {"Enter", typed("\r")},
        // A first half with an ASCII key behind it: the pair is broken, the key is not its
        // second half, and the pause must not wait for one.
        {"half a character", {key_record(true, VK_PACKET, 0xD83D)}},
    };
    for (const key_press& press : cases) {
        SCOPED_TRACE(press.name);
        ASSERT_NE(::FlushConsoleInputBuffer(input_), 0);
        EXPECT_TRUE(answer_after(then_answer_one(press.keys))) << "the answer was not read as 1";
        const std::vector<std::wstring> screen = rows();
        ASSERT_GE(screen.size(), 5U);
        EXPECT_EQ(screen[3], L"2)    No");
        EXPECT_EQ(screen[4], L"1") << "the line of the answer shows more than the answer";
        EXPECT_EQ(keys_left(), 0);
    }
}

// The console host turns the halves into records one at a time: the second may not be
// queued yet when the pause takes the first.
TEST_F(console_keys, TheSecondHalfOfACharacterQueuedJustAfterThePauseEndedIsTakenToo) {
    ASSERT_TRUE(put(sent_as_packets(L"\xD83D")));
    bool second_put = false;
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        second_put = put(then_answer_one(sent_as_packets(L"\xDC4D")));
    });
    bool answer_one = false;
    on_the_console([&] {
        console::standard_device device;
        console::console console(device);
        answer_one = menu::ask_another_choice(console);
    });
    late.join();
    EXPECT_TRUE(second_put);
    EXPECT_TRUE(answer_one) << "the second half was read as a word";
}

// A sender that never delivers the second half must not stop the dialogue.
TEST_F(console_keys, HalfACharacterAloneEndsThePauseWithinAMoment) {
    ASSERT_TRUE(put(sent_as_packets(L"\xD83D")));
    std::chrono::steady_clock::duration waited{};
    on_the_console([&] {
        console::standard_device device;
        const auto start = std::chrono::steady_clock::now();
        device.wait_for_key();
        waited = std::chrono::steady_clock::now() - start;
    });
    EXPECT_LT(waited, std::chrono::seconds(2));
}

}  // namespace
