# Dear ImGui is used only as a draw-list builder: the core files, no backend.
if(NOT EXISTS "${PLINQ_IMGUI_DIR}/imgui.h")
  message(FATAL_ERROR "Dear ImGui not found in ${PLINQ_IMGUI_DIR}: run scripts/bootstrap or set PLINQ_IMGUI_DIR")
endif()
add_library(imgui STATIC
  ${PLINQ_IMGUI_DIR}/imgui.cpp
  ${PLINQ_IMGUI_DIR}/imgui_draw.cpp
  ${PLINQ_IMGUI_DIR}/imgui_tables.cpp
  ${PLINQ_IMGUI_DIR}/imgui_widgets.cpp)
target_include_directories(imgui SYSTEM PUBLIC ${PLINQ_IMGUI_DIR})
target_compile_definitions(imgui PUBLIC IMGUI_DISABLE_OBSOLETE_FUNCTIONS IMGUI_DISABLE_DEFAULT_SHELL_FUNCTIONS)
target_compile_options(imgui PRIVATE -w)
