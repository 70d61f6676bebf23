#pragma once

#include "KnobIndex.h"
#include "ProductConstants.h"
#include "ViewMode.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// These two declare GlobalData's shared values. They are defined outside the class, since a
// directive inside a class body makes clang-format unfold the class's one-line functions.
// clang-format off
// A plain value: Get<Name> and Set<Name>.
#define VELLMORIN_SHARED_VALUE(Type, Name, initial)                        \
public:                                                                    \
    Type Get##Name() const noexcept { return m##Name.load(); }             \
    void Set##Name (Type value) noexcept { m##Name.store (value); }        \
private:                                                                   \
    std::atomic<Type> m##Name { initial };

// A one-shot flag: Get<Name> looks, Set<Name> raises or lowers, Check<Name> tests and clears.
#define VELLMORIN_SHARED_FLAG(Name, initial)                               \
    VELLMORIN_SHARED_VALUE (bool, Name, initial)                           \
public:                                                                    \
    bool Check##Name() noexcept { return m##Name.exchange (false); }       \
private:
// clang-format on

// The flat shared state of one plug-in instance. Every module of the instance holds a
// pointer to it; timers and worker threads hand work to each other through its values and
// one-shot flags (raised by one side, consumed with a test-and-clear Check... call by the
// other). Scalars are atomics; texts, lists and the image sit behind one lock and are
// handed out as copies. Created by the processor and shared with the link objects and
// workers that use it: the processor lets go of it when it goes, and the object is freed
// with the last holder, so a worker thread that finishes late never meets a freed object.
class GlobalData
{
public:
    static constexpr int listSize = 99;   // lists are used from index 1, so 98 entries at most
    static constexpr int firstListIndex = 1;
    static constexpr int lastListIndex = listSize - 1;

    // Windows SYSTEMTIME layout, in UTC: the time the last change request went out.
    struct SystemTime
    {
        std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;

        static SystemTime now();
        long long toMilliseconds() const;   // since 1970-01-01 UTC
    };

    // Writes the instance's "GuiSettings" file with the text given. The settings files are
    // SafeAndLoad's; whoever makes the object hands in the writer (SafeAndLoad::GuiSettingsWriter).
    using GuiSettingsWriter = std::function<void (GlobalData& data, const std::string& text)>;

    GlobalData (const ProductConstants* constants, GuiSettingsWriter writeGuiSettings);

    GlobalData (const GlobalData&) = delete;
    GlobalData& operator= (const GlobalData&) = delete;

    // Consumed by the editor's timer and the steps it runs (views, status face, program strip,
    // knob resolution); the fps flag is CheckFpsChanged below.
    VELLMORIN_SHARED_FLAG (RepaintRequest, false)
    VELLMORIN_SHARED_FLAG (ResizeRequest, false)
    VELLMORIN_SHARED_FLAG (ShowNoDeviceView, false)   // the linked unit was lost while the editor showed it
    VELLMORIN_SHARED_FLAG (ShowDualMonoView, false)
    VELLMORIN_SHARED_FLAG (ShowStereoView, false)
    VELLMORIN_SHARED_FLAG (ProgramChanged, false)
    VELLMORIN_SHARED_FLAG (KnobResolutionChanged, false)
    VELLMORIN_SHARED_FLAG (SendDBackIdRequest, false)
    VELLMORIN_SHARED_FLAG (MacRefreshRequest, false)

    // Consumed by the device dialogs, which the editor's timer asks to open what was raised.
    VELLMORIN_SHARED_FLAG (ShowChooseDeviceAlert, false)
    VELLMORIN_SHARED_FLAG (ShowOtherDevicesAlert, false)
    VELLMORIN_SHARED_FLAG (ShowOtherDeviceAlert, false)
    VELLMORIN_SHARED_FLAG (ShowDevicesOccupiedAlert, false)

    // Consumed by the processor's main timer: the preset page's requests and a unit chosen.
    VELLMORIN_SHARED_FLAG (LoadPresetRequest, false)
    VELLMORIN_SHARED_FLAG (SavePresetRequest, false)
    VELLMORIN_SHARED_FLAG (DeviceSelected, false)

