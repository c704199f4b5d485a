# The component layer's platform-free core and its user-interface backend.
add_library(varnok_vcl STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClassRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExtCtrls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Forms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImgList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Menus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StdCtrls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services.cpp)
target_include_directories(varnok_vcl PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(varnok_vcl PUBLIC varnok_image_decode varnok_resource_bytes)
varnok_warnings(varnok_vcl)

# The backend: Win32 on Windows, Qt 6 Widgets on Linux. Each folder brings its own list.
if(VARNOK_GUI)
  if(VARNOK_OS STREQUAL "win32")
    file(GLOB ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/win32/ui_*.cpp)
    if(ui_sources)
      add_library(varnok_ui STATIC ${ui_sources})
      target_link_libraries(varnok_ui PUBLIC varnok_vcl PRIVATE comctl32 gdi32 user32 shell32)
      varnok_warnings(varnok_ui)
    endif()
  else()
    file(GLOB ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/qt/*.cpp)
    if(ui_sources)
      find_package(Qt6 REQUIRED COMPONENTS Widgets)
      # The task-bar and pager hints that Qt has no API for go through Qt's own X connection.
      find_package(PkgConfig REQUIRED)
      pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
      add_library(varnok_ui STATIC ${ui_sources})
      set_target_properties(varnok_ui PROPERTIES AUTOMOC ON)
      target_link_libraries(varnok_ui PUBLIC varnok_vcl Qt6::Widgets PRIVATE PkgConfig::XCB)
      if(TARGET varnok_codepage)
        target_link_libraries(varnok_ui PRIVATE varnok_codepage)
      endif()
      varnok_warnings(varnok_ui)
    endif()
  endif()
endif()
