# Each source folder calls korvel_add_folder_sources() from its own CMakeLists.
# Window code (dialogs "f…", the main window's methods, and the units a folder
# names in UI) goes to korvel_ui; everything else is pure and goes to korvel_core.
function(korvel_add_folder_sources)
  cmake_parse_arguments(ARG "" "" "UI" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  foreach(f IN LISTS files)
    get_filename_component(name "${f}" NAME_WE)
    string(REGEX REPLACE "_.*$" "" unit "${name}")
    set(is_ui FALSE)
    if(name MATCHES "^f[A-Z]")
      set(is_ui TRUE)
    endif()
    foreach(u IN LISTS ARG_UI)
      if(unit STREQUAL u OR name STREQUAL u)
        set(is_ui TRUE)
      endif()
    endforeach()
    if(is_ui)
      target_sources(korvel_ui PRIVATE "${f}")
    else()
      target_sources(korvel_core PRIVATE "${f}")
    endif()
  endforeach()
endfunction()
