# Debian's hardening flags, as dpkg-buildflags gives them (stack protector, checked
# string and memory functions, format checks, relocations read-only and bound at
# start), in VORLIX_HARDENING_COMPILE and VORLIX_HARDENING_LINK. Every build that
# finds dpkg-buildflags uses them, so the build the tests run on is the one packaged.
# Optimisation and debug information stay with the build type.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
  return()
endif()

function(vorlix_debian_flags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O.*|f(file|debug|macro)-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

vorlix_debian_flags(CPPFLAGS cppflags)
vorlix_debian_flags(CXXFLAGS cxxflags)
vorlix_debian_flags(LDFLAGS ldflags)
set(VORLIX_HARDENING_COMPILE)
foreach(flag IN LISTS cppflags cxxflags)
  # The checked functions need the optimiser; without it glibc only warns.
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    list(APPEND VORLIX_HARDENING_COMPILE $<$<NOT:$<CONFIG:Debug>>:${flag}>)
  else()
    list(APPEND VORLIX_HARDENING_COMPILE ${flag})
  endif()
endforeach()
set(VORLIX_HARDENING_LINK ${ldflags})