    // Consumed by the processor's synchronisation, which sends them to the unit.
    VELLMORIN_SHARED_FLAG (BypassChanged, false)
    VELLMORIN_SHARED_FLAG (AutoGainChanged, false)
    VELLMORIN_SHARED_FLAG (Switch22Changed, false)
    VELLMORIN_SHARED_FLAG (DualMonoOn, false)
    VELLMORIN_SHARED_FLAG (DualMonoOff, false)
    VELLMORIN_SHARED_FLAG (ScreenBrightnessChanged, false)

    // Consumed by the registration and the coordination of the instances (PluginCommunication).
    VELLMORIN_SHARED_FLAG (DeviceChosen, false)   // a chooser's answer picked a unit; deviceIp holds it
    VELLMORIN_SHARED_FLAG (RequestIpList, false)

    // Looked at and lowered by the preset page's timer.
    VELLMORIN_SHARED_FLAG (PresetListChanged, false)

    // Plain values.
    VELLMORIN_SHARED_VALUE (bool, KnobFilmstripLoaded, false)
    VELLMORIN_SHARED_VALUE (int, DBackId, 10)
    VELLMORIN_SHARED_VALUE (int, SavedDBackId, 10)
    VELLMORIN_SHARED_VALUE (ViewMode, ViewMode, ViewStart)
    VELLMORIN_SHARED_VALUE (int, DeviceSearchActive, 0)
    VELLMORIN_SHARED_VALUE (bool, DeviceCheckDone, true)
    VELLMORIN_SHARED_VALUE (bool, WaitingForDeviceChoice, false)
    VELLMORIN_SHARED_VALUE (bool, ChoiceAwaited, false)          // a registration thread links what the chooser picks
    VELLMORIN_SHARED_VALUE (bool, AskedAboutOtherUnits, false)   // since the last link, a search or registration asked
    VELLMORIN_SHARED_VALUE (bool, CheckerCreated, false)
    VELLMORIN_SHARED_VALUE (bool, IsMaster, false)
    VELLMORIN_SHARED_VALUE (int, InstanceIpCount, 0)
    VELLMORIN_SHARED_VALUE (int, SlaveNumber, 0)
    VELLMORIN_SHARED_VALUE (bool, DeviceFinderRunning, true)
    VELLMORIN_SHARED_VALUE (int, StatusPort, 0)
    VELLMORIN_SHARED_VALUE (bool, SerialUnread, false)   // the linked unit's serial number is still to be read
    VELLMORIN_SHARED_VALUE (bool, UpdateCheckRunning, false)
    VELLMORIN_SHARED_VALUE (bool, SendBusy, false)
    VELLMORIN_SHARED_VALUE (bool, BroadcastRunning, false)
    VELLMORIN_SHARED_VALUE (float, ScreenBrightnessMax, 0.0f)
    VELLMORIN_SHARED_VALUE (float, ScreenBrightnessMin, 0.0f)

public:
    //==============================================================================
    // Values whose setters do more than store.

    bool GetDualMono() const noexcept { return dualMono.load(); }
    void SetDualMono();     // dual mono on, and the one-shot dualMonoOn event
    void ClearDualMono();   // dual mono off, and the one-shot dualMonoOff event

    bool GetAutoGain() const noexcept { return autoGain.load(); }
    void SetAutoGain (bool on);   // also raises AutoGainChanged
    bool GetSwitch22() const noexcept { return switch22.load(); }
    void SetSwitch22 (bool on);   // also raises Switch22Changed

    // The unit's own states, taken when the plug-in follows the unit: shown, never sent back,
    // so these raise no event.
    void SetDualMonoFromUnit (bool on) noexcept { dualMono.store (on); }
    void SetAutoGainFromUnit (bool on) noexcept { autoGain.store (on); }
    void SetSwitch22FromUnit (bool on) noexcept { switch22.store (on); }

    int GetBypass() const noexcept { return bypass.load(); }
    void SetBypass (int state);   // also raises BypassChanged

    float GetScreenBrightness() const noexcept { return screenBrightness.load(); }
    void SetScreenBrightness (float value);   // also raises ScreenBrightnessChanged
    // The unit's brightness and its range, for the settings window; nothing to send.
    void SetScreenBrightnessFromUnit (float value, float maximum, float minimum) noexcept;

    float GetBalance() const noexcept { return balance.load(); }
    void SetBalance (float value) noexcept { balance.store (value); }

