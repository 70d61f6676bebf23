# The tests that load the built plug-ins (their host, PluginHost, HostedState and HostedUnits, is
# in the test support library).
set(VELLMORIN_HOST_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HostedPlugins.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedFormatTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedPluginTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedStateTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedSyncTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedUnitSearchTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedSerialNumberTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedInstancesTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedHostValueTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedLinkFaultTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedOutageTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedUnitSharingTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedEditorTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedDisplay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedEditorSessionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedEditorSessionTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedWindowLifeTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedPresetPageTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedDialogTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedUpdateCheckTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Vst2DispatcherTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostedModuleUnloadTests.cpp
)
