# Install rules and the packages made from them: the game where a Linux
# desktop expects it (binary, content, desktop entry, icons, metainfo,
# manual page), and through CPack a Debian package and a relocatable tarball.
# scripts/package drives it; the binary finds its content at ../share/yishou.
include(GNUInstallDirs)

# The publisher's settings. The defaults are placeholders on a reserved
# domain: whoever publishes the game sets their own.
set(YISHOU_APP_ID "org.example.yishou" CACHE STRING "Reverse-DNS identity of the desktop entry and the metainfo")
set(YISHOU_HOMEPAGE "https://yishou.example.org/" CACHE STRING "The game's home page")
set(YISHOU_SCREENSHOT_URL "https://yishou.example.org/screenshots" CACHE STRING
    "Where dist/screenshots/*.png are published, for the metainfo")
set(YISHOU_MAINTAINER "The Yishou developers <maintainers@yishou.example.org>" CACHE STRING "Package maintainer")
set(YISHOU_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX expression of the game's licence")
set(YISHOU_LICENSE_NOTE "No licence has been granted: all rights reserved." CACHE STRING "One line for the copyright file")
# The date of PROJECT_VERSION's release: move both together.
set(YISHOU_RELEASE_DATE "2027-01-03")
set(YISHOU_RELEASE_DATE_RFC2822 "Sun, 03 Jan 2027 00:00:00 +0000")

set(dist ${PROJECT_SOURCE_DIR}/dist)
set(out ${PROJECT_BINARY_DIR}/dist)
configure_file(${dist}/yishou.metainfo.xml.in ${out}/${YISHOU_APP_ID}.metainfo.xml @ONLY)
configure_file(${dist}/yishou.6.in ${out}/yishou.6 @ONLY)
configure_file(${dist}/copyright.in ${out}/copyright @ONLY)
configure_file(${dist}/changelog.in ${out}/changelog @ONLY)

# Compressed as Debian wants them: at the highest level, without a time stamp.
find_program(YISHOU_GZIP gzip REQUIRED)
set(dist_outputs)
foreach(doc yishou.6 changelog)
  add_custom_command(OUTPUT ${out}/${doc}.gz
    COMMAND ${YISHOU_GZIP} -9nf -k ${out}/${doc}
    DEPENDS ${out}/${doc} VERBATIM)
  list(APPEND dist_outputs ${out}/${doc}.gz)
endforeach()

# The icon: one drawing (dist/icons/yishou.svg), the PNG sizes rendered from it.
set(YISHOU_ICON_SIZES 16 24 32 48 64 128 256 512)
find_program(YISHOU_RSVG_CONVERT rsvg-convert)
if(YISHOU_RSVG_CONVERT)
  foreach(size ${YISHOU_ICON_SIZES})
    add_custom_command(OUTPUT ${out}/icons/${size}/yishou.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/icons/${size}
      COMMAND ${YISHOU_RSVG_CONVERT} -w ${size} -h ${size} -o ${out}/icons/${size}/yishou.png ${dist}/icons/yishou.svg
      DEPENDS ${dist}/icons/yishou.svg VERBATIM)
    list(APPEND dist_outputs ${out}/icons/${size}/yishou.png)
    install(FILES ${out}/icons/${size}/yishou.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(WARNING "rsvg-convert not found (Debian: librsvg2-bin): only the scalable icon is installed")
endif()
add_custom_target(yishou_dist ALL DEPENDS ${dist_outputs})

# Debian keeps games' binaries in /usr/games; everywhere else (cmake --install,
# the tarball) it is bin/. The choice is made when installing, so that one
# build makes both packages (cmake/CPackPerGenerator.cmake sets it for DEB).
install(CODE "set(yishou_bindir \"${CMAKE_INSTALL_BINDIR}\")
if(DEFINED ENV{YISHOU_INSTALL_BINDIR})
  set(yishou_bindir \"\$ENV{YISHOU_INSTALL_BINDIR}\")
endif()")
install(TARGETS yishou RUNTIME DESTINATION "\${yishou_bindir}")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/yishou)
install(FILES ${dist}/yishou.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${YISHOU_APP_ID}.desktop)
install(FILES ${out}/${YISHOU_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${dist}/icons/yishou.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${out}/yishou.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${out}/copyright ${out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- The packages ---------------------------------------------------------
set(CPACK_PACKAGE_NAME yishou)
set(CPACK_PACKAGE_VENDOR "The Yishou developers")
set(CPACK_PACKAGE_CONTACT "${YISHOU_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mythical beast open-world action game")
set(CPACK_PACKAGE_HOMEPAGE_URL "${YISHOU_HOMEPAGE}")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
# Directories as a distribution makes them, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The tarball unpacks anywhere: bin/ and share/ under one folder.
set(CPACK_PACKAGE_FILE_NAME "yishou-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary is the control file's synopsis; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A single-player 3D action game: you are a mythical beast in an open world.
Bite other beasts until they fall, eat them for experience, level up, grow
through five classes and beat the four bosses in the realms behind the
portals. Keyboard, mouse and gamepad; Chinese and English texts.")
# The libraries it links, by package name and the lowest version that has
# every symbol it uses (dpkg-shlibdeps); the font is read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackPerGenerator.cmake)
include(CPack)
