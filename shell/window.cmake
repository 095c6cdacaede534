# The main window (Qt Widgets) and the program itself.
add_library(tarkelo_window STATIC
    ${CMAKE_CURRENT_LIST_DIR}/editor_lines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/error_box.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_fonts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lamp_shape.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lamp_shape.h
    ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_window.h
    ${CMAKE_CURRENT_LIST_DIR}/regional_format.cpp
    ${CMAKE_CURRENT_LIST_DIR}/running_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/running_list.h
)
target_include_directories(tarkelo_window PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tarkelo_window PUBLIC
    Qt6::Widgets tarkelo_job tarkelo_protocol tarkelo_settings tarkelo_serial tarkelo_log)

add_executable(tarkelo ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(tarkelo PRIVATE tarkelo_window)
