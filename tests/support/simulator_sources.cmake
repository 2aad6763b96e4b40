# Sources of the instrument simulator, for the programs that build it without
# the test fixtures (the qumo-sim tool and the benchmarks).
set(QUMO_SIMULATOR_SOURCES
  ${PROJECT_SOURCE_DIR}/tests/support/instrument_simulator.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/instrument_simulator_config.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/instrument_simulator_stream.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/instrument_simulator_recorder.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/instrument_simulator_firmware.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/instrument_simulator_sensors.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/instrument_simulator_checks.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/instrument_simulator_calib.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/config_builders.cpp)
