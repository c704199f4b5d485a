# Picture decoding: platform-free, used by both backends' image lists, icons and glyphs.
add_library(varnok_image_decode STATIC ${CMAKE_CURRENT_LIST_DIR}/image_decode.cpp)
target_include_directories(varnok_image_decode PUBLIC ${PROJECT_SOURCE_DIR})
varnok_warnings(varnok_image_decode)
