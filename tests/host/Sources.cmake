set(VELLMORIN_HOST_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PluginHost.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedPlugins.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedPluginTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedStateTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedUnitSearchTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Vst2DispatcherTests.cpp
)
