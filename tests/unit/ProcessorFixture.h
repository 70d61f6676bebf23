#pragma once

#include "CoreTestSupport.h"
#include "MessagePump.h"
#include "TestWaits.h"

#include "core/GlobalData.h"
#include "plugin/VellmorinProcessor.h"
#include "ui/Knob.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A processor built on the message thread (tests run there), with the replace question of a
// preset save answered by the test, and helpers to compare everything a state or a preset can
// touch with a known starting point.
namespace ProcessorFixture
{
constexpr int knobCount = SettingsDocument::knobCount;

// Keeps the questions asked; the answers outlive the processor on purpose, so a test can answer
// after the instance is gone.
class RecordedQuestions : public PresetReplaceQuestion
{
public:
    using Answers = std::vector<std::function<void (bool)>>;

    explicit RecordedQuestions (std::shared_ptr<Answers> answersToKeep) : answers (std::move (answersToKeep)) {}

    void ask (std::function<void (bool)> answer) override { answers->push_back (std::move (answer)); }

private:
    std::shared_ptr<Answers> answers;
};

inline void pump (int milliseconds)
{
    MessagePump::runFor (milliseconds);
}

// Runs the message loop until the main timer has taken both preset requests. The timer serves
// a request within the tick that clears its flag, so once both are clear the work is done.
inline bool serveRequests (GlobalData& data)
{
    return TestWaits::pumpUntil ([&] { return ! data.GetLoadPresetRequest() && ! data.GetSavePresetRequest(); });
}

// "<Root>children</Root>" wrapped the way the framework hands it to the host.
inline juce::MemoryBlock hostChunk (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML (xmlText);
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// One "Knob<i>" child per text, in index order.
inline std::string knobElements (const std::vector<std::string>& texts)
{
    std::string xml;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const auto name = "Knob" + std::to_string (i);
        xml += "<" + name + ">" + texts[i] + "</" + name + ">";
    }
    return xml;
}

inline std::string root (const std::string& children)
{
    return "<Root>" + children + "</Root>";
}

inline std::vector<std::string> repeated (const std::string& text, int count = knobCount)
{
    return std::vector<std::string> ((size_t) count, text);
}

// The dual-mono and auto-gain values and every event a state or preset may raise, read
// without consuming them: unexpected events show up in the text.
inline std::string switchesAndEvents (const GlobalData& data)
{
    std::string text =
        std::string ("autoGain=") + (data.GetAutoGain() ? "1" : "0") + " dualMono=" + (data.GetDualMono() ? "1" : "0");
    const std::pair<const char*, bool> events[] = {
        { "autoGainChanged", data.GetAutoGainChanged() }, { "dualMonoOn", data.GetDualMonoOn() },
        { "dualMonoOff", data.GetDualMonoOff() },         { "showDualMonoView", data.GetShowDualMonoView() },
        { "showStereoView", data.GetShowStereoView() },
    };
    for (const auto& [name, raised] : events)
        if (raised)
            text += std::string (" ") + name;
    return text;
}

// What applying a document should leave behind, relative to the baseline below.
struct Outcome
{
    std::map<int, double> knobs;    // knobs that move, and the value they hold afterwards
    std::map<int, float> written;   // GlobalData slots written, and the value
    std::string switches = "autoGain=1 dualMono=1";
    bool stateLoaded = true;
};

class ProcessorTest : public ::testing::Test
{
protected:
    // Every knob at a value no document below uses, both switches on, the full-upload mark
    // set and no event pending.
    static constexpr double baselineValue = 0.5;
    static constexpr double baselineMode = 4.0;

    void SetUp() override
    {
        TestEnvironment::clearProductFolder();
        processor = makeProcessor();
        data().SetZeroPreset (true);
    }

    void TearDown() override
    {
        processor.reset();
        // Knob moves queued for the message thread must find the instance gone, harmlessly.
        pump (20);
    }

    std::unique_ptr<VellmorinProcessor> makeProcessor()
    {
        auto made = std::make_unique<VellmorinProcessor>();
        made->SetReplaceQuestion (std::make_unique<RecordedQuestions> (answers));
        return made;
    }

    GlobalData& data() { return *processor->GetGlobalData(); }
    Knob& knob (int index) { return *processor->GetKnob (index); }

    static bool isModeKnob (int index) { return index == KnobMode || index == KnobModeR; }
    static double baselineOf (int index) { return isModeKnob (index) ? baselineMode : baselineValue; }

    static bool takenByTheTimer (int slot)
    {
        return slot < KnobTable::hostParameterCount && slot != KnobMode && slot != KnobMeterL;
    }

    std::array<float, KnobTable::sharedSlotCount> slotAfterBaseline {};
    std::map<int, double> hostReadsAhead;   // what the host reads before the knob has taken it

    void restore (const std::string& xmlText)
    {
        const auto chunk = hostChunk (xmlText);
        ASSERT_GT (chunk.getSize(), 0u) << xmlText;
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    }

    void applyBaseline()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < knobCount; ++i)
            texts.push_back (juce::String (baselineOf (i)).toStdString());
        restore (root (knobElements (texts) + "<AutoGain>1</AutoGain><DualMono>1</DualMono>"));
        forgetEvents();
        for (int i = 0; i < KnobTable::sharedSlotCount; ++i)
            slotAfterBaseline[(size_t) i] = data().GetKnobValue (i);
        hostReadsAhead.clear();
        ASSERT_TRUE (processor->IsStateLoaded());
        ASSERT_EQ (switchesAndEvents (data()), "autoGain=1 dualMono=1");
    }

    void forgetEvents()
    {
        for (int i = 0; i < KnobTable::sharedSlotCount; ++i)
            data().CheckKnobChanged (i);
        data().CheckAutoGainChanged();
        data().CheckDualMonoOn();
        data().CheckDualMonoOff();
        data().CheckShowDualMonoView();
        data().CheckShowStereoView();
    }

    // Compares every knob (as the host reads it and as the slider holds it), every GlobalData
    // slot, the switches, the events and the mark with the expected outcome.
    void expectOutcome (const Outcome& expected)
    {
        for (int i = 0; i < knobCount; ++i)
        {
            const auto found = expected.knobs.find (i);
            const double value = found != expected.knobs.end() ? found->second : baselineOf (i);
            const auto hostRead = hostReadsAhead.find (i);
            EXPECT_NEAR (knob (i).getValue(), value, 1e-6) << "knob " << i;
            EXPECT_NEAR (processor->getParameter (i), hostRead != hostReadsAhead.end() ? hostRead->second : value, 1e-6)
                << "host value of knob " << i;
        }

        for (int i = 0; i < KnobTable::sharedSlotCount; ++i)
        {
            const auto found = expected.written.find (i);
            const bool written = found != expected.written.end();
            // With no unit linked the processor's timer takes a waiting host value onto its
            // knob and consumes the flag; the slot keeps the value.
            if (! takenByTheTimer (i))
            {
                EXPECT_EQ (data().GetKnobChanged (i), written) << "slot " << i;
            }
            EXPECT_FLOAT_EQ (data().GetKnobValue (i), written ? found->second : slotAfterBaseline[(size_t) i])
                << "slot " << i;
        }

        EXPECT_EQ (switchesAndEvents (data()), expected.switches);
        EXPECT_EQ (processor->IsStateLoaded(), expected.stateLoaded);
    }

    std::shared_ptr<RecordedQuestions::Answers> answers = std::make_shared<RecordedQuestions::Answers>();
    std::unique_ptr<VellmorinProcessor> processor;
};
}   // namespace ProcessorFixture
