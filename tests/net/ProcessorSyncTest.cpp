/*
 * Implements the fixture helpers the synchronisation tests share. The unit is started with its
 * controls, then a fresh processor is created and pumped until it has linked the unit and, for a
 * recall, until it raises its display-identifier request. Host notifications reach a listener that
 * is added on link and removed before the processor is destroyed. Requests are read back from the
 * simulated unit, and StatusDatagrams sends a fixed text from its own thread until it is
 * destroyed.
 */
#include "ProcessorSyncTest.h"

#include "TestEnvironment.h"

#include <algorithm>
#include <chrono>
#include <limits>

using namespace ProcessorSyncTesting;

namespace ProcessorSyncTesting
{
bool HostNotifications::has (int index) const
{
    return std::any_of (changes.begin(), changes.end(), [index] (const auto& change) { return change.first == index; });
}

float HostNotifications::last (int index) const
{
    // Scans from the newest change; an index never reported gives NaN, so any EXPECT_NEAR against
    // it fails.
    for (auto change = changes.rbegin(); change != changes.rend(); ++change)
        if (change->first == index)
            return change->second;
    return std::numeric_limits<float>::quiet_NaN();
}

StatusDatagrams::StatusDatagrams (std::string textToSend) : text (std::move (textToSend))
{
    // The loop reads text and stopping through this, so the destructor must set stopping and join
    // before the members are destroyed.
    thread = std::thread (
        [this]
        {
            // Port 0 lets the system pick the sending port.
            NetTestSupport::RawUdp from (unitAddress, 0);
            while (! stopping)
            {
                from.sendTo (text, NetTestSupport::plugInAddress, SimulatedUnit::Identity().statusPort);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
}

StatusDatagrams::~StatusDatagrams()
{
    stopping = true;
    thread.join();
}

std::string statusCutOffAfterRows (const SimulatedUnit& unit)
{
    const auto text = unit.statusText();
    // If the text holds no "comp", find gives npos and the whole text is kept.
    return text.substr (0, text.find ("\"comp\""));
}
}   // namespace ProcessorSyncTesting

//==============================================================================
void ProcessorSyncTest::closeProcessor()
{
    // The editor goes first because it refers to the processor; the listener is removed so host is
    // not called while the processor is torn down.
    editor.reset();
    if (processor != nullptr)
        processor->removeListener (&host);
    processor.reset();
    ProcessorFixture::pump (20);
}

void ProcessorSyncTest::startUnit (const Controls& controls, int intervalMs)
{
    // Controls are set before start, so the unit's first status already carries them.
    for (const auto& [address, control] : controls)
        unit.setControl (address, control);
    unit.setStatusInterval (intervalMs);
    ASSERT_TRUE (unit.start()) << unit.lastError();
}

void ProcessorSyncTest::link()
{
    TestEnvironment::clearProductFolder();
    processor = std::make_unique<VellmorinProcessor>();
    processor->addListener (&host);
    // Waiting for the finder to stop as well means the search's own requests are all in before a
    // test reads them.
    ASSERT_TRUE (PluginHost::pumpUntil ([this] { return data().GetDeviceFound() && ! data().GetDeviceFinderRunning(); },
                                        unitLinkTimeoutMs));
}

void ProcessorSyncTest::linkAndRecall()
{
    ASSERT_NO_FATAL_FAILURE (link());
    ASSERT_TRUE (PluginHost::pumpUntil ([this] { return data().GetSendDBackIdRequest(); }, waitMs));
}

void ProcessorSyncTest::openEditor (int view)
{
    editor.reset (processor->createEditorIfNeeded());
    auto* window = dynamic_cast<VellmorinEditor*> (editor.get());
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (PluginHost::pumpUntil (
        [window, view] { return ! window->ImagesLoading() && window->GetViewMode() == view; }, picturesMs))
        << "the window shows view " << window->GetViewMode();
}

std::vector<std::string> ProcessorSyncTest::pathsStartingWith (const std::string& prefix) const
{
    std::vector<std::string> paths;
    for (const auto& request : unit.receivedRequests())
        if (request.path.rfind (prefix, 0) == 0)
            paths.push_back (request.path);
    return paths;
}

bool ProcessorSyncTest::waitForKnobRequests (size_t count)
{
    return PluginHost::pumpUntil ([this, count] { return knobRequests().size() >= count; }, waitMs);
}

void ProcessorSyncTest::holdSendsFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        // Resetting the time about every 10 ms keeps each run inside the spacing; the final reset
        // makes the spacing count from the end of the hold.
        data().SetLastSendSystemTime (GlobalData::SystemTime::now());
        PluginHost::pumpMessages (10);
    }
    data().SetLastSendSystemTime (GlobalData::SystemTime::now());
}

void ProcessorSyncTest::restore (const std::string& xml)
{
    const auto chunk = ProcessorFixture::hostChunk (xml);
    ASSERT_GT (chunk.getSize(), 0u);
    processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (processor->IsStateLoaded());
}

std::string ProcessorSyncTest::dualMonoStateWithProgram (int program)
{
    auto texts = ProcessorFixture::repeated ("0.5");
    // Only the Mode is replaced, for example by "7", while every other knob keeps "0.5".
    texts[KnobMode] = std::to_string (program);
    return ProcessorFixture::root (ProcessorFixture::knobElements (texts)
                                   + "<AutoGain>1</AutoGain><DualMono>1</DualMono>");
}

std::map<int, int> ProcessorSyncTest::unitValues() const
{
    std::map<int, int> values;
    // Every address is read, so comparing two maps catches a change at any control.
    for (int address = 0; address < SimulatedUnit::addressCount; ++address)
        values[address] = unit.control (address).value;
    return values;
}
