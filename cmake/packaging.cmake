# Installation layout and the Debian package (cpack -G DEB): the program and its tools in
# bin/, the menu entry, icons, AppStream metadata, manual pages and the copyright file.

include(GNUInstallDirs)
set(KELDA_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging/linux)
set(KELDA_TOOLS kelda-backup kelda-import kelda-migrate kelda-calendar kelda-stress)

install(TARGETS kelda ${KELDA_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# An installed program finds its home in the user's data folder, not in the system's bin/.
set_property(SOURCE src/platform/program_home.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS KELDA_INSTALL_BINDIR="${CMAKE_INSTALL_FULL_BINDIR}")

install(FILES ${KELDA_PACKAGING_DIR}/kelda.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${KELDA_PACKAGING_DIR}/icons/kelda-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kelda.png)
endforeach()
install(FILES ${KELDA_PACKAGING_DIR}/icons/kelda.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

execute_process(COMMAND env LC_ALL=C date -u -R -d "${KELDA_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE KELDA_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${KELDA_PACKAGING_DIR}/kr.kelda.Kelda.metainfo.xml.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/kr.kelda.Kelda.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/kr.kelda.Kelda.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Manual pages and the changelog go in compressed, without a time stamp (gzip -n), as Debian
# wants them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(KELDA_COMPRESSED "")
file(GLOB KELDA_MAN_PAGES ${KELDA_PACKAGING_DIR}/man/*.1)
foreach(page ${KELDA_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/packaging/man/${name}.gz)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging/man
                     COMMAND ${GZIP_PROGRAM} -9n -c ${page} > ${out}
                     DEPENDS ${page} VERBATIM)
  list(APPEND KELDA_COMPRESSED ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
configure_file(${KELDA_PACKAGING_DIR}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog @ONLY)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
                   COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog > ${changelog_gz}
                   DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog VERBATIM)
list(APPEND KELDA_COMPRESSED ${changelog_gz})
add_custom_target(kelda_packaging_files ALL DEPENDS ${KELDA_COMPRESSED})
install(FILES ${changelog_gz} ${KELDA_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelda)

# --- the Debian package ---------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelda)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "타빅시스템")
set(CPACK_PACKAGE_CONTACT "타빅시스템 <help@kelda.kr>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "customers, sales, stock and cash book of a small shop")
set(CPACK_PACKAGE_DESCRIPTION
"Kelda is a Korean-language desktop program for a small shop that sells to
registered customers: a customer register with solar or lunar birthdays,
levels, bonus points and receivables; sales, returns, receivable payments and
gifts for points; products, stock receipts and barcode labels; a cash book;
customer and takings analysis; a schedule calendar with lunar dates; SMS and
e-mail to customers; membership cards; backups. One shop keeps its data in a
SQLite file, or several counters share a PostgreSQL server.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.kelda.kr")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# What the program loads at run time beyond the libraries it links: Qt's SQLite driver, Qt's
# Korean texts, and the Korean fonts it substitutes for the Windows ones (the platform and
# image plugins come with libqt6gui6). The PostgreSQL driver and client tools are for a store
# on a server.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-translations-l10n, fonts-nanum, fonts-nanum-coding")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, postgresql-client")
include(CPack)
