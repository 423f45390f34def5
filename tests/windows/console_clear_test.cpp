// The device's clear on a real Windows console screen buffer, read back through the console
// API: what the user's window would show after it. Under Wine a console needs a display,
// so the window stage runs these, on its virtual one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/standard_device.hpp"

namespace {

constexpr WORD colours_in_use = FOREGROUND_GREEN | BACKGROUND_BLUE;
constexpr WORD other_colours = FOREGROUND_RED | FOREGROUND_INTENSITY;
constexpr int standard_output = 1;

struct cell {
    wchar_t character;
    WORD attributes;
};

// A screen buffer of its own, full of text in several colours down to its last row (far
// below the window, where the scroll-back is), made the process's standard output for one
// test. Standard output's descriptor goes to a file, so that what the device writes
// through the runtime can be read back.
class console_clear : public ::testing::Test {
  protected:
    void SetUp() override {
        // A console of our own, whatever started the test: under Wine a program started
        // from a pipe holds a console that cannot be used.
        ::FreeConsole();
        ASSERT_NE(::AllocConsole(), 0) << ::GetLastError();
        buffer_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              CONSOLE_TEXTMODE_BUFFER, nullptr);
        ASSERT_NE(buffer_, INVALID_HANDLE_VALUE)
            << "no console screen buffer: " << ::GetLastError();
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ASSERT_NE(::GetConsoleScreenBufferInfo(buffer_, &info), 0);
        // Taller than any window, so that rows out of sight are cleared too.
        size_ = COORD{info.dwSize.X, static_cast<SHORT>(info.srWindow.Bottom + 100)};
        ASSERT_NE(::SetConsoleScreenBufferSize(buffer_, size_), 0) << ::GetLastError();
        for (SHORT row = 0; row < size_.Y; row += 7) {
            write_at({static_cast<SHORT>(row % 5), row}, "text left on the screen", other_colours);
        }
        write_at({0, static_cast<SHORT>(size_.Y - 1)}, "the last row", other_colours);
        ASSERT_NE(::SetConsoleTextAttribute(buffer_, colours_in_use), 0);
        ASSERT_NE(::SetConsoleCursorPosition(buffer_, {12, static_cast<SHORT>(size_.Y - 1)}), 0);

        input_ =
            ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(input_, INVALID_HANDLE_VALUE) << ::GetLastError();

        output_path_ =
            std::filesystem::temp_directory_path() /
            ("dice-console-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::fflush(stdout);
        saved_output_ = ::_dup(standard_output);
        ASSERT_GE(saved_output_, 0);
        const int file =
            ::_wopen(output_path_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC, _S_IREAD | _S_IWRITE);
        ASSERT_GE(file, 0);
        // The runtime points the standard handle at the file too; the device is to find
        // the console there.
        ASSERT_GE(::_dup2(file, standard_output), 0);
        ::_close(file);
        saved_input_handle_ = ::GetStdHandle(STD_INPUT_HANDLE);
        saved_output_handle_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
        ::SetStdHandle(STD_OUTPUT_HANDLE, buffer_);
        ::SetStdHandle(STD_INPUT_HANDLE, input_);
    }

    void TearDown() override {
        restore();
        if (input_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(input_);
        }
        if (buffer_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(buffer_);
        }
        std::error_code ignored;
        std::filesystem::remove(output_path_, ignored);
    }

    void restore() {
        if (saved_output_ >= 0) {
            ::_dup2(saved_output_, standard_output);
            ::_close(saved_output_);
            saved_output_ = -1;
            ::SetStdHandle(STD_INPUT_HANDLE, saved_input_handle_);
            ::SetStdHandle(STD_OUTPUT_HANDLE, saved_output_handle_);
        }
    }

    void write_at(COORD where, std::string_view text, WORD attributes) {
        DWORD written = 0;
        ASSERT_NE(::WriteConsoleOutputCharacterA(buffer_, text.data(),
                                                 static_cast<DWORD>(text.size()), where, &written),
                  0);
        ASSERT_NE(::FillConsoleOutputAttribute(buffer_, attributes, static_cast<DWORD>(text.size()),
                                               where, &written),
                  0);
    }

