# Message catalogs: po/LANG.po compiled into LANG/setup.mo beside the built program,
# so that the build directory is itself a package directory the installer can run from.
find_program(MSGFMT msgfmt REQUIRED)
set(SETUP_CATALOGS)
foreach(lang de en)
  set(po ${CMAKE_SOURCE_DIR}/po/${lang}.po)
  set(mo ${CMAKE_BINARY_DIR}/${lang}/setup.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${lang}
    COMMAND ${MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po}
    COMMENT "Compiling ${lang} message catalog")
  list(APPEND SETUP_CATALOGS ${mo})
endforeach()
add_custom_target(catalogs ALL DEPENDS ${SETUP_CATALOGS})
