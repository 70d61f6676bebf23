# JUCE's VST2 code includes <pluginterfaces/vst2.x/aeffect.h> and <.../aeffectx.h>.
# Debian ships the GPL-licensed FST interface instead (fst-dev); a two-file forwarding
# folder in the build tree maps one onto the other.
find_path(FST_INCLUDE_DIR pluginterfaces/fst/fst.h REQUIRED)

set(VELLMORIN_VST2_SDK_DIR "${CMAKE_BINARY_DIR}/vst2sdk")
foreach(header aeffect.h aeffectx.h)
    configure_file("${CMAKE_CURRENT_LIST_DIR}/vst2/${header}"
                   "${VELLMORIN_VST2_SDK_DIR}/pluginterfaces/vst2.x/${header}" COPYONLY)
endforeach()

juce_set_vst2_sdk_path("${VELLMORIN_VST2_SDK_DIR}")
target_include_directories(juce_vst2_sdk INTERFACE "${FST_INCLUDE_DIR}")
# FST marks the fields whose origin it has not documented with #warning: noise for us.
target_compile_options(juce_vst2_sdk INTERFACE -Wno-cpp)
