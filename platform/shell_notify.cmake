# The notification area. On Linux its source sits among the Qt backend's (platform/qt) and is
# built with it. On Windows it is a library of its own, joined to the Win32 backend once that
# exists (the backend's list is made after this file is read), so that whatever links the
# backend also gets CreateSystemShellNotify; it uses the backend's application-window hook.
if(VARNOK_OS STREQUAL "win32" AND VARNOK_GUI)
  # The block conversion and the memory of shown icons, testable without the backend.
  add_library(varnok_notify_icon STATIC ${CMAKE_CURRENT_LIST_DIR}/win32/notify_icon_win32.cpp)
  target_include_directories(varnok_notify_icon PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(varnok_notify_icon PUBLIC varnok_vcl PRIVATE varnok_codepage shell32 user32)
  varnok_warnings(varnok_notify_icon)

  add_library(varnok_shell_notify STATIC ${CMAKE_CURRENT_LIST_DIR}/win32/shell_notify_win32.cpp)
  target_link_libraries(varnok_shell_notify PUBLIC varnok_notify_icon PRIVATE user32)
  varnok_warnings(varnok_shell_notify)

  function(varnok_join_shell_notify)
    if(TARGET varnok_ui)
      target_link_libraries(varnok_ui PUBLIC varnok_shell_notify)
      target_link_libraries(varnok_shell_notify PUBLIC varnok_ui)
    endif()
  endfunction()
  cmake_language(DEFER CALL varnok_join_shell_notify)
endif()
