# The English translation: translations/varnodek_en.ts kept in the tree (Chinese sources),
# compiled by Qt's lrelease at build time and embedded as :/i18n/varnodek_en.qm; the
# varnodek_lupdate target refreshes the .ts from the sources. The tools come from Debian's
# qt6-l10n-tools, which has no CMake package of its own, hence the plain commands here.
get_target_property(_varnodek_qmake Qt6::qmake IMPORTED_LOCATION)
get_filename_component(_varnodek_qt_bins "${_varnodek_qmake}" DIRECTORY)
find_program(VARNODEK_LRELEASE NAMES lrelease lrelease-qt6 HINTS ${_varnodek_qt_bins} /usr/lib/qt6/bin REQUIRED)
find_program(VARNODEK_LUPDATE NAMES lupdate lupdate-qt6 HINTS ${_varnodek_qt_bins} /usr/lib/qt6/bin REQUIRED)

set(VARNODEK_TS_FILE ${PROJECT_SOURCE_DIR}/translations/varnodek_en.ts)
# The Qt-free layers mark their texts with VARNODEK_TEXT, Qt's QT_TRANSLATE_NOOP by another name.
set(VARNODEK_LUPDATE_ALIAS "QT_TRANSLATE_NOOP+=VARNODEK_TEXT")

add_custom_target(varnodek_lupdate
  COMMAND ${VARNODEK_LUPDATE} -locations none -no-obsolete -source-language zh_CN -target-language en
          -tr-function-alias ${VARNODEK_LUPDATE_ALIAS} ${PROJECT_SOURCE_DIR}/src -ts ${VARNODEK_TS_FILE}
  COMMENT "Refreshing ${VARNODEK_TS_FILE} from the sources"
  VERBATIM)

# The compiled translation as a resource of target.
function(varnodek_embed_translations target)
  set(qm ${CMAKE_CURRENT_BINARY_DIR}/i18n/varnodek_en.qm)
  # Ninja makes an output's folder itself, Make does not.
  add_custom_command(OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/i18n
    COMMAND ${VARNODEK_LRELEASE} -silent ${VARNODEK_TS_FILE} -qm ${qm}
    DEPENDS ${VARNODEK_TS_FILE}
    COMMENT "Compiling the English translation"
    VERBATIM)
  qt_add_resources(${target} varnodek_translations PREFIX /i18n BASE ${CMAKE_CURRENT_BINARY_DIR}/i18n FILES ${qm})
endfunction()
