# The real-window test asks the X server to close the window as a window manager would.
find_package(X11 REQUIRED)
target_link_libraries(test_platform PRIVATE X11::X11)
