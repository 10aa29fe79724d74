# Vistrel as a desktop program: the help book, the manual page, the desktop
# entry, the icons, the AppStream metadata, the copyright file and the
# changelog, installed under the prefix, and a .deb through CPack.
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
# The maker's mail goes to the site's domain.
string(REGEX REPLACE "^www\\." "" VISTREL_MAIL_DOMAIN "${VISTREL_SITE_HOST}")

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

# The package's documents: the manual page, the copyright file and the
# changelog. The changelog's top entry is this release: its version must be
# the project's, and its date is the manual page's.
set(VISTREL_CHANGELOG ${VISTREL_DATA_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VISTREL_CHANGELOG})
file(STRINGS ${VISTREL_CHANGELOG} VISTREL_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT VISTREL_CHANGELOG_TOP MATCHES "^vistrel \\(([^)]+)\\) ")
  message(FATAL_ERROR "${VISTREL_CHANGELOG} does not begin with an entry of vistrel")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${VISTREL_CHANGELOG}: the top entry is ${CMAKE_MATCH_1}, "
    "the project ${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}")
endif()
# The trailer line ends the entry: " -- Maker <mail>  Wed, 16 Dec 2026 ...".
file(STRINGS ${VISTREL_CHANGELOG} VISTREL_CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
if(NOT VISTREL_CHANGELOG_TRAILER MATCHES
   "  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "${VISTREL_CHANGELOG}: no date in the top entry's trailer line")
endif()
set(VISTREL_RELEASE_DAY ${CMAKE_MATCH_1})
set(VISTREL_RELEASE_MONTH ${CMAKE_MATCH_2})
set(VISTREL_RELEASE_YEAR ${CMAKE_MATCH_3})
set(VISTREL_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND VISTREL_MONTHS ${VISTREL_RELEASE_MONTH} VISTREL_RELEASE_MONTH)
if(VISTREL_RELEASE_MONTH LESS 0)
  message(FATAL_ERROR "${VISTREL_CHANGELOG}: the top entry's month is not a month")
endif()
math(EXPR VISTREL_RELEASE_MONTH "${VISTREL_RELEASE_MONTH} + 1")
# The date of the release, as 2026-12-16.
string(REGEX REPLACE "^([0-9])$" "0\\1" VISTREL_RELEASE_MONTH ${VISTREL_RELEASE_MONTH})
string(REGEX REPLACE "^([0-9])$" "0\\1" VISTREL_RELEASE_DAY ${VISTREL_RELEASE_DAY})
set(VISTREL_RELEASE_DATE ${VISTREL_RELEASE_YEAR}-${VISTREL_RELEASE_MONTH}-${VISTREL_RELEASE_DAY})

# Compressed as Debian wants them, with no name or time in the gzip header so
# that two builds make the same bytes.
find_program(VISTREL_GZIP gzip REQUIRED)
set(VISTREL_MANUAL ${VISTREL_BUILD_SHARE}/man/man1/vistrel.1.gz)
set(VISTREL_DOC_DIR ${VISTREL_BUILD_SHARE}/doc/vistrel)
configure_file(${VISTREL_DATA_DIR}/vistrel.1.in ${CMAKE_BINARY_DIR}/documents/vistrel.1 @ONLY)
configure_file(${VISTREL_CHANGELOG} ${CMAKE_BINARY_DIR}/documents/changelog COPYONLY)
configure_file(${VISTREL_DATA_DIR}/debian/copyright.in ${VISTREL_DOC_DIR}/copyright @ONLY)
add_custom_command(OUTPUT ${VISTREL_MANUAL}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/documents/vistrel.1
    ${VISTREL_BUILD_SHARE}/man/man1/vistrel.1
  COMMAND ${VISTREL_GZIP} -9nf ${VISTREL_BUILD_SHARE}/man/man1/vistrel.1
  DEPENDS ${CMAKE_BINARY_DIR}/documents/vistrel.1
  COMMENT "Compressing the manual page")
add_custom_command(OUTPUT ${VISTREL_DOC_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/documents/changelog
    ${VISTREL_DOC_DIR}/changelog
  COMMAND ${VISTREL_GZIP} -9nf ${VISTREL_DOC_DIR}/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/documents/changelog
  COMMENT "Compressing the changelog")
add_custom_target(vistrel_documents ALL DEPENDS ${VISTREL_MANUAL} ${VISTREL_DOC_DIR}/changelog.gz)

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
install(FILES ${VISTREL_MANUAL} DESTINATION share/man/man1)
install(FILES ${VISTREL_DOC_DIR}/copyright ${VISTREL_DOC_DIR}/changelog.gz
  DESTINATION share/doc/vistrel)
install(DIRECTORY ${VISTREL_BUILD_SHARE}/icons/hicolor DESTINATION share/icons
  FILES_MATCHING PATTERN "${VISTREL_APP_ID}.png" PATTERN "${VISTREL_APP_ID}.svg")

# The .deb: `cpack -G DEB` in the build folder. Its library dependencies come
# from the libraries the program links (dpkg-shlibdeps, from dpkg-dev); MIDI
# needs a General MIDI SoundFont, the labels' fonts come from Liberation and
# Qt's own dialogs speak the user's language with Qt's translations.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vistrel)
set(CPACK_PACKAGE_VENDOR "Morvane Technology Services")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multimedia player for video, sound, MIDI and audio CDs")
# The extended description, a line each, under 80 columns as dpkg and apt show
# it (CPack puts a space before each line).
set(CPACK_PACKAGE_DESCRIPTION
  "Vistrel plays AVI, MPEG and QuickTime video, WAV, MP3 and AIFF sound, MIDI"
  "songs and audio CDs in one window, with loop, CD shuffle, cue stepping,"
  "picture sizes, speeds and frame capture.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "\n" CPACK_PACKAGE_DESCRIPTION)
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
