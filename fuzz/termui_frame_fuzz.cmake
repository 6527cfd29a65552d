quorle_fuzz_target(termui_frame_fuzz LIBS termui)
target_include_directories(termui_frame_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/termui)
