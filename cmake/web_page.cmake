# The web page, build/web/dice.html: dice.js and dice.wasm with the page's own scripts (web/src, bundled by
# esbuild), xterm-pty from npm (pinned by web/package-lock.json) and the licences,
# all inside one HTML file (web/make_page.mjs). `cmake --build --preset web` makes it.
find_program(dice_node node REQUIRED)
find_program(dice_npm npm REQUIRED)

set(dice_web "${PROJECT_SOURCE_DIR}/web")
set(dice_npm_installed "${CMAKE_CURRENT_BINARY_DIR}/npm-ci.stamp")
add_custom_command(
    OUTPUT "${dice_npm_installed}"
    COMMAND "${dice_npm}" ci --no-audit --no-fund --loglevel=error
    COMMAND "${CMAKE_COMMAND}" -E touch "${dice_npm_installed}"
    DEPENDS "${dice_web}/package.json" "${dice_web}/package-lock.json"
    WORKING_DIRECTORY "${dice_web}"
    COMMENT "Installing the page's npm packages (npm ci)"
    VERBATIM)

file(GLOB dice_page_scripts CONFIGURE_DEPENDS "${dice_web}/src/*.js")
set(dice_page "${CMAKE_CURRENT_BINARY_DIR}/dice.html")
add_custom_command(
    OUTPUT "${dice_page}"
    COMMAND "${dice_node}" "${dice_web}/make_page.mjs" "$<TARGET_FILE:dice>"
        "$<TARGET_FILE_DIR:dice>/dice.wasm"
        "${PROJECT_SOURCE_DIR}/LICENSE" "${dice_page}"
    DEPENDS dice "${dice_npm_installed}" "${dice_web}/make_page.mjs" "${dice_web}/page.html"
        "${dice_web}/first_screen.mjs" "${PROJECT_SOURCE_DIR}/data/dice.svg" ${dice_page_scripts} "${PROJECT_SOURCE_DIR}/LICENSE"
    COMMENT "Making the web page dice.html"
    VERBATIM)
add_custom_target(page ALL DEPENDS "${dice_page}")

# The web app, build/web/app/: the page as index.html with its manifest, service worker and
# icons, a folder for any static web host (web/make_app.mjs). `cmake --build --preset web
# --target app` makes it.
set(dice_app "${CMAKE_CURRENT_BINARY_DIR}/app")
file(GLOB dice_app_icons CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/icons/app/*.png")
add_custom_command(
    OUTPUT "${dice_app}/index.html"
    COMMAND "${dice_node}" "${dice_web}/make_app.mjs" "${dice_page}" "${PROJECT_VERSION}"
        "${PROJECT_SOURCE_DIR}/data" "${dice_app}"
    DEPENDS "${dice_page}" "${dice_web}/make_app.mjs" "${dice_web}/service_worker.js"
        ${dice_app_icons} "${PROJECT_SOURCE_DIR}/data/dice.svg"
    COMMENT "Making the web app in app/"
    VERBATIM)
add_custom_target(app DEPENDS "${dice_app}/index.html")
