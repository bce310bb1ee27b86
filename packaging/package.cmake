# The installed files and the Debian package. `cmake --install BUILD` and `cpack -G DEB`
# (in BUILD) put the same files in place: both programs, their man pages, the two sample
# pictures and the copyright file. The package depends on what the programs are linked
# with, as dpkg-shlibdeps finds it (vorline is static; vorline-prep needs the C and C++
# runtimes, libjpeg-turbo, libpng and lcms2), and on the libvips that vorline-prep opens
# with dlopen for the other formats, which dpkg-shlibdeps cannot see.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/samples/shaded_scene.pcx ${PROJECT_SOURCE_DIR}/samples/test_card.pcx
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vorline/samples)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorline)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "the vorline developers <vorline@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a picture into text art in the terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "vorline shows a PCX picture in the terminal, lets you move a box over it with the "
    "arrow keys, and turns the area under the box into 24 lines of text art. vorline-prep "
    "turns a photo (PNG, JPEG and other formats) into a PCX picture vorline reads well.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # vorline_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # added to the Depends below
if(VORLINE_VIPS_PACKAGE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${VORLINE_VIPS_PACKAGE})
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
