# The Debian package (scripts/package.sh): the programs in /usr/bin, the menu
# entry, the .quib type with its icon, manual pages, AppStream data, the
# guide and the examples under /usr/share/doc/quib.
set(QUIB_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QUIB_PACKAGE_BUILD ${CMAKE_BINARY_DIR}/package-files)
set(QUIB_VERSION ${PROJECT_VERSION})

# Manual pages and the changelog, with the version filled in and compressed
# as Debian wants them (gzip -n: no name or time stamp, so builds repeat).
find_program(QUIB_GZIP gzip REQUIRED)
set(QUIB_PACKAGE_GZ)
foreach(name quib.1 quib-run.1 changelog)
  configure_file(${QUIB_PACKAGING_DIR}/${name} ${QUIB_PACKAGE_BUILD}/${name} @ONLY)
  add_custom_command(OUTPUT ${QUIB_PACKAGE_BUILD}/${name}.gz
    COMMAND ${QUIB_GZIP} -9nf -k ${QUIB_PACKAGE_BUILD}/${name}
    DEPENDS ${QUIB_PACKAGE_BUILD}/${name} ${QUIB_PACKAGING_DIR}/${name}
    COMMENT "Compressing ${name}")
  list(APPEND QUIB_PACKAGE_GZ ${QUIB_PACKAGE_BUILD}/${name}.gz)
endforeach()
add_custom_target(package-files ALL DEPENDS ${QUIB_PACKAGE_GZ})

install(FILES ${QUIB_PACKAGE_BUILD}/quib.1.gz ${QUIB_PACKAGE_BUILD}/quib-run.1.gz DESTINATION share/man/man1)
install(FILES ${QUIB_PACKAGING_DIR}/org.venquist.quib.metainfo.xml DESTINATION share/metainfo)
install(FILES ${QUIB_PACKAGING_DIR}/copyright DESTINATION share/doc/quib)
# The headless station's user unit: offered, not enabled (systemctl --user enable quib-station).
if(EXISTS ${QUIB_PACKAGING_DIR}/quib-station.service)
  install(FILES ${QUIB_PACKAGING_DIR}/quib-station.service DESTINATION lib/systemd/user)
endif()
install(FILES ${QUIB_PACKAGE_BUILD}/changelog.gz DESTINATION share/doc/quib)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/quib)
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/guide.md)
  # Kept in docs/ beside README as in the source tree, so the guide's links resolve.
  install(FILES ${CMAKE_SOURCE_DIR}/docs/guide.md DESTINATION share/doc/quib/docs)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION share/doc/quib/docs OPTIONAL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quib)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Venquist")
set(CPACK_PACKAGE_CONTACT "QUIB Maintainers <quib@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "signal-processing workbench for radio amateurs")
set(CPACK_PACKAGE_DESCRIPTION "QUIB receives and analyses audio-frequency signals from a radio receiver.
Build a chain of modules (sound card or WAVE file in, filters, detectors,
level controls, oscilloscope, spectrum analyser, VU meter, slow-scan TV
and radio-fax decoders into a picture, sound out, WAVE file out), run it,
and watch pictures and traces appear. quib-run runs the same documents
without a window, for batch work and headless stations.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins, so shlibdeps cannot see them: the module icons (SVG).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xvfb, pulseaudio | pipewire-pulse")
include(CPack)
