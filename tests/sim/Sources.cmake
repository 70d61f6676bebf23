# The simulated unit the link tests and the benchmarks talk to, and the maker's web server's
# stand-in for the update check.
set(VELLMORIN_SIM_UNIT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SimSockets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UnitPages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UnitState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UnitHttpServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UnitUdpResponder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SimulatedUnit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UpdateServer.cpp)

# The simulated unit's own tests.
set(VELLMORIN_SIM_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SimTestClient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SimulatedUnitTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SimulatedUnitUdpTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SimulatedUnitFaultTests.cpp)
