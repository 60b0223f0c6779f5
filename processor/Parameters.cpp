/*
 * Builds the host parameters from the parameter table. For each row, in table order, the engine
 * value first gets its power-on value; then a JUCE parameter of the row's kind is created with the
 * row's host default, handed to the row's attach function for the processor's typed pointer, and
 * registered. The parameter objects therefore start at their host defaults while the engine holds
 * the power-on sound.
 */
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"

namespace
{
// Maps a row's kind to a JUCE parameter class. The object is handed back unowned until
// registerParameter passes it on.
juce::RangedAudioParameter* createParameter(const ParameterTable::Row& row)
{
    using Kind = ParameterTable::Kind;
    // Every parameter ID carries version hint 1.
    const juce::ParameterID id(row.id, 1);
    switch (row.kind)
    {
    case Kind::real:
    {
        // The row's double range is narrowed to float here; an interval of 0 leaves the parameter
        // continuous.
        juce::NormalisableRange<float> range(float(row.range.minimum), float(row.range.maximum),
                                             float(row.range.interval));
        // A skew centre c puts c at the middle of the knob's travel.
        if (row.range.skewCentre > 0.0)
            range.setSkewForCentre(float(row.range.skewCentre));
        juce::AudioParameterFloatAttributes attributes;
        // Rows without a text function keep the framework's value text.
        if (row.text != nullptr)
            attributes = attributes.withStringFromValueFunction(row.text);
        return new juce::AudioParameterFloat(id, row.name, range, float(row.hostDefault), attributes);
    }
    case Kind::integer:
        // The host default is rounded, so a row default of 2.0 becomes the integer 2.
        return new juce::AudioParameterInt(id, row.name, int(row.range.minimum), int(row.range.maximum),
                                           juce::roundToInt(row.hostDefault));
    case Kind::flag:
        // A flag defaults to on from 0.5 up, the same threshold storeEngineValue uses for the
        // engine flag.
        return new juce::AudioParameterBool(id, row.name, row.hostDefault >= 0.5);
    case Kind::choice:
    // A clock divider is hosted as a plain choice over its items; only storeEngineValue turns the
    // index into 1, 2, 4 or 8.
    case Kind::clockDivider:
        return new juce::AudioParameterChoice(id, row.name, juce::StringArray(row.items, row.numItems),
                                              juce::roundToInt(row.hostDefault));
    }
    // Reached only for a kind outside the enum's five.
    return nullptr;
}
} // namespace

void QDVostrelAudioProcessor::createParameters()
{
    // In host order: the rows' order is the registration order.
    for (const auto& row : ParameterTable::rows())
    {
        // This runs before the parameter exists. The parameter itself starts at the host default,
        // not at this power-on value.
        ParameterTable::storeEngineValue(*this, row, row.powerOn);
        auto* parameter = createParameter(row);
        row.attach(*this, row.index, parameter);
        registerParameter(row.id, parameter);
    }
}
