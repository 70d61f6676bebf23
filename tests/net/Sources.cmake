# The unit link's tests: the HTTP client and the UDP side against the simulated unit inside the
# private test network.
set(VELLMORIN_NET_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TcpipTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BroadcastTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeviceFinderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PluginCommunicationTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UnitLinkTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MasterDeviceCheckerTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorSyncTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorRecallTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorSendTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorStatusTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorUploadTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProcessorLinkEndTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorViewTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorPictureTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DeviceDialogTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsWindowTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AboutWindowTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CallHomeTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MenuTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetBrowserTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetPageFileTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StatusPortTests.cpp
)
