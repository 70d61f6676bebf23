#include "VellmorinProcessor.h"

#include "core/Artwork.h"
#include "core/GlobalData.h"
#include "core/Log.h"
#include "core/ProductConstants.h"
#include "core/SafeAndLoad.h"
#include "core/StringConversion.h"
#include "ui/Knob.h"
#include "ui/MyImageButton.h"

#include "editor/VellmorinEditor.h"
#include "link/Broadcast.h"
#include "link/ChangeSender.h"
#include "link/DeviceFinder.h"
#include "link/MasterDeviceChecker.h"
#include "link/PluginCommunication.h"
#include "link/TCPIP.h"
#include "ui/WindowKeeper.h"

namespace
{
constexpr int mainTimerPeriodMs = 40;
static_assert (mainTimerPeriodMs % SharedTimer::beatMs == 0, "the tick shares the module's wake-ups");
}   // namespace

//==============================================================================
// The plug-in is the remote of a stereo unit and passes the host's audio on untouched: stereo
// in to stereo out, or mono to mono when a host asks. A wrapper that asks for the largest
// layout accepted (VST2 at load) then reports two channels, not the most it could count.
bool VellmorinProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return layouts.getMainInputChannelSet() == output
           && (output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono());
}

VellmorinProcessor::VellmorinProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Some wrappers (VST3 on Linux) run the plug-in's message loop on a thread of their own
    // and create the processor on the host's thread: the components and the timer built
    // here must not race that loop.
    const juce::MessageManagerLock messageLock;

    // The host's first call after creating the instance says the set-up is over.
    // Without a wrapper nobody is setting anything up.
    hostSetUp = wrapperType == wrapperType_Undefined;

    globalSettings = std::make_shared<const ProductConstants>();
    globalData =
        std::make_shared<GlobalData> (globalSettings.get(), SafeAndLoad::GuiSettingsWriter (globalSettings.get()));
    safeAndLoad = std::make_shared<SafeAndLoad> (globalData.get(), globalSettings.get());
    tcpip = std::make_shared<TCPIP> (safeAndLoad, globalData, globalSettings);
    pluginCommunication =
        std::make_unique<PluginCommunication> (workers, globalData, tcpip, safeAndLoad, globalSettings);
    broadcaster = std::make_shared<Broadcast> (globalSettings->GetShortName(), globalData);

    // Decoded once per process: a host opening a session creates many instances, and the
    // buttons only draw the lamps.
    const auto lampLit = Artwork::loadShared (Artwork::Id::bypassLampLit);
    const auto lampUnlit = Artwork::loadShared (Artwork::Id::bypassLampUnlit);

    safeAndLoad->LoadVellmorGuiSettings();

    // Both rows get the same pair: the lamp is dark while the bypass state is 1.
    bypassButton = std::make_unique<MyImageButton> (lampUnlit, lampLit, globalData.get());
    bypassButton2 = std::make_unique<MyImageButton> (lampUnlit, lampLit, globalData.get());

    if (! mainTimer.Start (mainTimerPeriodMs))
        log (0, "Main timer could not be started");
    // Run once now, so the knobs exist and the master's search has started when the host
    // gets the instance.
    OnTick();
}

VellmorinProcessor::~VellmorinProcessor()
{
    {
        // Once this returns no timer callback runs, also where the message loop has a
        // thread of its own.
        const juce::MessageManagerLock messageLock;
        masterReference.clear();   // knob moves still queued for the message thread now find nobody
        mainTimer.Stop();
    }

    WaitForWorkers();

    log (0, "Delete broadcaster");
    broadcaster.reset();
    log (0, "Delete the broadcaster is done");

    const juce::MessageManagerLock messageLock;   // components die where they live
    // A question of a closed track means nothing.
    WindowKeeper::CloseAllOf (globalData.get());
    knobs.clear();

    const auto product = globalSettings->GetProductName();
    writeLog (0, "Delete globalSettings", __FILE__, __LINE__, product);
    masterDeviceChecker.reset();
    pluginCommunication.reset();
    bypassButton2.reset();
    bypassButton.reset();
    tcpip.reset();
    safeAndLoad.reset();
    globalData.reset();
    globalSettings.reset();
    writeLog (0, "Delete globalSettings is done", __FILE__, __LINE__, product);
}

