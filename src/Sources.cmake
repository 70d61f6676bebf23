# The plug-in's own sources, one list per floor in the order of the floors (README.md, "Source
# layout": a floor includes only from the floors before it), and the definitions that every
# target compiling them shares. Included from the top level, so the plug-ins, the tests and the
# benchmarks compile the same lists.

# The only code that knows the operating system.
set(VELLMORIN_PLATFORM_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/platform/PlatformFolders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/PlatformNetwork.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/ProgramLauncher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/platform/UpdateRequest.cpp
   )

# The ground every other floor stands on: the instance's shared state, the settings files, the
# log, the product's constants, the artwork, workers.
set(VELLMORIN_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/core/ProductConstants.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/StringConversion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/Log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/GlobalData.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/SafeAndLoad.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/SettingsDocument.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/Artwork.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/Resampling.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/WorkerThreads.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/SerialWorker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/SharedTimer.cpp
   )

# The widgets the processor owns and the window shows, and the keeper of the windows an
# instance opens on its own.
set(VELLMORIN_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ui/Knob.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/MyImageButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/WindowKeeper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui/ScaledPictures.cpp
   )

# Everything on the wire: the unit's protocol, the search, the status port, the change sender,
# the sharing of units between instances, the update check.
set(VELLMORIN_LINK_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/link/UnitProtocol.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/UpdateReply.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/TCPIP.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/ChangeSender.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/UnitQueries.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/Broadcast.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/StatusPort.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/InstanceTables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/UnitLink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/PluginCommunication.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/DeviceFinder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/MasterDeviceChecker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/CallHome.cpp
    ${CMAKE_CURRENT_LIST_DIR}/link/UpdateDevice.cpp
   )

# The preset page and the preset files.
set(VELLMORIN_PRESETS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/presets/PresetMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presets/PresetBrowserState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presets/PresetFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presets/PresetQuestion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presets/TableDemoComponent.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presets/EditableTextCustomComponent.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presets/PresetHost.cpp
    ${CMAKE_CURRENT_LIST_DIR}/presets/PresetItem.cpp
   )

# The plug-in window, its views, menus and dialogs.
set(VELLMORIN_EDITOR_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/editor/VellmorinEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/VellmorinEditorPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/VellmorinEditorPanelLive.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/VellmorinEditorStatusFace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/VellmorinEditorAddressEntry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/VellmorinEditorLoading.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/VellmorinEditorPresetView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/VellmorinEditorPictures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/WindowPictures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/WindowPictureCache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/PictureLoader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/DeviceDialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/MyAlertWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/Settings_Document.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/Settings_Device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/Settings_Plugin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/Settings_Balance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/MousePopUpMenue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/UpdateBoxes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/AboutUs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/MeterNadel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/MeterNadelSchatten.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/ImageClippingLed.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/ManuelOverWriteBtn.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/PictureLayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/editor/CLookAndFeel.cpp
   )

# The processor: the host's parameters and state, the link to the unit, presets.
set(VELLMORIN_PLUGIN_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/plugin/VellmorinProcessor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/ProcMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/VellmorinProcessorDelivery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/VellmorinProcessorLink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/VellmorinProcessorState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/VellmorinProcessorPresets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/PresetReplaceQuestion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/plugin/HostTells.cpp
   )

# Every floor, the lowest first: what the plug-ins and the programs' library compile.
set(VELLMORIN_SOURCES
    ${VELLMORIN_PLATFORM_SOURCES}
    ${VELLMORIN_CORE_SOURCES}
    ${VELLMORIN_UI_SOURCES}
    ${VELLMORIN_LINK_SOURCES}
    ${VELLMORIN_PRESETS_SOURCES}
    ${VELLMORIN_EDITOR_SOURCES}
    ${VELLMORIN_PLUGIN_SOURCES}
   )

# Compile definitions every target that compiles our sources shares.
set(VELLMORIN_JUCE_DEFINITIONS
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_FLAC=0
   )

# What a target that hosts the built plug-ins (tests, benchmarks) adds: JUCE's VST3 and VST2
# hosting, with JUCE's modal loops as a desktop host has them (JUCE's VST3 host runs a plug-in's
# context menu in one). The plug-ins run no modal loop: built without them, one would not compile.
set(VELLMORIN_HOSTING_DEFINITIONS
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
   )
