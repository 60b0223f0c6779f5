#include "processor/PluginProcessor.h"
#include "tests/support/NoteStart.h"
#include "tests/support/ProcessorRender.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// A render set to a dark, quiet patch and played at its first sample must sound like the same note
// played later in the render, whatever the host did before: a fresh instance or one warmed up, the
// patch set by parameters, by a state or with the first block, before or after prepareToPlay. No
// sweep from the filter's old values, no fade from the old levels. The two notes still differ a
// little: the filter starts from rest under the first and the two oscillators beat. An edit while
// the instance plays, with no prepareToPlay after it, still glides.

namespace
{
using ProcessorRender::rate;
constexpr int blockSize = 512;
using NoteStart::darkQuietPatch;
using NoteStart::secondNote;

void setPatch(QDVostrelAudioProcessor& processor)
{
    for (const auto& setting : darkQuietPatch)
        processor.setParameterById(setting.id, setting.value);
}

// As a host's wrapper delivers automation: the parameter objects only, taken into the engine at the
// start of the next block.
void setPatchForTheNextBlock(QDVostrelAudioProcessor& processor)
{
    for (const auto& setting : darkQuietPatch)
    {
        auto* parameter = processor.parametersById.at(setting.id);
        parameter->setValue(parameter->convertTo0to1(setting.value));
    }
}

void loadState(QDVostrelAudioProcessor& processor)
{
    QDVostrelAudioProcessor source;
    setPatch(source);
    juce::MemoryBlock state;
    source.getStateInformation(state);
    processor.setStateInformation(state.getData(), int(state.getSize()));
}

void prepare(QDVostrelAudioProcessor& processor, double sampleRate = rate)
{
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
}

// Blocks rendered as a warm-up, silent or holding a note of the old patch.
void warmUp(QDVostrelAudioProcessor& processor, int blocks, bool holdingANote = false)
{
    ProcessorRender::Notes notes;
    if (holdingANote)
        notes.push_back({0, juce::MidiMessage::noteOn(1, 60, 1.0f)});
    ProcessorRender::renderBlocks(processor, double(blocks * blockSize) / rate, blockSize, notes);
}

// A note at 0, released at a quarter second, and again at secondNote; the left channel.
std::vector<float> renderTwoNotes(QDVostrelAudioProcessor& processor)
{
    const ProcessorRender::Notes notes = {{0, juce::MidiMessage::noteOn(1, 48, 1.0f)},
                                          {NoteStart::firstNoteOff, juce::MidiMessage::noteOff(1, 48)},
                                          {secondNote, juce::MidiMessage::noteOn(1, 48, 1.0f)}};
    return ProcessorRender::renderBlocks(processor, NoteStart::renderLength / rate, blockSize, notes).left;
}

struct HostOrder
{
    const char* name;
    std::function<void(QDVostrelAudioProcessor&)> run;
    bool startsOnThePatch;
};
} // namespace

TEST(RenderStart, TheFirstNoteSoundsLikeTheSameNoteLater)
{
    const HostOrder orders[] = {
        {"parameters set before prepareToPlay", [](auto& p) { setPatch(p), prepare(p); }, true},
        {"parameters set after prepareToPlay", [](auto& p) { prepare(p), setPatch(p); }, true},
        {"state loaded before prepareToPlay", [](auto& p) { loadState(p), prepare(p); }, true},
        {"state loaded after prepareToPlay", [](auto& p) { prepare(p), loadState(p); }, true},
        {"prepareToPlay twice, the patch between",
         [](auto& p) { prepare(p, 44100.0), setPatch(p), prepare(p); }, true},
        {"5 silent blocks, parameters set, prepareToPlay again",
         [](auto& p) { prepare(p), warmUp(p, 5), setPatch(p), prepare(p); }, true},
        {"5 silent blocks, state loaded, prepareToPlay again",
         [](auto& p) { prepare(p), warmUp(p, 5), loadState(p), prepare(p); }, true},
        {"40 blocks holding a note, state loaded, prepareToPlay again",
         [](auto& p) { prepare(p), warmUp(p, 40, true), loadState(p), prepare(p); }, true},
        {"a rendered block, prepareToPlay again, the patch delivered with the first block",
         [](auto& p) { prepare(p), warmUp(p, 1), prepare(p), setPatchForTheNextBlock(p); }, true},
        // While the instance plays, an edit glides over 20 ms.
        {"a rendered block, then parameters set", [](auto& p) { prepare(p), warmUp(p, 1), setPatch(p); },
         false},
    };
    using ProcessorRender::Form;
    for (const Form form : {Form::reference, Form::wide, Form::plain})
        for (const auto& order : orders)
        {
            SCOPED_TRACE(std::string(ProcessorRender::formName(form)) + ", " + order.name);
            QDVostrelAudioProcessor processor;
            ProcessorRender::setForm(processor, form);
            order.run(processor);
            const auto out = renderTwoNotes(processor);
            const float* first = out.data();
            const float* later = out.data() + secondNote;

            const double brightnessDifference =
                NoteStart::brightnessDb(first) - NoteStart::brightnessDb(later);
            const double levelDifference = NoteStart::energyDb(first) - NoteStart::energyDb(later);
            if (order.startsOnThePatch)
            {
                EXPECT_NEAR(brightnessDifference, 0.0, 3.0) << "the filter glides in at the first note";
                EXPECT_NEAR(levelDifference, 0.0, 1.5) << "the levels fade in at the first note";
            }
            else
            {
                EXPECT_GT(brightnessDifference, 8.0) << "an edit while playing glides";
            }
        }
}