    std::vector<cell> cells() {
        const auto count = static_cast<DWORD>(size_.X) * static_cast<DWORD>(size_.Y);
        std::vector<wchar_t> characters(count);
        std::vector<WORD> attributes(count);
        DWORD read = 0;
        EXPECT_NE(::ReadConsoleOutputCharacterW(buffer_, characters.data(), count, {0, 0}, &read),
                  0);
        EXPECT_EQ(read, count);
        EXPECT_NE(::ReadConsoleOutputAttribute(buffer_, attributes.data(), count, {0, 0}, &read),
                  0);
        EXPECT_EQ(read, count);
        std::vector<cell> result;
        for (DWORD i = 0; i < count; ++i) {
            result.push_back({characters[i], attributes[i]});
        }
        return result;
    }

    COORD cursor() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        EXPECT_NE(::GetConsoleScreenBufferInfo(buffer_, &info), 0);
        return info.dwCursorPosition;
    }

    // What the device wrote through the runtime's standard output.
    std::string output_bytes() {
        restore();
        std::ifstream output(output_path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>()};
    }

    void make_input_a_file() {
        const HANDLE file = ::CreateFileW((output_path_.wstring() + L".input").c_str(),
                                          GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ::CloseHandle(input_);
        input_ = file;
        ::SetStdHandle(STD_INPUT_HANDLE, input_);
    }

    HANDLE buffer_ = INVALID_HANDLE_VALUE;
    HANDLE input_ = INVALID_HANDLE_VALUE;
    COORD size_{};

  private:
    std::filesystem::path output_path_;
    int saved_output_ = -1;
    HANDLE saved_input_handle_ = nullptr;
    HANDLE saved_output_handle_ = nullptr;
};

TEST_F(console_clear, BlanksEveryCellOfTheBufferInTheColoursInUseAndPutsTheCursorTopLeft) {
    console::standard_device device;
    device.clear_screen();

    const std::vector<cell> after = cells();
    for (std::size_t i = 0; i < after.size(); ++i) {
        const auto row = i / static_cast<std::size_t>(size_.X);
        const auto column = i % static_cast<std::size_t>(size_.X);
        ASSERT_EQ(after[i].character, L' ') << "row " << row << ", column " << column;
        ASSERT_EQ(after[i].attributes, colours_in_use) << "row " << row << ", column " << column;
    }
    EXPECT_EQ(cursor().X, 0);
    EXPECT_EQ(cursor().Y, 0);
    // Nothing went through the output stream: no escape sequence, no form feed.
    EXPECT_EQ(output_bytes(), "");
}

// A console draws a form feed as a character, on the row where the last prompt ended: the
// next screen starts on a row of its own instead, after an empty line.
TEST_F(console_clear, WithInputNotAConsoleErasesNothingAndStartsTheNextScreenOnARowOfItsOwn) {
    make_input_a_file();
    const std::vector<cell> before = cells();
    const COORD cursor_before = cursor();

    console::standard_device device;
    device.clear_screen();
    device.write("Please enter a number (1-8) ");
    device.clear_screen();
    device.write("You picked 6 sided dice.\n");
    device.clear_screen();

    const std::vector<cell> after = cells();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        ASSERT_EQ(after[i].character, before[i].character) << "cell " << i;
        ASSERT_EQ(after[i].attributes, before[i].attributes) << "cell " << i;
    }
    EXPECT_EQ(cursor().X, cursor_before.X);
    EXPECT_EQ(cursor().Y, cursor_before.Y);
    EXPECT_EQ(output_bytes(),
              "\r\nPlease enter a number (1-8) \r\n\r\nYou picked 6 sided dice.\r\n\r\n");
}

TEST_F(console_clear, ABufferThatCannotBeReadLeavesTheDialogueGoing) {
    console::standard_device device;
    ::CloseHandle(buffer_);
    buffer_ = INVALID_HANDLE_VALUE;

    device.clear_screen();
    device.write("still here\n");

    EXPECT_EQ(output_bytes(), "still here\r\n");
}

}  // namespace
