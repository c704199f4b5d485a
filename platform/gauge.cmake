# The gauge control: its platform-free geometry and the control that draws it through TCanvas.
add_library(varnok_gauge STATIC
  ${CMAKE_CURRENT_LIST_DIR}/gauge_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnalogMeter.cpp)
target_include_directories(varnok_gauge PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(varnok_gauge PUBLIC varnok_vcl)
varnok_warnings(varnok_gauge)