// Every wait shares one deadline, and each ends early once what it waits for has stopped.
// The objects a late worker still uses are kept alive by the worker's own references.
void VellmorinProcessor::WaitForWorkers()
{
    const auto deadline = deadlineIn (WorkerThreads::closeBoundMs);

    // First, so that every request under way ends at once instead of running its course.
    globalData->SetPleaseExit();
    if (changeSender != nullptr)
        changeSender->Stop();
    recordWorker.Stop();
    waitWhile ([this] { return sync->statusFetchBusy.load(); }, 10, deadline);
    waitWhile ([this] { return globalData->GetBroadcastRunning(); }, 1, deadline);
    waitWhile ([this] { return globalData->GetUpdateCheckRunning(); }, 1, deadline);

    if (! globalData->GetDeviceCheckDone() && masterDeviceChecker != nullptr)
    {
        const auto now = juce::Time::getMillisecondCounter();
        masterDeviceChecker->WaitUntilCheckDone (deadline > now ? (int) (deadline - now) : 0);
    }

    waitWhile ([this] { return globalData->GetDeviceSearchActive() != 0; }, 1, deadline);
    waitWhile ([this] { return ! globalData->GetDeviceCheckDone(); }, 1, deadline);

    // The link's own threads (registration, re-discovery) are among these.
    workers.close (deadline, globalSettings->GetProductName());
}

void VellmorinProcessor::log (int code, const juce::String& message) const
{
    writeLog (code, message, __FILE__, __LINE__, globalSettings->GetProductName());
}

//==============================================================================
void VellmorinProcessor::OnTick()
{
    TellHostWhatWaited();
    ServeRequests();

    inTimerCallback = true;

    // A running status fetch owns the synchronisation record, and a restore in progress
    // owns the knobs: what needs them waits a tick.
    bool fetchRunning = sync->statusFetchBusy;

    if (! fetchRunning && globalData->CheckDeviceSelected())
    {
        ConnectToSelectedDevice();
        fetchRunning = sync->statusFetchBusy;
    }

    if (! fetchRunning && ! stateRestoring && globalData->GetDeviceFound())
        RunDeviceSynchronisation();
    else if (! stateRestoring && ! globalData->GetDeviceFound())
        TakeWaitingHostValues();

    // Read again: a job handed over above (a status fetch) holds the record now.
    if (! sync->statusFetchBusy)
        TryRelinkLostUnit();

    // The master's re-discovery starts once a unit is linked (also in a slave that took over).
    if (globalData->GetDeviceFound())
        CreateCheckerOnce();

    if (! sync->statusReceived)
    {
        if (! globalData->GetDeviceFound() && globalData->GetIsMaster() && ! findThreadStarted)
            StartFindDeviceThread();
        CreateTheKnobs();
    }

    inTimerCallback = false;
}

// The preset browser's requests; a load and a save raised before one tick are both served,
// the load first.
void VellmorinProcessor::ServeRequests()
{
    if (globalData->CheckLoadPresetRequest())
        LoadPreset (globalData->GetPresetToLoad());

    if (globalData->CheckSavePresetRequest())
        SafeCustomPreset();
}

void VellmorinProcessor::RunDeviceSynchronisation()
{
    TakeDelivery();
    if (stateLoaded)
    {
        ReadKnobValues();
        SendAllKnobs();
        return;
    }

    if (sync->statusReceived && sync->unitRecalled)
    {
        if (! knobsCreated)
            return;

        ReadKnobValues();
        SendChangedKnobs();
        StartStatusFetch();
        return;
    }

    CreateTheKnobs();
    // The recall moves the knobs to the unit's positions, so it waits for the unit's first
    // complete status. Until then the fetches run on the worker thread like the later ones:
    // many instances waiting on the message thread would hold the host up.
    if (sync->statusReceived)
    {
        // A session restored meanwhile is uploaded on the next tick instead.
        if (GetKnobsFromDevice())
            sync->unitRecalled = true;
    }
    else
    {
        StartStatusFetch();
    }
}

// With no unit linked nobody else moves the knobs to the host's values, and a value left
// waiting would be missing from what the host reads back and saves.
void VellmorinProcessor::TakeWaitingHostValues()
{
    if (! knobsCreated || EditorShowsKnobs())
        return;

    for (int index = 0; index < KnobTable::hostParameterCount; ++index)
        if (IsHostValueSlot (index) && globalData->CheckKnobChanged (index))
            SetKnobHere (index, globalData->GetKnobValue (index), juce::dontSendNotification);
}

// The views with the front panel take the host's values onto their knobs themselves.
bool VellmorinProcessor::EditorShowsKnobs() const
{
    const auto view = globalData->GetViewMode();
    return sync->editorOpen && (view == ViewStereo || view == ViewDualMono);
}

