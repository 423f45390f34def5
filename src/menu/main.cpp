/*
 * Process entry point: runs the menu program and returns its exit status.
 */
#include "menu/menu.hpp"

int main() {
    return menu::run_program();
}
