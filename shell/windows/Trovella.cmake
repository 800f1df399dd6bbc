# Trovella.exe: the Win32 window with WebView2, its icon, manifest and version
# information, and (with the tests) shell_tests.exe, run under Wine.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)

# The icon, rendered from the one drawing at the sizes Windows asks for.
set(app_id org.trovella.Trovella)
set(icon ${CMAKE_CURRENT_BINARY_DIR}/Trovella.ico)
set(icon_pngs)
foreach(size 16 20 24 32 40 48 64 256)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icon-${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_CURRENT_SOURCE_DIR}/data/${app_id}.svg
    DEPENDS data/${app_id}.svg
    VERBATIM)
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_command(
  OUTPUT ${icon}
  COMMAND ${ICOTOOL} --create --output=${icon} ${icon_pngs}
  DEPENDS ${icon_pngs}
  VERBATIM)

# The holder named in the package's copyright file, the one place it is kept.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright copyright_line REGEX "^Copyright: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright: " "Copyright (C) " TROVELLA_COPYRIGHT "${copyright_line}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/copyright)
set(TROVELLA_FILE_VERSION ${PROJECT_VERSION}.0)
string(REPLACE "." "," TROVELLA_VERSION_COMMAS ${TROVELLA_FILE_VERSION})
set(TROVELLA_ICON ${icon})
set(TROVELLA_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/Trovella.exe.manifest)
configure_file(windows/Trovella.exe.manifest ${TROVELLA_MANIFEST} @ONLY)
configure_file(windows/Trovella.rc.in ${CMAKE_CURRENT_BINARY_DIR}/Trovella.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/Trovella.rc PROPERTIES
  OBJECT_DEPENDS "${icon};${TROVELLA_MANIFEST}")

# The window's code, apart from the program's entry, for the tests.
add_library(trovella_window STATIC
  src/platform/window_system_win.cpp
  src/platform/webview2_loader_win.cpp
  src/platform/taskbar_win.cpp
  src/platform/folder_chooser_win.cpp)
target_link_libraries(trovella_window PUBLIC trovella_shell ole32 shell32 advapi32 user32 gdi32
  PRIVATE trovella_warnings)

# A GUI program (WIN32: no console), named as Windows programs are.
add_executable(trovella WIN32 src/main.cpp src/lib/shell_main.cpp ${CMAKE_CURRENT_BINARY_DIR}/Trovella.rc)
set_target_properties(trovella PROPERTIES OUTPUT_NAME Trovella)
target_link_libraries(trovella PRIVATE trovella_window trovella_warnings)

if(TROVELLA_BUILD_TESTS)
  add_library(trovella_shell_testing STATIC
    src/testing/recording_application.cpp
    src/testing/status_server.cpp)
  target_link_libraries(trovella_shell_testing
    PUBLIC trovella_shell trovella_testing
    PRIVATE trovella_warnings)

  add_executable(shell_tests
    src/lib/bridge_messages_test.cpp
    src/lib/page_bridge_test.cpp
    src/lib/zoom_setting_test.cpp
    src/platform/page_origin_test.cpp
    src/lib/health_probe_test.cpp
    src/lib/launch_win_test.cpp
    src/platform/single_instance_test.cpp
    src/platform/webview2_win_test.cpp
    src/platform/window_system_win_test.cpp
    src/main_win_test.cpp)
  target_link_libraries(shell_tests PRIVATE trovella_shell_testing trovella_window
    GTest::gtest_main trovella_warnings)
  target_compile_definitions(shell_tests PRIVATE
    TROVELLA_BACKEND_IMAGE_FILE="${backend_image}"
    TROVELLA_SHELL_EXE="$<TARGET_FILE:trovella>")
  add_dependencies(shell_tests trovella)
endif()
