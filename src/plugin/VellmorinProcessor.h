#pragma once

#include "HostTells.h"
#include "PresetReplaceQuestion.h"
#include "SyncRecord.h"
#include "core/KnobIndex.h"
#include "core/SerialWorker.h"
#include "core/SettingsDocument.h"
#include "core/SharedTimer.h"
#include "core/WorkerThreads.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Broadcast;
class ChangeSender;
class GlobalData;
class Knob;
class MasterDeviceChecker;
class MyImageButton;
class PluginCommunication;
class ProductConstants;
class SafeAndLoad;
class TCPIP;

// The plug-in instance. It processes no audio: it owns the instance's shared objects, runs
// the 40 ms main timer on the message thread that serves the request flags in GlobalData,
// starts the master's unit search and drives the synchronisation with the linked unit.
//
// The shared objects that worker threads use are reference-counted: a worker keeps what it
// uses alive. Every worker of the instance, the link's included, runs on its one
// WorkerThreads, which the destructor closes before it frees any part.
class VellmorinProcessor : public juce::AudioProcessor, private juce::Slider::Listener
{
public:
    VellmorinProcessor();
    ~VellmorinProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Vellmorin"; }
    void prepareToPlay (double, int) override { MarkHostSetUp(); }
    void releaseResources() override { MarkHostSetUp(); }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Legacy index-based host parameters, 0 to 15. Any thread.
    int getNumParameters() override;
    const juce::String getParameterName (int index) override;
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;
    int getParameterNumSteps (int index) override;
    void setParameter (int index, float value) override;

    const juce::String getInputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    const juce::String getOutputChannelName (int channelIndex) const override
    {
        return juce::String (channelIndex + 1);
    }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }

    //==============================================================================
    TCPIP* GetTCPIP() const noexcept { return tcpip.get(); }
    Broadcast* GetBroadcaster() const noexcept { return broadcaster.get(); }
    GlobalData* GetGlobalData() const noexcept { return globalData.get(); }
    const ProductConstants* GetGlobalSettings() const noexcept { return globalSettings.get(); }
    Knob* GetKnob (int index) const noexcept;

    // The instance's shared objects. A worker or a dialog holds what it uses, so nothing is
    // freed under it when the instance closes.
    struct LinkObjects
    {
        std::shared_ptr<const ProductConstants> constants;
        std::shared_ptr<TCPIP> tcpip;
        std::shared_ptr<Broadcast> broadcaster;
        std::shared_ptr<GlobalData> globalData;
        std::shared_ptr<SafeAndLoad> safeAndLoad;
    };
    LinkObjects SharedLinkObjects() const;
    MyImageButton* GetBypassButton (int row) const noexcept;

    // Called by the editor's destructor (message thread).
    void SetEditorClosed() noexcept;

    // For the editor, which keeps nothing running of its own: its picture loader and its
    // requests run as this processor's workers (waited for when the processor closes), and
    // hold only what they need.
    bool StartWorker (std::function<void()> body) { return workers.start (std::move (body)); }
    void RequestFromUnit (const std::string& path, std::function<void (const std::string&)> onReply = {})
    {
        StartUnitRequest (path, std::move (onReply));
    }
    // A knob moved in the window: the host learns the value (message thread).
    void ReportKnobToHost (int index, float value) { NotifyHost (index, value); }
    // The address entry of the window: with a complete address stored in deviceIp, that unit
    // is searched for; otherwise the master searches again and a slave asks the master.
    void SearchAgain (bool withAddress);
    bool IsEditorOpen() const noexcept { return sync->editorOpen; }

    // The number of worker threads of this instance that have not returned yet.
    int GetLiveWorkerCount() const noexcept { return workers.getLiveCount(); }

    // A restored host state waits to be uploaded to the unit as a whole.
    bool IsStateLoaded() const noexcept { return stateLoaded; }

    // Replaces how the replace question of a preset save is asked (tests answer it themselves).
    void SetReplaceQuestion (std::unique_ptr<PresetReplaceQuestion> question)
    {
        replaceQuestion = std::move (question);
    }

    // The range and step of each knob; a knob holds only values on this grid.
    static juce::NormalisableRange<double> KnobRange (int index);