    int GetProgramNumber() const noexcept { return programNumber.load(); }
    void SetProgram (int program);   // programNumber = program + 1, raises ProgramChanged

    bool GetDeviceFound() const noexcept { return deviceFound.load(); }
    void SetDeviceFound();   // linked, and the editor shows the MAC address again
    void ClearDeviceFound() noexcept { deviceFound.store (false); }

    bool GetPleaseExit() const noexcept { return pleaseExit.load(); }
    void SetPleaseExit();         // logs the quit request, then every worker stops
    void SetDeviceFinderDone();   // logs, then clears DeviceFinderRunning

    void UpdateSlaveNumber (int processInstanceCount) noexcept { SetSlaveNumber (processInstanceCount); }

    //==============================================================================
    // Control table: 21 slots by KnobIndex, slot 20 holding the clip LED bits.
    float GetKnobValue (int index) const noexcept;
    void SetKnobValue (int index, float value) noexcept;   // also raises the slot's changed flag
    bool GetKnobChanged (int index) const noexcept;
    void SetKnobChanged (int index, bool changed) noexcept;
    bool CheckKnobChanged (int index) noexcept;   // by the processor and the editor's panel

    bool GetManualOverwrite (int index) const noexcept;
    void SetManualOverwrite (int index, bool moved) noexcept;

    //==============================================================================
    // GUI settings. These setters rewrite the GuiSettings file at once.
    float GetGuiSize() const noexcept { return guiSize.load(); }
    void SetSize (float size);
    float GetKnobResolution() const noexcept { return knobResolution.load(); }
    void SetKnobResolution (float resolution);
    bool GetZeroPreset() const noexcept { return zeroPreset.load(); }
    void SetZeroPreset (bool on);
    std::string GetSerial() const;
    // What a failed reading of the unit's serial number gives; earlier builds stored it.
    static inline const std::string failedSerialReading = "Error";
    void SetSerial (const std::string& serialNumber);   // cut at the first ';' or control character
    bool GetMonoMode() const noexcept { return monoMode.load(); }

    int GetFps() const noexcept { return fps.load(); }
    int GetFrameInterval() const noexcept { return frameInterval.load(); }
    void SetFPS (int framesPerSecond);   // ignores values below 1; raises the fps-changed flag
    bool CheckFpsChanged();              // the editor's timer: when raised, clears it and rewrites the file

    // The values the GuiSettings loader read, applied together and written back once.
    struct LoadedGuiSettings
    {
        float size = 0.1f;
        int knobResolution = 0;
        std::string serial;
        bool zeroPreset = true;
        int fps = 0;   // 0: keep the current frame rate
    };
    void ApplyLoadedGuiSettings (const LoadedGuiSettings& loaded);

    // Builds the six-line GuiSettings text from the current values (line feeds only;
    // the file writer turns them into CR LF).
    std::string BuildGuiSettingsText() const;

    //==============================================================================
    // Texts. Getters return copies.
    std::string GetDeviceIp() const;
    void SetDeviceIp (const std::string& ip);   // also fills the four display octets
    std::string GetIpOctet (int k) const;       // k 0 to 3
    void SplitIp (const std::string& ip);

    juce::String GetPresetFilePath() const;
    void SetPresetToSave (const juce::String& path);   // raises SavePresetRequest
    juce::String GetPresetToLoad() const;
    void SetPresetToLoad (const juce::String& path);   // raises LoadPresetRequest

    juce::Image GetKnobFilmstrip() const;
    void SetKnobFilmstrip (const juce::Image& image);

    SystemTime GetLastSendSystemTime() const;
    void SetLastSendSystemTime (const SystemTime& time);

    //==============================================================================
    // Lists of 99 texts used from index 1. Setters ignore indexes outside 0 to 98 and
    // getters return an empty text there.
    enum class List
    {
        foundDeviceIps,
        freeDeviceIps,
        instanceDeviceIps,
        broadcastIps,
        deviceListIps,
        deviceListNames,
        wrongSerialNames,
        choiceSerials,
        count
    };

    std::string GetListEntry (List list, int index) const;
    void SetListEntry (List list, int index, const std::string& text);

