quorle_fuzz_target(surface_fuzz LIBS quorle_core nlohmann_json::nlohmann_json)
# The model terminal that reads back what a frame wrote.
target_include_directories(surface_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/termui)
