#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/key_decoder.hpp"
#include "console/standard_device.hpp"
#include "console/typed_ahead.hpp"

namespace console {
namespace {

// Everything the signal handlers touch. They use the two modes only while
// `waiting_for_key` is set, which happens only after both have been filled in.
struct termios terminal_as_found{};
struct termios terminal_for_key{};
volatile sig_atomic_t waiting_for_key = 0;
// Set by the continue handler, so that a stop we asked for can be told from one that the
// system refused to carry out.
volatile sig_atomic_t continued = 0;
// Only the main flow reads and writes these.
bool terminal_state_taken = false;
// False where whoever started us ignores the broken-pipe signal: they want a failed write
// reported, not a silent end.
bool broken_pipe_ends_the_program = true;

// The signals that we can catch and whose default action ends the process: Ctrl-C,
// Ctrl-\, kill, hang-up, but also a timer or a user signal that nobody meant for us, a
// limit reached, and the crashes. Each ends the program, once its handler has put the
// terminal back. All but SIGPIPE: a reader that goes away is a failed write, which the
// device reports itself (see its constructor). Beside them, SIGTSTP and SIGCONT have
// handlers that touch the terminal too.
constexpr std::array fatal_signals = {
    SIGHUP,    SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
    SIGXFSZ,   SIGIO,  SIGSYS,  SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV,   SIGTRAP,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The real-time signals end the process too; their numbers are known only at run time.
template <typename action>
void for_each_fatal_signal(action&& act) {
    for (const int signal_number : fatal_signals) {
        act(signal_number);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        act(signal_number);
    }
}

// The fences keep the compiler from moving the store across the calls next to it (the
// stop signal sent after clearing `continued`, the terminal change after a flag), even
// where it could see into them.
void set_flag(volatile sig_atomic_t& flag, sig_atomic_t value) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    flag = value;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Async-signal-safe: called from the handlers as well as from the main flow. TCSANOW so
// that nothing typed ahead is thrown away.
void apply(const struct termios& mode) {
    while (::tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0 && errno == EINTR) {
    }
}

// The signals whose handlers read `waiting_for_key` and change the terminal; filled in by the
// device before it installs any handler.
sigset_t signals_that_touch_the_terminal;

// Each handler runs with all of those blocked, so that no other one runs inside it: a Ctrl-Z
// or a continue landing in the Ctrl-C handler after its restore would put the key mode back,
// and the program would then die leaving the terminal so. A signal that comes meanwhile waits
// for the handler's end.
void set_disposition(int signal_number, void (*handler)(int)) {
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    action.sa_mask = signals_that_touch_the_terminal;
    ::sigaction(signal_number, &action, nullptr);
}

// Whoever started us with a signal ignored (nohup, a background job of a shell without
// job control) wants it to stay ignored; a handler already in place is the runtime's own,
// such as a sanitizer's crash report, and stays too.
void install_where_default(int signal_number, void (*handler)(int)) {
    struct sigaction current{};
    if (::sigaction(signal_number, nullptr, &current) != 0 ||
        (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) {
        return;
    }
    set_disposition(signal_number, handler);
}

// Only async-signal-safe calls below, down to the end of the handlers: tcsetattr,
// tcgetpgrp, getpgrp, sigaction, sigemptyset, sigaddset, sigprocmask, raise, and errno saved
// around them.

bool in_foreground() {
    const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
    // No process group to compare with: standard input is not our controlling terminal.
    return foreground < 0 || foreground == ::getpgrp();
}

// Changes the terminal from a handler, but only while we own it. A job in the background is
// stopped by the system when it changes the terminal (SIGTTOU), and a handler stopped that
// way keeps `kill %1` from ending a job stopped at a pause: the shell's SIGTERM and SIGCONT
// would only stop it again. In the background the terminal is the shell's anyway, and the
// pause sets its mode again when the job comes back with fg. SIGTTOU stays blocked for the
// call, so that a change of foreground just before it cannot stop us either.
void apply_in_foreground(const struct termios& mode) {
    if (!in_foreground()) {
        return;
    }
    sigset_t terminal_output_stop;
    sigset_t previous;
    ::sigemptyset(&terminal_output_stop);
    ::sigaddset(&terminal_output_stop, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &terminal_output_stop, &previous);
    apply(mode);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Put the terminal back, then die of the signal as if we had no handler, so that whoever
// waits for us sees why we ended.
extern "C" void on_fatal_signal(int signal_number) {
    if (waiting_for_key != 0) {
        apply_in_foreground(terminal_as_found);
        // For good: a stop that is delivered after this handler and before the death (one
        // whose number comes before a real-time signal's) must not set the key mode again.
        set_flag(waiting_for_key, 0);
    }
    set_disposition(signal_number, SIG_DFL);
    // Blocked while this handler runs: delivered, with its default action, on return.
    ::raise(signal_number);
}

// Ctrl-Z: the shell gets its terminal back as it was, then we stop for real.
extern "C" void on_stop_signal(int) {
    const int saved_errno = errno;
    if (waiting_for_key != 0) {
        apply_in_foreground(terminal_as_found);
    }
    set_disposition(SIGTSTP, SIG_DFL);
    sigset_t stop_only;
    ::sigemptyset(&stop_only);
    ::sigaddset(&stop_only, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop_only, nullptr);
    ::raise(SIGTSTP);
    // Continued, or never stopped at all because nobody could continue an orphaned job: the
    // key mode is set again here. The continue handler, held back until this one returns,
    // sets it once more.
    set_disposition(SIGTSTP, on_stop_signal);
    if (waiting_for_key != 0) {
        apply_in_foreground(terminal_for_key);
    }
    errno = saved_errno;
}

// `fg` after Ctrl-Z, or after any other stop: a pause that was waiting waits on in its mode.
extern "C" void on_continue_signal(int) {
    const int saved_errno = errno;
    continued = 1;
    if (waiting_for_key != 0) {
        apply_in_foreground(terminal_for_key);
    }
    errno = saved_errno;
}

bool terminal_stop_signal_reaches_us() {
    struct sigaction current{};
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigaction(SIGTTOU, nullptr, &current);
    ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
    return current.sa_handler != SIG_IGN && ::sigismember(&blocked, SIGTTOU) == 0;
}

// A job started in the background must not take the terminal's modes while its shell owns
// the terminal: the shell may have them set for its own line editing, and we would later
// "restore" that. So the job stops, as the system stops any background job that touches
// the terminal's modes, until the shell hands it the terminal. Where the stop signal is
// ignored or blocked the system lets such a job change the modes, and it goes on as it is.
void wait_until_foreground() {
    while (!in_foreground() && terminal_stop_signal_reaches_us()) {
        set_flag(continued, 0);
        ::kill(0, SIGTTOU);
        if (continued == 0) {
            return;  // not stopped: an orphaned job, nobody would ever bring it forward
        }
    }
}

// The modes are taken once, from the terminal as the user had it; everything we restore is
// that, and the key mode is derived from it.
bool take_terminal_state() {
    if (terminal_state_taken) {
        return true;
    }
    wait_until_foreground();
    struct termios found{};
    if (::tcgetattr(STDIN_FILENO, &found) != 0) {
        return false;
    }
    terminal_as_found = found;
    terminal_for_key = found;
    // Only line editing and echo go: signal keys, input and output processing stay.
    terminal_for_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    terminal_for_key.c_cc[VMIN] = 1;
    terminal_for_key.c_cc[VTIME] = 0;
    terminal_state_taken = true;
    return true;
}

void collect_signals_that_touch_the_terminal() {
    ::sigemptyset(&signals_that_touch_the_terminal);
    for_each_fatal_signal(
        [](int signal_number) { ::sigaddset(&signals_that_touch_the_terminal, signal_number); });
    ::sigaddset(&signals_that_touch_the_terminal, SIGTSTP);
    ::sigaddset(&signals_that_touch_the_terminal, SIGCONT);
}

// Changes the flag and the terminal as one step. The handlers' signals are blocked in
// between, so a handler runs either before both changes or after both: a signal that
// arrives between them is held by the system and delivered when the mask is put back.
// No order of the two steps would do without the mask: with the flag lowered first, a
// Ctrl-C or Ctrl-Z in between skips the restore; with the terminal restored first, a
// continue in between puts the key mode back for good.
void change_terminal_and_flag(const struct termios& mode, sig_atomic_t flag) {
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &signals_that_touch_the_terminal, &previous);
    set_flag(waiting_for_key, flag);
    apply(mode);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Sets the terminal up for one key press and puts it back however the scope is left.
class key_mode_guard {
  public:
    key_mode_guard() { change_terminal_and_flag(terminal_for_key, 1); }
    key_mode_guard(const key_mode_guard&) = delete;
    key_mode_guard& operator=(const key_mode_guard&) = delete;
    ~key_mode_guard() { change_terminal_and_flag(terminal_as_found, 0); }
};

// A descriptor that someone else set to non-blocking (they share it with us) says "not
// now" instead of waiting. That is no end of input and no failed write: we wait the way a
// blocking descriptor would have, and try again. False when waiting is impossible.
bool wait_until_ready(int descriptor, short events) {
    struct pollfd ready{descriptor, events, 0};
    for (;;) {
        const int result = ::poll(&ready, 1, -1);
        if (result > 0) {
            // Readiness, hang-up or error: the retried call tells which.
            return (ready.revents & POLLNVAL) == 0;
        }
        if (result < 0 && errno != EINTR) {
            return false;
        }
    }
}

bool must_wait(ssize_t result) {
    return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// Reads what standard input has, at most `size` bytes, waiting for at least one. 0 at the
// end of input, and for an input that cannot be read, which is as good as ended.
std::size_t read_input(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t received = ::read(STDIN_FILENO, buffer, size);
        if (received >= 0) {
            return static_cast<std::size_t>(received);
        }
        if (must_wait(received) && wait_until_ready(STDIN_FILENO, POLLIN)) {
            continue;
        }
        if (errno != EINTR) {
            return 0;
        }
    }
}

bool read_byte(unsigned char& byte) {
    return read_input(&byte, 1) == 1;
}

// Whether the user had the terminal show what is typed, as the line mode of a shell does.
bool terminal_echoes_input() {
    return terminal_state_taken && (terminal_as_found.c_lflag & ECHO) != 0;
}

// Shows typed characters where the terminal shows its own echo: on the terminal of the
// keyboard, which is also where the prompts are when the output is not redirected. A
// descriptor opened for reading only shows nothing; the answers still count.
void echo_to_terminal(std::string_view shown) {
    while (!shown.empty()) {
        const ssize_t written = ::write(STDIN_FILENO, shown.data(), shown.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        shown.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The bytes of one key press come from the terminal together; a gap this long means the
// key is complete.
bool byte_follows_at_once() {
    struct pollfd input{STDIN_FILENO, POLLIN, 0};
    constexpr int key_bytes_gap_milliseconds = 25;
    return ::poll(&input, 1, key_bytes_gap_milliseconds) == 1 && (input.revents & POLLIN) != 0;
}

}  // namespace

struct standard_device::platform_state {
    bool input_is_terminal = false;
    bool output_is_terminal = false;
    // Without a keyboard the pauses cannot wait, so nobody gets to read a screen before the
    // next clear: erasing it would throw away the whole session, scroll-back and all. The
    // form feed then only marks where a screen ends, as in a file.
    bool clear_with_escape_sequences = false;
    line_break_boundary line_breaks;
    typed_ahead keys_typed_ahead;
};

standard_device::standard_device() : state_(std::make_unique<platform_state>()) {
    // A reader that goes away must not kill us in the middle of a write: the failed write
    // ends the program in good order, by this same signal (end_after_output_failure).
    broken_pipe_ends_the_program = ::signal(SIGPIPE, SIG_IGN) == SIG_DFL;

    state_->output_is_terminal = ::isatty(STDOUT_FILENO) == 1;
    state_->input_is_terminal = ::isatty(STDIN_FILENO) == 1;
    const char* terminal_type = std::getenv("TERM");
    state_->clear_with_escape_sequences =
        state_->output_is_terminal && state_->input_is_terminal &&
        (terminal_type == nullptr || std::strcmp(terminal_type, "dumb") != 0);

    if (state_->input_is_terminal) {
        collect_signals_that_touch_the_terminal();
        for_each_fatal_signal(
            [](int signal_number) { install_where_default(signal_number, on_fatal_signal); });
        install_where_default(SIGTSTP, on_stop_signal);
        set_disposition(SIGCONT, on_continue_signal);
        // In the foreground the terminal is as the user left it: take it now. A job started
        // in the background takes it at its first pause, once it owns the terminal.
        if (in_foreground()) {
            take_terminal_state();
        }
    }
}

standard_device::~standard_device() = default;

bool standard_device::output_is_terminal() const {
    return state_->output_is_terminal;
}

void standard_device::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (must_wait(written) && wait_until_ready(STDOUT_FILENO, POLLOUT)) {
            continue;
        }
        if (written <= 0) {
            // Closed, full or gone: nobody will see the rest of the dialogue.
            const int error = written < 0 ? errno : EIO;
            throw output_failed(std::strerror(error), error == EPIPE);
        }
        const auto count = static_cast<std::size_t>(written);
        state_->line_breaks.wrote(bytes.substr(0, count));
        bytes.remove_prefix(count);
    }
}

int standard_device::end_after_output_failure(const output_failed& failure) {
    if (failure.reader_gone() && broken_pipe_ends_the_program) {
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t pipe_only;
        ::sigemptyset(&pipe_only);
        ::sigaddset(&pipe_only, SIGPIPE);
        ::sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
        ::raise(SIGPIPE);
    }
    std::string line = "dice: cannot write the output: ";
    line.append(failure.what()).append("\n");
    // Standard error may be gone as well: then the exit status alone tells.
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    return 1;
}

std::size_t standard_device::read(char* buffer, std::size_t size) {
    if (!state_->keys_typed_ahead.empty()) {
        const std::size_t count = state_->keys_typed_ahead.take_line(buffer, size);
        // Read in the pause's mode, these were never echoed: shown now, as the prompt takes
        // them, where the terminal would have shown them, so that what is answered is seen.
        if (terminal_echoes_input()) {
            echo_to_terminal(echo_of({buffer, count}));
        }
        return count;
    }
    return read_input(buffer, size);
}

void standard_device::wait_for_key() {
    if (!state_->input_is_terminal || !take_terminal_state()) {
        return;
    }
    const key_mode_guard guard;
    unsigned char key = 0;
    if (!state_->keys_typed_ahead.empty()) {
        // Typed ahead and not read by anyone yet: like any key typed ahead, it answers the pause.
        key = static_cast<unsigned char>(state_->keys_typed_ahead.take_key());
    } else if (!read_byte(key)) {
        return;
    }
    state_->keys_typed_ahead.read_rest_of_key(
        key, typed_ahead::most_kept, [](char* buffer, std::size_t size) {
            return byte_follows_at_once() ? read_input(buffer, size) : std::size_t{0};
        });
}

void standard_device::clear_screen() {
    if (state_->clear_with_escape_sequences) {
        write("\x1b[H\x1b[2J\x1b[3J");
    } else if (state_->output_is_terminal && !state_->input_is_terminal) {
        // Piped input on a terminal: a form feed moves down without going back to the left
        // edge, so each screen would start where the last prompt ended. An empty line
        // between screens marks the boundary instead.
        write(state_->line_breaks.boundary());
    } else {
        write("\f");
    }
}

}  // namespace console
