# Install rules: `cmake --install` lays the program out like any Unix program. The Debian
# package (debian/) and the Windows zip (scripts/release) are built from the same rules.
include(GNUInstallDirs)

# Debian's policy puts games in /usr/games, and the Debian package says so. That folder is
# on the PATH of ordinary login shells only, though: root's shell, containers and CI have
# just the bin folders, so an install to any other prefix keeps the program in bin.
set(DICE_INSTALL_BINDIR "${CMAKE_INSTALL_BINDIR}" CACHE STRING
    "Where the dice program is installed, relative to the prefix (bin, or games)")

install(TARGETS dice RUNTIME DESTINATION "${DICE_INSTALL_BINDIR}")

# Manual pages are installed compressed, as man-db and Debian expect; -n leaves the name and
# time stamp out, so the same page gives the same package. Without gzip the plain page is
# installed, which man reads as well.
set(DICE_MANUAL_PAGE "${PROJECT_SOURCE_DIR}/doc/dice.6")
find_program(DICE_GZIP gzip)
if(DICE_GZIP)
    set(dice_compressed_manual "${PROJECT_BINARY_DIR}/doc/dice.6.gz")
    add_custom_command(
        OUTPUT "${dice_compressed_manual}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/doc"
        COMMAND "${DICE_GZIP}" -9 -n -c "${DICE_MANUAL_PAGE}" > "${dice_compressed_manual}"
        DEPENDS "${DICE_MANUAL_PAGE}"
        COMMENT "Compressing the manual page"
        VERBATIM)
    add_custom_target(dice_manual ALL DEPENDS "${dice_compressed_manual}")
    install(FILES "${dice_compressed_manual}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
else()
    install(FILES "${DICE_MANUAL_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
endif()

# The desktop's menu entry, under Games, and the icons it shows. The entry starts the
# program by its full installed path, since a desktop session's PATH need not hold
# /usr/games; the path is put in at install time, so `cmake --install --prefix` gets it right,
# and quoted where it holds a blank, as the entry's format asks.
if(NOT WIN32)
    set(dice_desktop_entry "${PROJECT_BINARY_DIR}/data/dice.desktop")
    install(CODE "
        set(dice_program \"\${CMAKE_INSTALL_PREFIX}/${DICE_INSTALL_BINDIR}/dice\")
        if(dice_program MATCHES \" \")
            set(dice_program \"\\\"\${dice_program}\\\"\")
        endif()
        configure_file(\"${PROJECT_SOURCE_DIR}/data/dice.desktop.in\" \"${dice_desktop_entry}\" @ONLY)
    ")
    install(FILES "${dice_desktop_entry}" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    foreach(size 16 32 48 64 128 256)
        install(FILES "${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/dice.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
    endforeach()
    install(FILES "${PROJECT_SOURCE_DIR}/data/dice.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
endif()

install(FILES README.md DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# A Debian package carries the licence in its copyright file, and a second copy beside it
# is a fault in Debian's eyes; there the licence is left out.
option(DICE_INSTALL_LICENSE "Install the LICENSE file with the documentation" ON)
if(DICE_INSTALL_LICENSE)
    install(FILES LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endif()