    void SetFoundDeviceIp (int i, const std::string& s) { SetListEntry (List::foundDeviceIps, i, s); }
    std::string GetFoundDeviceIp (int i) const { return GetListEntry (List::foundDeviceIps, i); }
    void SetFreeDeviceIp (int i, const std::string& s) { SetListEntry (List::freeDeviceIps, i, s); }
    std::string GetFreeDeviceIp (int i) const { return GetListEntry (List::freeDeviceIps, i); }
    void SetInstanceDeviceIp (int i, const std::string& s) { SetListEntry (List::instanceDeviceIps, i, s); }
    std::string GetInstanceDeviceIp (int i) const { return GetListEntry (List::instanceDeviceIps, i); }
    void SetBroadcastIp (int i, const std::string& s) { SetListEntry (List::broadcastIps, i, s); }
    std::string GetBroadcastIp (int i) const { return GetListEntry (List::broadcastIps, i); }
    void SetDeviceListIp (int i, const std::string& s) { SetListEntry (List::deviceListIps, i, s); }
    std::string GetDeviceListIp (int i) const { return GetListEntry (List::deviceListIps, i); }
    void SetDeviceListName (int i, const std::string& s) { SetListEntry (List::deviceListNames, i, s); }
    std::string GetDeviceListName (int i) const { return GetListEntry (List::deviceListNames, i); }
    void SetWrongSerialName (int i, const std::string& s) { SetListEntry (List::wrongSerialNames, i, s); }
    std::string GetWrongSerialName (int i) const { return GetListEntry (List::wrongSerialNames, i); }
    void SetChoiceSerial (int i, const std::string& s) { SetListEntry (List::choiceSerials, i, s); }
    std::string GetChoiceSerial (int i) const { return GetListEntry (List::choiceSerials, i); }

    int GetFoundDeviceCount() const noexcept { return foundDeviceCount.load(); }
    void SetFoundDeviceCount (int n) noexcept { foundDeviceCount.store (n); }
    int GetFreeDeviceCount() const noexcept { return freeDeviceCount.load(); }
    void SetFreeDeviceCount (int n) noexcept { freeDeviceCount.store (n); }
    int GetBroadcastCount() const noexcept { return broadcastCount.load(); }
    void SetBroadcastCount (int n) noexcept { broadcastCount.store (n); }
    int GetDeviceListCount() const noexcept { return deviceListCount.load(); }
    void SetDeviceListCount (int n) noexcept { deviceListCount.store (n); }

    const ProductConstants* GetGlobalSettings() const noexcept { return globalSettings; }

private:
    void SafeGuiSettings();
    static bool isSlotIndex (int index) noexcept { return index >= 0 && index < KnobTable::sharedSlotCount; }

    const ProductConstants* const globalSettings;
    const GuiSettingsWriter guiSettingsWriter;

    std::atomic<bool> dualMono { false };
    std::atomic<bool> zeroPreset { true };
    std::atomic<bool> monoMode { false };
    std::atomic<bool> autoGain { false };
    std::atomic<bool> switch22 { false };
    std::atomic<bool> deviceFound { false };
    std::atomic<bool> pleaseExit { false };
    std::atomic<int> programNumber { 0 };
    std::atomic<int> bypass { 0 };
    std::atomic<int> foundDeviceCount { 0 }, freeDeviceCount { 0 }, broadcastCount { 0 }, deviceListCount { 0 };
    std::atomic<int> fps { 30 };
    std::atomic<int> frameInterval { 33 };
    std::atomic<bool> fpsChanged { false };
    std::atomic<float> guiSize { 0.1f };
    std::atomic<float> knobResolution { 0.001f };
    std::atomic<float> screenBrightness { 0.0f };
    std::atomic<float> balance { 0.0f };

    std::array<std::atomic<float>, KnobTable::sharedSlotCount> knobValue {};
    std::array<std::atomic<bool>, KnobTable::sharedSlotCount> knobChanged {};
    std::array<std::atomic<bool>, 20> manualOverwrite {};

    mutable std::mutex textLock;   // guards everything below
    std::string deviceIp;
    std::string serial;
    std::string ipOctets[4];
    juce::String presetFilePath;
    juce::String presetToLoad;
    juce::Image knobFilmstrip;
    SystemTime lastSendSystemTime;
    std::array<std::array<std::string, listSize>, (size_t) List::count> lists;
};

#undef VELLMORIN_SHARED_FLAG
#undef VELLMORIN_SHARED_VALUE