private:
    void OnTick();
    void ServeRequests();
    void ConnectToSelectedDevice();
    void RunDeviceSynchronisation();
    void CreateCheckerOnce();
    void TakeWaitingHostValues();
    bool EditorShowsKnobs() const;
    static bool IsHostValueSlot (int index);
    void StartFindDeviceThread();
    bool StartTheFinder();
    void CreateTheKnobs();
    void WaitForWorkers();
    void log (int code, const juce::String& message) const;

    // Host state and preset files (VellmorinProcessorState.cpp, VellmorinProcessorPresets.cpp).
    void ApplySettings (const SettingsDocument::Reading& reading);
    void StoreParameter (int index, float value);
    void MoveKnob (int index, float value);
    void sliderValueChanged (juce::Slider* slider) override;
    SettingsDocument::Values CurrentSettings() const;
    void LoadPreset (const juce::String& path);
    void TellHostAbout (const SettingsDocument::Reading& reading);
    void SafeCustomPreset();
    void WritePreset (const juce::File& file) const;

    // Work that talks to the unit, always on a worker (VellmorinProcessorLink.cpp).
    using RecordWork = std::function<void (SyncRecord&, const LinkObjects&)>;

    // The worker owns the synchronisation record until it returns (statusFetchBusy). False,
    // running nothing, while another job holds it.
    bool StartRecordWork (RecordWork work);
    void StartUnitRequest (const std::string& path, std::function<void (const std::string&)> onReply = {});
    void StartStatusFetch();
    void StartStatusPageFetch();
    void TryRelinkLostUnit();
    bool AwaitsStoredUnit() const;
    void LinkUnitThatAnswersAgain();
    void CloseQuestionsAboutOtherUnits();
    static void CheckStoredUnit (SyncRecord& record, const LinkObjects& link, int ownNumber);

    static void FetchPortIfUnknown (SyncRecord& record, const LinkObjects& link);
    static void FetchSerialIfUnread (SyncRecord& record, const LinkObjects& link);
    static void FetchStatus (SyncRecord& record, Broadcast& broadcaster, TCPIP& tcpip, GlobalData& data);
    static void ReportLostUnit (SyncRecord& record, GlobalData& data);
    static void NoteStatusArrival (SyncRecord& record);

    // Synchronisation with the linked unit (ProcMain.cpp, VellmorinProcessorDelivery.cpp).
    void ReadKnobValues();
    void SendAllKnobs();
    void SendChangedKnobs();
    bool GetKnobsFromDevice();

    static void ParseStatusInto (SyncRecord& record, GlobalData& data, const std::string& text);
    bool SendToUnit (const std::string& request, std::vector<std::pair<int, float>> carried, bool isUpload);
    void TakeDelivery();
    bool SenderFree() const;
    bool RetryWaitPassed() const;
    void TakeUnitAway();

    void AskEditorToSendMeterFace();
    void RecallControl (int index);
    void PassMetersAndClipLeds();
    void CompareControl (int index, std::vector<int>& queue);
    void FollowUnitControl (int index);
    void FollowUnitValue (int index, float value);
    void NotifyHost (int index, float value);
    void MarkHostSetUp() noexcept { hostSetUp = true; }
    // A VST3 host reads the parameters, reads the state and may restore a session inside its
    // set-up (while it connects the controller, before it activates the instance): for VST3
    // only activating and opening the window count.
    void MarkHostSetUpUnlessVst3() noexcept
    {
        if (wrapperType != wrapperType_VST3)
            MarkHostSetUp();
    }
    void TellHostWhatWaited();
    void RenotifyInputs();
    void TakeBypass (std::vector<int>& queue);
    void TakeSwitchStates (std::vector<int>& queue);
    bool SendSpacingPassed() const;
    void SendQueued (const std::vector<int>& queue);
    float WireValue (int index) const;
    void MarkSent (int index);
    void SendScreenBrightness();
    bool WaitForUnitTable();
    float SetKnobHere (int index, float value, juce::NotificationType notification);
    bool Differs (int index) const;
    const SyncRecord::Row& RowOf (int index) const;

    static void delegatorFindDevice (std::shared_ptr<const ProductConstants> constants, std::shared_ptr<TCPIP> tcpip,
                                     std::shared_ptr<Broadcast> broadcaster, std::shared_ptr<GlobalData> globalData);

    //==============================================================================
    std::shared_ptr<SyncRecord> sync = std::make_shared<SyncRecord>();
    // Nothing is told to the host before it has finished setting the instance up: on Linux the
    // plug-in's own message thread runs while the host's thread is still inside the wrapper's
    // set-up. The parameters that changed meanwhile are marked here, message thread only.
    std::atomic<bool> hostSetUp { false };
    std::array<bool, KnobTable::hostParameterCount> hostMustHear {};
    std::string knobRequest;
    std::atomic<bool> stateLoaded { false };
    std::atomic<bool> stateRestoring { false };   // a host restores a state, maybe on its own thread
    // The recall on the message thread and a restore on the host's own thread take turns: the
    // knobs hold the one or the other whole, and a session restored first wins.
    std::mutex recallOrRestore;
    HostTells hostTells;

    // Before the parts it is handed to, so that it outlives them.
    WorkerThreads workers;

    std::shared_ptr<const ProductConstants> globalSettings;
    std::shared_ptr<GlobalData> globalData;
    std::shared_ptr<SafeAndLoad> safeAndLoad;
    std::shared_ptr<TCPIP> tcpip;
    std::unique_ptr<PluginCommunication> pluginCommunication;
    std::shared_ptr<Broadcast> broadcaster;
    std::unique_ptr<MasterDeviceChecker> masterDeviceChecker;
    std::unique_ptr<MyImageButton> bypassButton, bypassButton2;
    std::shared_ptr<ChangeSender> changeSender;   // started with the first request

    juce::OwnedArray<Knob> knobs;                                                      // message thread only
    std::array<std::atomic<float>, KnobTable::processorKnobCount> knobValueCopy {};    // what getParameter reads
    std::array<std::atomic<int>, KnobTable::processorKnobCount> pendingKnobMoves {};   // queued for the message thread
    bool inTimerCallback = false;
    std::atomic<bool> knobsCreated { false };
    bool findThreadStarted = false;

    std::unique_ptr<PresetReplaceQuestion> replaceQuestion = PresetReplaceQuestion::createAlertWindow();
    SerialWorker recordWorker { workers };   // runs the work that owns the synchronisation record
    SharedTimer mainTimer { [this] { OnTick(); } };

    JUCE_DECLARE_WEAK_REFERENCEABLE (VellmorinProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellmorinProcessor)
};
