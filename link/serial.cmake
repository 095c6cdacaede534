# The serial port (Qt Serial Port) and the window's link steps around it.
add_library(tarkelo_serial STATIC
    ${CMAKE_CURRENT_LIST_DIR}/com_port.cpp
    ${CMAKE_CURRENT_LIST_DIR}/port_link.cpp
)
target_include_directories(tarkelo_serial PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tarkelo_serial PUBLIC Qt6::Core Qt6::SerialPort tarkelo_protocol tarkelo_settings)
