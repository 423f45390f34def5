# Every target of the project links this one interface target, so the language level,
# the warnings and the sanitizers are decided in one place.
add_library(dice_compiler_settings INTERFACE)
target_compile_features(dice_compiler_settings INTERFACE cxx_std_20)

if(WIN32)
    # windows.h without its min and max macros and its rarely used parts, in every file alike.
    target_compile_definitions(dice_compiler_settings INTERFACE NOMINMAX WIN32_LEAN_AND_MEAN)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # The generator is seeded from the clock. On 32-bit Linux (armhf) the C library keeps a
    # 32-bit time_t unless asked for 64 bits, and its time() then fails from 2038 on, which
    # would seed every run alike.
    target_compile_definitions(dice_compiler_settings INTERFACE _FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()

if(EMSCRIPTEN)
    # The dialogue ends by exceptions (the end of input); Emscripten leaves them out unless
    # asked.
    target_compile_options(dice_compiler_settings INTERFACE -fexceptions)
    target_link_options(dice_compiler_settings INTERFACE -fexceptions)
endif()

option(DICE_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)
option(DICE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(DICE_STATIC "Link the programs statically (Linux)" OFF)

if(MSVC)
    target_compile_options(dice_compiler_settings INTERFACE /W4 /permissive- /utf-8)
    if(DICE_WARNINGS_AS_ERRORS)
        target_compile_options(dice_compiler_settings INTERFACE /WX)
    endif()
else()
    target_compile_options(dice_compiler_settings INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
    if(DICE_WARNINGS_AS_ERRORS)
        target_compile_options(dice_compiler_settings INTERFACE -Werror)
    endif()
endif()

if(DICE_SANITIZE)
    target_compile_options(dice_compiler_settings INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(dice_compiler_settings INTERFACE -fsanitize=address,undefined)
endif()

# The flags that Debian builds its packages with (dpkg-buildflags, hardening=+all), so that
# the optimised build we test is hardened as the program we ship. _FORTIFY_SOURCE needs the
# optimiser, and some compilers define it already with another level: set it afresh, and only
# in optimised configurations.
option(DICE_HARDENING "Build with Debian's hardening flags" OFF)
if(DICE_HARDENING AND NOT MSVC AND NOT WIN32)
    include(CheckCXXCompilerFlag)
    target_compile_options(dice_compiler_settings INTERFACE
        -fPIE -fstack-protector-strong -Wformat -Werror=format-security
        "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    foreach(flag IN ITEMS -fstack-clash-protection -fcf-protection)
        string(MAKE_C_IDENTIFIER "DICE_HAS${flag}" flag_variable)
        check_cxx_compiler_flag(${flag} ${flag_variable})
        if(${flag_variable})
            target_compile_options(dice_compiler_settings INTERFACE ${flag})
        endif()
    endforeach()
    target_link_options(dice_compiler_settings INTERFACE LINKER:-z,relro LINKER:-z,now)
    if(NOT DICE_STATIC)
        target_link_options(dice_compiler_settings INTERFACE -pie)
    endif()
endif()

# A statically linked program runs on any Linux of its architecture, whatever its C library
# (the release's tarballs). Hardened, it is a static PIE where the C library supports one;
# Debian's armhf C library does not, and there the program stays at its fixed address.
if(DICE_STATIC AND NOT WIN32)
    set(dice_static_link -static)
    if(DICE_HARDENING)
        include(CheckLinkerFlag)
        check_linker_flag(CXX -static-pie DICE_HAS_STATIC_PIE)
        if(DICE_HAS_STATIC_PIE)
            set(dice_static_link -static-pie)
        else()
            message(STATUS "No static PIE with this toolchain: the program is linked static, not PIE")
        endif()
    endif()
    # Programs only: a loadable module is a shared object by nature.
    target_link_options(dice_compiler_settings INTERFACE
        "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${dice_static_link}>")
endif()

# The fuzz targets need clang's libFuzzer; everything they drive gets its coverage
# instrumentation and the sanitizers, so that any fault the fuzzer reaches is a crash.
option(DICE_BUILD_FUZZERS "Build the libFuzzer targets (clang only)" OFF)
if(DICE_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "DICE_BUILD_FUZZERS needs clang (the fuzz preset selects it)")
    endif()
    target_compile_options(dice_compiler_settings INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    target_link_options(dice_compiler_settings INTERFACE -fsanitize=address,undefined)
endif()