// The left meter and the Mode are the unit's to set: neither is a host value for a knob.
bool VellmorinProcessor::IsHostValueSlot (int index)
{
    return index != KnobMeterL && index != KnobMode && index != KnobAutoGain;
}

void VellmorinProcessor::CreateCheckerOnce()
{
    if (! globalData->GetIsMaster() || globalData->GetCheckerCreated())
        return;

    globalData->SetCheckerCreated (true);
    masterDeviceChecker = std::make_unique<MasterDeviceChecker> (workers, globalData, tcpip, broadcaster);
    masterDeviceChecker->CheckNow();
}

// A processor starts its search at most once in its life, whatever the outcome; later
// searches come from the editor's address entry.
void VellmorinProcessor::StartFindDeviceThread()
{
    findThreadStarted = true;
    if (! StartTheFinder())
        log (0, "Find device Thread could not be started");
}

// The search counts as active from here until it ends; without a worker it is over at once.
bool VellmorinProcessor::StartTheFinder()
{
    globalData->SetDeviceSearchActive (1);
    const bool started =
        workers.start ([constants = globalSettings, client = tcpip, broadcast = broadcaster, data = globalData]
                       { delegatorFindDevice (constants, client, broadcast, data); });
    if (! started)
    {
        globalData->SetDeviceSearchActive (0);
        globalData->SetDeviceFinderDone();
    }
    return started;
}

void VellmorinProcessor::delegatorFindDevice (std::shared_ptr<const ProductConstants> constants,
                                              std::shared_ptr<TCPIP> tcpip, std::shared_ptr<Broadcast> broadcaster,
                                              std::shared_ptr<GlobalData> globalData)
{
    const auto product = constants->GetProductName();
    writeLog (0, "Find device Thread started", __FILE__, __LINE__, product);

    if (globalData->GetPleaseExit())
    {
        globalData->SetDeviceSearchActive (0);
        return;
    }

    globalData->SetDeviceSearchActive (1);
    {
        DeviceFinder finder (constants, tcpip, broadcaster, globalData);
        finder.findDevice();
        writeLog (0, "Delete the Finder", __FILE__, __LINE__, product);
    }

    globalData->SetDeviceSearchActive (0);
    globalData->SetDeviceFinderDone();
    writeLog (0, "Delete the Finder done", __FILE__, __LINE__, product);
    writeLog (0, "Find device Thread done", __FILE__, __LINE__, product);
}

void VellmorinProcessor::CreateTheKnobs()
{
    if (knobsCreated)
        return;

    log (0, "Potis create");
    for (int i = 0; i < KnobTable::processorKnobCount; ++i)
    {
        auto* knob = knobs.add (new Knob (i));
        knob->setNormalisableRange (KnobRange (i));
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
        knob->addListener (this);
        knobValueCopy[(size_t) i] = (float) knob->getValue();
    }
    knobsCreated = true;
    log (0, "Potis create done");
}

juce::AudioProcessorEditor* VellmorinProcessor::createEditor()
{
    MarkHostSetUp();
    CreateTheKnobs();
    auto* editor = new VellmorinEditor (*this);
    sync->editorOpen = true;
    return editor;
}

void VellmorinProcessor::SetEditorClosed() noexcept
{
    sync->editorOpen = false;
}

void VellmorinProcessor::SearchAgain (bool withAddress)
{
    if (withAddress)
        safeAndLoad->SafeFiles (1, "IP", globalData->GetDeviceIp());

    // Whatever unit links next is recalled afresh, and a lost one is not waited for any more.
    globalData->ClearDeviceFound();
    globalData->SetDeviceFinderRunning (true);
    sync->statusReceived = false;
    sync->unitRecalled = false;
    if (! sync->statusFetchBusy)
        sync->unitLost = false;
    if (! withAddress && ! globalData->GetIsMaster())
    {
        globalData->SetRequestIpList (true);
        return;
    }

    log (0, "Find device from Editor started");
    StartTheFinder();
}

juce::NormalisableRange<double> VellmorinProcessor::KnobRange (int index)
{
    const bool isModeKnob = index == KnobMode || index == KnobModeR;
    return isModeKnob ? juce::NormalisableRange<double> (0.0, 11.0, 1.0)
                      : juce::NormalisableRange<double> (0.0, 1.0, 0.01);
}

Knob* VellmorinProcessor::GetKnob (int index) const noexcept
{
    return knobs[index];
}

MyImageButton* VellmorinProcessor::GetBypassButton (int row) const noexcept
{
    return row == 0 ? bypassButton.get() : bypassButton2.get();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VellmorinProcessor();
}
