# The program's fixed texts and its generator's constants for the C++ tests, made into a header
# (program_texts.hpp, namespace program_texts) from tools/shared/program_texts.json, the one file
# that every test and tool reads them from. Made when CMake configures; a change to the data
# file configures again.
include_guard(GLOBAL)

set(dice_program_texts_data ${PROJECT_SOURCE_DIR}/tools/shared/program_texts.json)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${dice_program_texts_data})
file(READ ${dice_program_texts_data} dice_program_texts_json)

# Raw string literals hold every byte as it is (line ends, the form feed, trailing blanks).
set(header "#pragma once\n\n// Made by cmake/program_texts.cmake from tools/shared/program_texts.json: change that.\n\n")
string(APPEND header "#include <cstdint>\n#include <string>\n\nnamespace program_texts {\n\n")
string(JSON count LENGTH "${dice_program_texts_json}" texts)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
    string(JSON name MEMBER "${dice_program_texts_json}" texts ${index})
    string(JSON text GET "${dice_program_texts_json}" texts ${name})
    if(text MATCHES "\\)text\"")
        message(FATAL_ERROR "the text ${name} in ${dice_program_texts_data} ends the raw string")
    endif()
    string(APPEND header "inline const std::string ${name} = R\"text(${text})text\";\n")
endforeach()
string(APPEND header "\n// The generator: state = state * multiplier + increment (mod 2^32), a draw is (state >> shift) & mask.\n")
foreach(name multiplier increment shift mask)
    string(JSON value GET "${dice_program_texts_json}" generator ${name})
    string(APPEND header "inline constexpr std::uint32_t generator_${name} = ${value}U;\n")
endforeach()
string(APPEND header "\n}  // namespace program_texts\n")

set(dice_program_texts_folder ${PROJECT_BINARY_DIR}/program_texts)
# Written only when it changes, so that a configure does not rebuild every test.
file(WRITE ${dice_program_texts_folder}/program_texts.hpp.new "${header}")
file(COPY_FILE ${dice_program_texts_folder}/program_texts.hpp.new
     ${dice_program_texts_folder}/program_texts.hpp ONLY_IF_DIFFERENT)

add_library(dice_program_texts INTERFACE)
target_include_directories(dice_program_texts INTERFACE ${dice_program_texts_folder})
