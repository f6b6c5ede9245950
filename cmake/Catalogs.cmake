# Message catalogs: po/LANG.po compiled into LANG/setup.mo beside the built program, so that
# the build directory is itself a package directory the installer can run from.
#
# Run as a script (cmake -DCATALOG=file.po -P Catalogs.cmake) it checks one catalog: every
# translation keeps the printf conversions of its identifier, in the same order, and every
# "<OEMPRODUCT>", which is expanded only after the translation. With -DCATALOG_SELF_TEST=ON it
# shows that the check rejects catalogs that break either rule. With -DCATALOG_SOURCES=DIR it
# checks that both catalogs translate every identifier the program's sources below DIR look up.

# The conversions of a message in order, "%%" left out.
function(catalog_conversions text result)
  string(REGEX MATCHALL "%[-+ #0-9.*$]*[hlLqjzt]*[a-zA-Z%]" found "${text}")
  list(REMOVE_ITEM found "%%")
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

function(catalog_product_count text result)
  string(REGEX MATCHALL "<OEMPRODUCT>" found "${text}")
  list(LENGTH found count)
  set(${result} ${count} PARENT_SCOPE)
endfunction()

# Reports an entry whose translation loses what the program fills in after the lookup.
function(catalog_check_entry file id translation)
  if(id STREQUAL "" OR translation STREQUAL "")
    return()
  endif()
  catalog_conversions("${id}" id_conversions)
  catalog_conversions("${translation}" translated_conversions)
  if(NOT id_conversions STREQUAL translated_conversions)
    message(SEND_ERROR "${file}: \"${translation}\" does not keep the conversions "
      "'${id_conversions}' of \"${id}\" in order")
  endif()
  catalog_product_count("${id}" id_products)
  catalog_product_count("${translation}" translated_products)
  if(translated_products LESS id_products)
    message(SEND_ERROR "${file}: \"${translation}\" drops <OEMPRODUCT> of \"${id}\"")
  endif()
endfunction()

# Reads the PO source line by line; list separators and brackets in the text are masked so
# that CMake's list handling leaves every line whole.
function(catalog_check file)
  file(READ "${file}" content)
  string(REPLACE ";" "<semicolon>" content "${content}")
  string(REPLACE "[" "<open>" content "${content}")
  string(REPLACE "]" "<close>" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(part "")
  set(id "")
  set(translations "")
  set(translation "")
  foreach(line IN LISTS lines ITEMS "msgid \"\"")
    if(line MATCHES "^(msgctxt|msgid|msgid_plural|msgstr|msgstr<open>[0-9]+<close>) \"(.*)\"$")
      set(keyword "${CMAKE_MATCH_1}")
      set(text "${CMAKE_MATCH_2}")
      if(keyword STREQUAL "msgctxt" OR (keyword STREQUAL "msgid" AND NOT part MATCHES "^msgid"))
        foreach(each IN LISTS translations ITEMS "${translation}")
          catalog_check_entry("${file}" "${id}" "${each}")
        endforeach()
        set(id "")
        set(translations "")
        set(translation "")
      endif()
      if(keyword MATCHES "^msgstr" AND part MATCHES "^msgstr")
        list(APPEND translations "${translation}")
        set(translation "")
      endif()
      set(part "${keyword}")
    elseif(line MATCHES "^\"(.*)\"$")
      set(text "${CMAKE_MATCH_1}")
    else()
      continue()
    endif()
    if(part STREQUAL "msgid")
      string(APPEND id "${text}")
    elseif(part MATCHES "^msgstr")
      string(APPEND translation "${text}")
    endif()
  endforeach()
endfunction()

function(catalog_self_test)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/catalog-self-test")
  file(MAKE_DIRECTORY "${dir}")
  set(good "msgid \"%s Installer\"\nmsgstr \"%s installer\"\n")
  set(bad_cases
    "msgid \"%s Installer\"\nmsgstr \"Installer\"\n"
    "msgid \"Platz %s, Platz %s\"\nmsgstr \"space %s\"\n"
    "msgid \"Platz %s, Platz %s\"\nmsgstr \"space %2$s %1$s\"\n"
    "msgid \"Datei %s\"\nmsgstr \"file %d\"\n"
    "msgid \"\"\n\"<OEMPRODUCT> wurde \"\n\"entfernt\"\nmsgstr \"\"\n\"OEMPRODUCT removed\"\n"
    "msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"<OEMPRODUCT> x\"\nmsgstr \"y\"\n")
  file(WRITE "${dir}/good.po" "${good}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCATALOG=${dir}/good.po -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "a sound catalog was rejected")
  endif()
  set(index 0)
  foreach(case IN LISTS bad_cases)
    math(EXPR index "${index} + 1")
    file(WRITE "${dir}/bad${index}.po" "${case}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DCATALOG=${dir}/bad${index}.po
      -P ${CMAKE_CURRENT_LIST_FILE} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      message(FATAL_ERROR "catalog ${index} was accepted:\n${case}")
    endif()
  endforeach()
endfunction()

# Collects the looked-up identifiers with xgettext and compares each catalog with them.
function(catalog_check_identifiers source_dir)
  file(GLOB sources "${source_dir}/src/*/*.cpp" "${source_dir}/src/*/*.h")
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  set(template "${CMAKE_CURRENT_BINARY_DIR}/setup.pot")
  file(REMOVE "${template}")
  execute_process(COMMAND xgettext --language=C++ --from-code=UTF-8 --keyword=_
      --keyword=wxTRANSLATE --keyword=wxGetTranslation:1 -o ${template} ${sources}
    RESULT_VARIABLE status ERROR_VARIABLE complaints)
  # Its only complaint in the normal case is that the identifiers are not plain ASCII.
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "xgettext failed:\n${complaints}")
  endif()
  # xgettext writes no file at all when it finds nothing to translate.
  if(NOT EXISTS "${template}")
    message(FATAL_ERROR "xgettext found no identifiers in ${source_dir}/src")
  endif()
  foreach(lang de en)
    execute_process(COMMAND msgcmp "${source_dir}/po/${lang}.po" ${template}
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(SEND_ERROR "po/${lang}.po lacks identifiers that the program looks up")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(CATALOG_SELF_TEST)
    catalog_self_test()
  elseif(CATALOG_SOURCES)
    catalog_check_identifiers("${CATALOG_SOURCES}")
  else()
    catalog_check("${CATALOG}")
  endif()
  return()
endif()

find_program(MSGFMT msgfmt REQUIRED)
set(SETUP_CATALOGS)
foreach(lang de en)
  set(po ${CMAKE_SOURCE_DIR}/po/${lang}.po)
  set(mo ${CMAKE_BINARY_DIR}/${lang}/setup.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -DCATALOG=${po} -P ${CMAKE_CURRENT_LIST_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${lang}
    COMMAND ${MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Checking and compiling ${lang} message catalog")
  list(APPEND SETUP_CATALOGS ${mo})
endforeach()
add_custom_target(catalogs ALL DEPENDS ${SETUP_CATALOGS})

# Registered before enable_testing() in the top file; ctest picks them up all the same.
add_test(NAME catalogs.placeholder_check
  COMMAND ${CMAKE_COMMAND} -DCATALOG_SELF_TEST=ON -P ${CMAKE_CURRENT_LIST_FILE}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
add_test(NAME catalogs.identifiers
  COMMAND ${CMAKE_COMMAND} -DCATALOG_SOURCES=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
