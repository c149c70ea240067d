# The Windows build's own windows and renderer, run under wine on the X display of the test run
# (scripts/test provides one; without DISPLAY they are skipped).
plinq_test(e2e_win32_windows_test SOURCES win32_windows_test.cpp LIBS plinq_platform_win32 LABELS e2e)
target_compile_definitions(e2e_win32_windows_test PRIVATE PLINQ_PROGRAM="$<TARGET_FILE:quorbel-plinq>")
add_dependencies(e2e_win32_windows_test quorbel-plinq)
plinq_test(e2e_renderer_readback_test SOURCES renderer_readback_test.cpp
           LIBS plinq_renderer plinq_gfx plinq_main plinq_platform_native LABELS e2e)

# The test pattern program the Linux build's wine smoke test runs (a console program, so its
# "pattern drawn" reaches the test).
add_executable(plinq-overlay-pattern overlay_pattern.cpp)
target_link_libraries(plinq-overlay-pattern PRIVATE plinq_main plinq_renderer plinq_platform_native)
