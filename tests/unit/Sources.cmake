set(VELLMORIN_UNIT_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PlatformFoldersTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProductConstantsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StringConversionTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GlobalDataTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SafeAndLoadTests.cpp
)
