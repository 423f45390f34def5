#pragma once

#include <string>

#include "program_texts.hpp"

// The screens as the user must see them, from the tests' own copy of the program's texts
// (tools/shared/program_texts.json), never from the program, so that a changed byte in the
// program shows up as a failure.
namespace expected {

using program_texts::another;
using program_texts::banner;
using program_texts::bonus_question;
using program_texts::clear;
using program_texts::fumbled;
using program_texts::how_many;
using program_texts::menu;
using program_texts::notice;
using program_texts::pause;
using program_texts::weapon_question;

inline const std::string start_screens = notice + pause + clear + banner + pause;

// One pass of the menu loop around what the roll wrote.
inline std::string pass(const std::string& roll) {
    return clear + menu + clear + roll + pause + clear + another;
}

}  // namespace expected
