# The Debian package, built by scripts/package.sh ("cpack -G DEB" in its build folder).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlix)
set(CPACK_PACKAGE_VENDOR "Vorlix")
set(CPACK_PACKAGE_CONTACT "Vorlix-Entwickler <dev@vorlix.invalid>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vorlix.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop file finder / Dateisuche für den Desktop")
file(READ ${CMAKE_CURRENT_LIST_DIR}/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A package holds no debug information; the build folder keeps it.
set(CPACK_STRIP_FILES ON)
# What stripping leaves, the compiler's .comment and .note sections, goes as well:
# the programs lose them where they are installed (data/CMakeLists.txt), and every
# file of the programs' own under lib/vorlix (the PDF module, helper programs)
# here, after all other install rules, whoever adds one.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE vorlix_own \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/vorlix/*\")
    foreach(own IN LISTS vorlix_own)
      file(READ \"\${own}\" magic LIMIT 4 HEX)
      if(magic STREQUAL \"7f454c46\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"\${own}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()
    endforeach()
  endif()")

# vorlix_<version>_<arch>.deb, the version being the project's
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time dependencies from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugin at run time, where shlibdeps cannot see it: the X11
# one comes with libqt6gui6, the Wayland one (else XWayland serves) with qt6-wayland.
# Qt's own texts (edit menus, dialog buttons) are German with qt6-translations-l10n.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")

include(CPack)
