# The asset tree (pictures, sheets, skeletons, sounds, fonts, data files) is generated into
# ${TAMIRO_ASSET_DIR} from assets/manifest.json by assets/gen/generate.py; nothing generated is
# committed. The target reruns when the manifest or any generator source changes.

# The generator needs Python 3 with Pillow (Debian's python3-pil), which a pyenv or venv python
# earlier on PATH may lack: take the first interpreter that can import it.
if(NOT TAMIRO_ASSET_PYTHON)
  find_program(_tamiro_path_python NAMES python3)
  foreach(candidate /usr/bin/python3 ${_tamiro_path_python})
    if(EXISTS ${candidate})
      execute_process(COMMAND ${candidate} -c "import PIL"
                      RESULT_VARIABLE _tamiro_pil OUTPUT_QUIET ERROR_QUIET)
      if(_tamiro_pil EQUAL 0)
        set(TAMIRO_ASSET_PYTHON ${candidate} CACHE FILEPATH "Python 3 with Pillow for the asset generator")
        break()
      endif()
    endif()
  endforeach()
endif()
if(NOT TAMIRO_ASSET_PYTHON)
  message(WARNING "No python3 with Pillow found (scripts/install-deps installs python3-pil): "
                  "the asset tree will not be generated")
  return()
endif()

file(GLOB_RECURSE TAMIRO_ASSET_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/gen/*.py
     ${CMAKE_SOURCE_DIR}/assets/gen/*.txt)
set(TAMIRO_ASSET_MANIFEST ${CMAKE_SOURCE_DIR}/assets/manifest.json)
set(TAMIRO_ASSET_STAMP ${TAMIRO_ASSET_DIR}/.generated)

add_custom_command(
  OUTPUT ${TAMIRO_ASSET_STAMP}
  COMMAND ${TAMIRO_ASSET_PYTHON} -B ${CMAKE_SOURCE_DIR}/assets/gen/generate.py
          --out ${TAMIRO_ASSET_DIR} --manifest ${TAMIRO_ASSET_MANIFEST} --stamp ${TAMIRO_ASSET_STAMP}
  DEPENDS ${TAMIRO_ASSET_MANIFEST} ${TAMIRO_ASSET_SOURCES}
  COMMENT "Generating the asset tree in ${TAMIRO_ASSET_DIR}"
  VERBATIM)
add_custom_target(tamiro_assets ALL DEPENDS ${TAMIRO_ASSET_STAMP})

# The same tree packed into one zip, as the app's package holds it (assets/pack.py): the automation
# runs and tests read it with --assets to play from an archive.
set(TAMIRO_ASSET_ARCHIVE ${CMAKE_BINARY_DIR}/assets.zip)
add_custom_command(
  OUTPUT ${TAMIRO_ASSET_ARCHIVE}
  COMMAND ${TAMIRO_ASSET_PYTHON} -B ${CMAKE_SOURCE_DIR}/assets/pack.py ${TAMIRO_ASSET_DIR} ${TAMIRO_ASSET_ARCHIVE}
  DEPENDS ${TAMIRO_ASSET_STAMP} ${CMAKE_SOURCE_DIR}/assets/pack.py
  COMMENT "Packing the asset tree into ${TAMIRO_ASSET_ARCHIVE}"
  VERBATIM)
add_custom_target(tamiro_assets_archive ALL DEPENDS ${TAMIRO_ASSET_ARCHIVE})
