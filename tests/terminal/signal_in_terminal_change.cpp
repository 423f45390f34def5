// Preloaded into the program by the terminal suite: raises a chosen signal inside a chosen
// call of tcsetattr, just before or just after the terminal actually changes. That is the
// moment between the program's flag for its signal handlers and the terminal change that
// goes with it, which no keyboard can hit on purpose.
//
// DICE_TEST_SIGNAL: the signal's number; DICE_TEST_SIGNAL_AT_CALL: which call, counting
// from 1; DICE_TEST_SIGNAL_AFTER=1: after the change instead of before it. Without the
// first two, every call goes straight through. DICE_TEST_THEN_SIGNAL: a second signal,
// raised after the change of the call that follows: where the first signal's handler puts
// the terminal back, a second signal lands inside that handler.
#include <dlfcn.h>
#include <signal.h>
#include <termios.h>

#include <cstdlib>

namespace {

using tcsetattr_function = int (*)(int, int, const struct termios*);

tcsetattr_function real_tcsetattr = nullptr;
int signal_to_raise = 0;
long raise_at_call = 0;
bool raise_after_change = false;
int then_signal = 0;
// Also called from the program's signal handlers: only plain counting from here on.
volatile long calls = 0;

long number_from_environment(const char* name) {
    const char* text = std::getenv(name);
    return text == nullptr ? 0 : std::strtol(text, nullptr, 10);
}

// Looked up once at load time: neither dlsym nor getenv belongs in a signal handler.
__attribute__((constructor)) void set_up() {
    real_tcsetattr = reinterpret_cast<tcsetattr_function>(::dlsym(RTLD_NEXT, "tcsetattr"));
    signal_to_raise = static_cast<int>(number_from_environment("DICE_TEST_SIGNAL"));
    raise_at_call = number_from_environment("DICE_TEST_SIGNAL_AT_CALL");
    raise_after_change = number_from_environment("DICE_TEST_SIGNAL_AFTER") == 1;
    then_signal = static_cast<int>(number_from_environment("DICE_TEST_THEN_SIGNAL"));
}

}  // namespace

extern "C" int tcsetattr(int descriptor, int when, const struct termios* mode) {
    calls = calls + 1;
    const bool this_call = signal_to_raise > 0 && calls == raise_at_call;
    if (this_call && !raise_after_change) {
        ::raise(signal_to_raise);
    }
    const int result = real_tcsetattr(descriptor, when, mode);
    if (this_call && raise_after_change) {
        ::raise(signal_to_raise);
    }
    if (then_signal > 0 && signal_to_raise > 0 && calls == raise_at_call + 1) {
        ::raise(then_signal);
    }
    return result;
}
