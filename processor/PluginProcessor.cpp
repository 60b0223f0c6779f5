/*
 * Constructs the processor and resolves its indexed engine values. Construction seeds both
 * oscillators, then creates, binds and pushes the parameters in that order. The private lookups
 * turn a unit and an index into a pointer to one of the atomic members, or nullptr when either
 * index is out of range. The header's load and store turn that nullptr into a neutral value or a
 * skipped write. The lookups are const but hand out mutable pointers, so one resolver serves both
 * the const getters and the setters.
 */
#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

QDVostrelAudioProcessor::QDVostrelAudioProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    // Fixed seeds: every instance starts with the same oscillator randomness.
    vco1.setSeed(0xA341316C);
    vco2.setSeed(0xC8013EA4);
    // The parameters must exist before bindParameters can pair them with engine values.
    // createParameters has already set each engine value to its power-on value.
    createParameters();
    bindParameters();
    // A new instance shows the power-on sound; the parameter defaults are what a host resets to.
    pushEngineToParameters();
}

QDVostrelAudioProcessor::~QDVostrelAudioProcessor() = default;

bool QDVostrelAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    // Only the main output set is checked: mono and stereo are accepted, every other set is
    // refused.
    const auto& main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::mono() || main == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* QDVostrelAudioProcessor::createEditor()
{
    return new QDVostrelAudioProcessorEditor(*this);
}

std::atomic<int>* QDVostrelAudioProcessor::subDivision(int vco, int sub) const
{
    // const_cast lets this const resolver give the setters a writable pointer.
    auto* self = const_cast<QDVostrelAudioProcessor*>(this);
    // sub 0 is SUB1 and 1 is SUB2; vcoPick gives nullptr for any vco other than 0 or 1.
    if (sub == 0)
        return vcoPick(vco, self->vco1Sub1Div, self->vco2Sub1Div);
    if (sub == 1)
        return vcoPick(vco, self->vco1Sub2Div, self->vco2Sub2Div);
    return nullptr;
}

std::atomic<float>* QDVostrelAudioProcessor::subLevel(int vco, int sub) const
{
    auto* self = const_cast<QDVostrelAudioProcessor*>(this);
    if (sub == 0)
        return vcoPick(vco, self->vco1Sub1Level, self->vco2Sub1Level);
    if (sub == 1)
        return vcoPick(vco, self->vco1Sub2Level, self->vco2Sub2Level);
    return nullptr;
}

std::atomic<float>* QDVostrelAudioProcessor::stepValue(int seq, int step) const
{
    auto* self = const_cast<QDVostrelAudioProcessor*>(this);
    // at() checks the step against the 8-element array, and a seq other than 0 or 1 gives nullptr,
    // so (0, 8) and (2, 0) both resolve to nothing.
    return seq == 0 ? at(self->seq1Step, step) : seq == 1 ? at(self->seq2Step, step) : nullptr;
}

std::atomic<int>* QDVostrelAudioProcessor::stepOctave(int seq, int step) const
{
    auto* self = const_cast<QDVostrelAudioProcessor*>(this);
    return seq == 0 ? at(self->seq1StepOctave, step) : seq == 1 ? at(self->seq2StepOctave, step) : nullptr;
}

std::atomic<bool>* QDVostrelAudioProcessor::seqAssign(int seq, int target) const
{
    auto* self = const_cast<QDVostrelAudioProcessor*>(this);
    // Rows are the sequencers and columns the targets oscillator, SUB1 and SUB2, so seqAssign(1,
    // 2) is seq2AssignSub2.
    std::atomic<bool>* const targets[2][3] = {
        {&self->seq1AssignOsc, &self->seq1AssignSub1, &self->seq1AssignSub2},
        {&self->seq2AssignOsc, &self->seq2AssignSub1, &self->seq2AssignSub2}};
    // Both indexes are checked before the table is read, so (2, 0) or (0, 3) gives nullptr instead
    // of reading past the table.
    return seq >= 0 && seq < 2 && target >= 0 && target < 3 ? targets[seq][target] : nullptr;
}

std::atomic<bool>* QDVostrelAudioProcessor::rhythmRoute(int rhythm, int seq) const
{
    auto* self = const_cast<QDVostrelAudioProcessor*>(this);
    // The rhythm index is checked by at() against the eight routes.
    return seq == 0 ? at(self->rhythmToSeq1, rhythm) : seq == 1 ? at(self->rhythmToSeq2, rhythm) : nullptr;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QDVostrelAudioProcessor();
}
