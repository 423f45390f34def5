// Reads back what a console window shows, as a screen reader would: attaches to the console
// of a running program and prints its whole screen buffer, scroll-back included, with the
// cursor position. The window test asserts on these rows instead of on screenshots.
//
// usage: screen_reader PROGRAM.exe
//   Finds the running process of that image name, attaches to its console and prints
//     size WIDTH HEIGHT
//     cursor COLUMN ROW
//     window LEFT TOP RIGHT BOTTOM
//   then one line "|ROW|" per buffer row, trailing blanks removed, every character as UTF-8
//   except control characters and backslashes, which are written as \xHH so that an escape
//   byte on the screen is plain to see.
// Exit status: 0 when read, 2 when no such process runs, 3 when its console cannot be read,
// 1 on wrong usage.
#include <windows.h>
// Needs the types of windows.h.
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int exit_usage = 1;
constexpr int exit_no_process = 2;
constexpr int exit_unreadable = 3;

DWORD find_process(const char* image_name) {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    DWORD found = 0;
    for (BOOL more = ::Process32First(snapshot, &entry); more != 0;
         more = ::Process32Next(snapshot, &entry)) {
        if (::_stricmp(entry.szExeFile, image_name) == 0) {
            found = entry.th32ProcessID;
            break;
        }
    }
    ::CloseHandle(snapshot);
    return found;
}

void append_utf8(std::string& text, wchar_t character) {
    const auto code = static_cast<unsigned int>(character);
    if (code < 0x20 || code == 0x7f || code == '\\') {
        char escaped[8];
        std::snprintf(escaped, sizeof(escaped), "\\x%02x", code);
        text += escaped;
    } else if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xc0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        text += static_cast<char>(0xe0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// Our own standard output may be a console too (the one we are about to leave), so the
// report goes through the handle as it was before we changed consoles.
void put(HANDLE output, const std::string& text) {
    DWORD written = 0;
    ::WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: screen_reader PROGRAM.exe\n", stderr);
        return exit_usage;
    }
    const HANDLE report = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const DWORD process = find_process(argv[1]);
    if (process == 0) {
        std::fprintf(stderr, "screen_reader: no process %s\n", argv[1]);
        return exit_no_process;
    }
    ::FreeConsole();
    if (::AttachConsole(process) == 0) {
        std::fprintf(stderr, "screen_reader: AttachConsole failed (%lu)\n", ::GetLastError());
        return exit_unreadable;
    }
    // The screen buffer the program writes to is the console's active one.
    const HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen == INVALID_HANDLE_VALUE || ::GetConsoleScreenBufferInfo(screen, &info) == 0) {
        std::fprintf(stderr, "screen_reader: the screen buffer cannot be read (%lu)\n",
                     ::GetLastError());
        return exit_unreadable;
    }
    std::string text =
        "size " + std::to_string(info.dwSize.X) + " " + std::to_string(info.dwSize.Y) +
        "\ncursor " + std::to_string(info.dwCursorPosition.X) + " " +
        std::to_string(info.dwCursorPosition.Y) + "\nwindow " + std::to_string(info.srWindow.Left) +
        " " + std::to_string(info.srWindow.Top) + " " + std::to_string(info.srWindow.Right) + " " +
        std::to_string(info.srWindow.Bottom) + "\n";
    std::vector<wchar_t> row(static_cast<std::size_t>(info.dwSize.X));
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        DWORD count = 0;
        if (::ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()),
                                          COORD{0, y}, &count) == 0) {
            std::fprintf(stderr, "screen_reader: row %d cannot be read (%lu)\n", y,
                         ::GetLastError());
            return exit_unreadable;
        }
        while (count > 0 && row[count - 1] == L' ') {
            --count;
        }
        text += '|';
        for (DWORD x = 0; x < count; ++x) {
            append_utf8(text, row[x]);
        }
        text += "|\n";
    }
    put(report, text);
    return 0;
}
