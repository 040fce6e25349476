# Unity builds for the sanitizer presets: CI compiles every test program twice more under
# sanitizers, and joining a target's sources into a few translation units parses the heavy headers
# (GoogleTest, the standard library, pugixml, httplib) once per batch instead of once per file.
# The plain builds stay one file per unit, so a missing #include still fails there.
#
# Sources that give a helper of their anonymous namespace the same name as another source of the
# same target cannot share a unit with it; they are compiled on their own. A new clash shows as a
# redefinition error in build/sanitize only: add the later file here (path from the source root).
set(PAILTAP_UNITY_SKIP
  engine/VideoModule.cpp
  game/GameScene.cpp
  tests/BaseService/Configuration/ConfigWellFormedTest.cpp
  tests/BaseService/WebServices/Codec/ResponseDecodingTest.cpp
  tests/BaseService/WebServices/ServiceWrappersTest.cpp
  tests/apps/pailtap-tool/ConfigCommandTest.cpp
  tests/apps/pailtap-tool/PrefsCommandTest.cpp
  tests/apps/pailtap/PailtapAppTest.cpp
  tests/engine/DeviceTest.cpp
  tests/engine/PreferenceStoreTest.cpp
  tests/game/HeadlessGameTest.cpp
  tests/server/PortalCrashTest.cpp
  tests/support/SelfSignedCertificate.cpp
)

# pailtap_unity_skips(<sources...>): marks the listed ones among the given sources.
function(pailtap_unity_skips)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  foreach(_file ${ARGN})
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_file})
    if(_rel IN_LIST PAILTAP_UNITY_SKIP)
      set_source_files_properties(${_file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
