// The web page's program: the page (web/src/main.js) starts the whole dialogue through this
// function, once per run, as a program started anew; nothing calls `main` there.
#include <emscripten.h>

#include "menu/menu.hpp"

extern "C" EMSCRIPTEN_KEEPALIVE int dice_run_program() {
    return menu::run_program();
}
