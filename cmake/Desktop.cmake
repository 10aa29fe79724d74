# Vistrel as a desktop program: the help book, the desktop entry, the icons and
# the AppStream metadata, installed under the prefix, and a .deb through CPack.
#
# The build folder mirrors the installed tree: bin/vistrel finds its help book
# in ../share/vistrel/help in both.

set(VISTREL_APP_ID com.morvane.Vistrel)
set(VISTREL_DATA_DIR ${CMAKE_SOURCE_DIR}/data)
set(VISTREL_BUILD_SHARE ${CMAKE_BINARY_DIR}/share)

# The maker's site has one home: MakerSiteHost in src/app/Help.h. The help book
# and the AppStream metadata take it from there.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/app/Help.h VISTREL_SITE_HOST_LINE
  REGEX "MakerSiteHost\\[\\] = \"[^\"]+\"")
string(REGEX REPLACE ".*MakerSiteHost\\[\\] = \"([^\"]+)\".*" "\\1"
  VISTREL_SITE_HOST "${VISTREL_SITE_HOST_LINE}")
if(NOT VISTREL_SITE_HOST)
  message(FATAL_ERROR "MakerSiteHost not found in src/app/Help.h")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/Help.h)

# `vistrel --version` prints the project's version.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/app/CommandLine.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/src
  PROPERTIES COMPILE_DEFINITIONS "VISTREL_VERSION=\"${PROJECT_VERSION}\"")

# The help book, copied into the build folder (again whenever a page changes).
file(GLOB VISTREL_HELP_SOURCES CONFIGURE_DEPENDS ${VISTREL_DATA_DIR}/help/*)
set(VISTREL_HELP_FILES)
foreach(page ${VISTREL_HELP_SOURCES})
  get_filename_component(name ${page} NAME)
  set(out ${VISTREL_BUILD_SHARE}/vistrel/help/${name})
  configure_file(${page} ${out} @ONLY)
  list(APPEND VISTREL_HELP_FILES ${out})
endforeach()

set(VISTREL_METAINFO ${VISTREL_BUILD_SHARE}/metainfo/${VISTREL_APP_ID}.metainfo.xml)
configure_file(${VISTREL_DATA_DIR}/${VISTREL_APP_ID}.metainfo.xml.in ${VISTREL_METAINFO} @ONLY)
configure_file(${VISTREL_DATA_DIR}/${VISTREL_APP_ID}.desktop
  ${VISTREL_BUILD_SHARE}/applications/${VISTREL_APP_ID}.desktop COPYONLY)
configure_file(${VISTREL_DATA_DIR}/icons/${VISTREL_APP_ID}.svg
  ${VISTREL_BUILD_SHARE}/icons/hicolor/scalable/apps/${VISTREL_APP_ID}.svg COPYONLY)

# The icons in the usual hicolor sizes, drawn by the program's own picture code.
add_executable(make_icons ${CMAKE_SOURCE_DIR}/tools/make_icons.cpp)
target_link_libraries(make_icons PRIVATE vistrel_form)
set(VISTREL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(VISTREL_ICON_FILES)
foreach(size ${VISTREL_ICON_SIZES})
  list(APPEND VISTREL_ICON_FILES
    ${VISTREL_BUILD_SHARE}/icons/hicolor/${size}x${size}/apps/${VISTREL_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${VISTREL_ICON_FILES}
  # In the sanitizer build the drawing program must not fail the build over
  # what the libraries keep until exit.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
    $<TARGET_FILE:make_icons> ${VISTREL_BUILD_SHARE}/icons/hicolor ${VISTREL_APP_ID}
  DEPENDS make_icons
  COMMENT "Drawing the program's icons")
add_custom_target(vistrel_icons ALL DEPENDS ${VISTREL_ICON_FILES})

# The translations: data/translations/vistrel_<language>.ts, compiled by
# lrelease into share/vistrel/translations of the build folder, where the
# program and the tests find them as the installed program finds its own.
# `cmake --build build --target vistrel_form_lupdate` brings the .ts files up
# to date with the texts of the sources.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)
file(GLOB VISTREL_TS_FILES CONFIGURE_DEPENDS ${VISTREL_DATA_DIR}/translations/vistrel_*.ts)
file(GLOB_RECURSE VISTREL_TRANSLATED_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.ui)
set_source_files_properties(${VISTREL_TS_FILES}
  PROPERTIES OUTPUT_LOCATION ${VISTREL_BUILD_SHARE}/vistrel/translations)
# Everything built on the form (the program, the tests) comes after the .qm files.
qt_add_translations(vistrel_form TS_FILES ${VISTREL_TS_FILES}
  SOURCES ${VISTREL_TRANSLATED_SOURCES}
  INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/src
  LUPDATE_OPTIONS -locations none
  QM_FILES_OUTPUT_VARIABLE VISTREL_QM_FILES)

# Installed under the prefix where the desktop looks.
install(FILES ${VISTREL_HELP_FILES} DESTINATION share/vistrel/help)
install(FILES ${VISTREL_BUILD_SHARE}/applications/${VISTREL_APP_ID}.desktop
  DESTINATION share/applications)
install(FILES ${VISTREL_METAINFO} DESTINATION share/metainfo)
install(FILES ${VISTREL_QM_FILES} DESTINATION share/vistrel/translations)
install(DIRECTORY ${VISTREL_BUILD_SHARE}/icons/hicolor DESTINATION share/icons
  FILES_MATCHING PATTERN "${VISTREL_APP_ID}.png" PATTERN "${VISTREL_APP_ID}.svg")

# The .deb: `cpack -G DEB` in the build folder. Its library dependencies come
# from the libraries the program links (dpkg-shlibdeps, from dpkg-dev); MIDI
# needs a General MIDI SoundFont, the labels' fonts come from Liberation and
# Qt's own dialogs speak the user's language with Qt's translations.
string(REGEX REPLACE "^www\\." "" VISTREL_MAIL_DOMAIN "${VISTREL_SITE_HOST}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vistrel)
set(CPACK_PACKAGE_VENDOR "Morvane Technology Services")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multimedia player for video, sound, MIDI and audio CDs")
set(CPACK_PACKAGE_DESCRIPTION
  "Vistrel plays AVI, MPEG and QuickTime video, WAV, MP3 and AIFF sound, MIDI songs and audio CDs in one window, with loop, CD shuffle, cue stepping, picture sizes, speeds and frame capture.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Morvane Technology Services <support@${VISTREL_MAIL_DOMAIN}>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${VISTREL_SITE_HOST}/vistrel")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${MPV_PACKAGE}, ${FLUIDSYNTH_PACKAGE}, fluid-soundfont-gm | timgm6mb-soundfont, fonts-liberation, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, pulseaudio | pipewire-pulse")
include(CPack)
