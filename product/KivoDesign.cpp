/*
 * Lays out the synthesizer's editor and describes how each parameter is drawn. The constructor
 * builds bottom-up: slots go into columns, columns into sections, sections into pages, and then
 * come the rules that tie controls to switch and mode parameters. getUiSettings supplies the other
 * half, a map from parameter index to caption, control type, linked parameters, choice names and
 * connecting lines. The parameter index joins the two halves, so a control placed in a slot needs
 * a row in that map too. Sections and pages are held as raw pointers and freed in the destructor.
 */
#include "KivoDesign.h"

#include "DesignData.h"
#include "Editors/MutableGroup.h"
#include "Editors/ParameterGroup.h"
#include "KivoParameterList.h"
#include "LookAndFeel/Varnik.h"
#include "UI/Page.h"
#include "UI/Section.h"

namespace
{
using P = KivoParameterList;

// Slots, rules and the settings map all key parameters by plain int, so every enumerator passes
// through here.
constexpr int index(P::Index i) { return static_cast<int>(i); }

// Describes one control's place in a column. Alternates name parameters that share this place,
// such as the arpeggiator's synced rate behind its free rate, so they take no height of their own.
UIParameter slot(P::Index i, float height = 1.0f, float spaceBefore = 0.0f, float widthFactor = 1.0f,
                 std::vector<int> alternates = {})
{
    return {index(i), height, spaceBefore, widthFactor, std::move(alternates)};
}

// Takes the width first so that the tables below read well; UIColumn itself expects the slots
// first.
UIColumn column(float width, std::vector<UIParameter> slots)
{
    return {std::move(slots), width};
}

// Returns a section the caller must own. The constructor stores each one in sections, which the
// destructor frees.
Section* section(const char* title, juce::Colour colour, std::vector<UIColumn> columns)
{
    return new Section(std::move(columns), title, colour, -1, -1, false, true, true);
}

// The two flags are left and right. Neighbouring controls are joined by giving the left one
// lineRight and the right one lineLeft, as with VibratoSpeed and VibratoAmount, which sit second
// in adjacent columns. Moving one of a pair means revisiting both flags.
const std::vector<bool> noLine{false, false};
const std::vector<bool> lineLeft{true, false};
const std::vector<bool> lineRight{false, true};
} // namespace

KivoDesign::KivoDesign()
{
    width = 1200;
    height = 540;
    // With the base size above, the editor ranges from 600 x 270 to 1440 x 648.
    minScale = 0.5f;
    maxScale = 1.2f;

    // The size is passed along, so the embedded SVG needs no terminating zero. Parsing yields a
    // null pointer if the data is not valid XML, and getAppLogo then returns null.
    logo = juce::XmlDocument::parse(
        juce::String::fromUTF8(DesignData::QuarzelLogo_svg, DesignData::QuarzelLogo_svgSize));

    // Heights and leading spaces add up to 3 in each column except the single-slot ADSR one, which
    // keeps rows aligned across columns: Peak 2 + Volume 1, or DoubleFilter's space 2.5 + height
    // 0.5. A width factor lets a control reach over its neighbours: FilterCutoff takes 1.5 x
    // column width 2 = 3, covering the next column of width 1 as well, and EnvelopeAttack takes 4
    // x 1, covering all four. The columns it covers must leave matching space at the top, which is
    // why the other envelope slots start with 2.
    sections = {
        section("OUTPUT", Varnik::green, {column(1, {slot(P::Peak, 2), slot(P::Volume)})}),
        section("VOICE", Varnik::orange,
                {column(1, {slot(P::MasterDetune), slot(P::VibratoSpeed), slot(P::PitchBendRange)}),
                 column(1, {slot(P::Retrigger), slot(P::VibratoAmount), slot(P::Glide)})}),
        section("UNISON", Varnik::red,
                {column(1, {slot(P::UnisonVoiceCount), slot(P::UnisonDetune), slot(P::UnisonTarget)})}),
        section("MODULATION", Varnik::yellow,
                {column(1, {slot(P::ModWheelDestination1), slot(P::SlideDestination1), slot(P::PressureDestination1)}),
                 column(1, {slot(P::ModWheelAmount1), slot(P::SlideAmount1), slot(P::PressureAmount1)}),
                 column(1, {slot(P::ModWheelDestination2), slot(P::SlideDestination2), slot(P::PressureDestination2)}),
                 column(1, {slot(P::ModWheelAmount2), slot(P::SlideAmount2), slot(P::PressureAmount2)})}),
        section("ARPEGGIATOR", Varnik::blue,
                {column(1, {slot(P::ArpeggiatorState), slot(P::ArpeggiatorSyncMode),
                            slot(P::ArpeggiatorFreeRate, 1, 0, 1, {index(P::ArpeggiatorSyncRate)})}),
                 column(1, {slot(P::ArpeggiatorPlayMode, 3)}),
                 column(1, {slot(P::ArpeggiatorOctaveRange), slot(P::ArpeggiatorGate), slot(P::ArpeggiatorRepeat)})}),
        section("OSC 1", Varnik::blue,
                {column(1, {slot(P::Osc1SquareGain, 3)}), column(1, {slot(P::Osc1TriangleGain, 3)}),
                 column(1, {slot(P::Osc1SawtoothGain, 3)}), column(1, {slot(P::Osc1NoiseGain, 3)}),
                 column(1.5f, {slot(P::Osc1PulseWidth), slot(P::Osc1Octave), slot(P::Osc1Fine)})}),
        section("OSC 2", Varnik::green,
                {column(1.5f, {slot(P::Osc2Waveform), slot(P::Osc2Octave), slot(P::Osc2Fine)}),
                 column(1, {slot(P::Osc2Gain, 3)})}),
        section("FM", Varnik::red,
                {column(1.5f, {slot(P::FmWaveform), slot(P::FmOctave), slot(P::FmDestination)}),
                 column(1, {slot(P::FmAmount, 3)})}),
        section("ADSR", Varnik::orange, {column(1, {slot(P::AmpAttack)})}),
        section("FILTER", Varnik::blue,
                {column(1, {slot(P::FilterState), slot(P::PreFilterDrive), slot(P::FilterKeyboard)}),
                 column(2, {slot(P::FilterCutoff, 2.5f, 0, 1.5f), slot(P::FilterType, 0.5f)}),
                 column(1, {slot(P::DoubleFilter, 0.5f, 2.5f)})}),
        section("ENVELOPE", Varnik::orange,
                {column(1, {slot(P::EnvelopeAttack, 2, 0, 4), slot(P::EnvelopeDestination1)}),
                 column(1, {slot(P::EnvelopeAmount1, 1, 2)}), column(1, {slot(P::EnvelopeDestination2, 1, 2)}),
                 column(1, {slot(P::EnvelopeAmount2, 1, 2)})}),
        section("LFO", Varnik::green,
                {column(1, {slot(P::LfoMeter, 3)}), column(4, {slot(P::LfoWaveform, 2), slot(P::LfoSyncOffset)}),
                 column(4, {slot(P::LfoSyncMode), slot(P::LfoDestination1), slot(P::LfoDestination2)}),
                 column(4, {slot(P::LfoFreeRate, 1, 0, 1, {index(P::LfoSyncRate)}), slot(P::LfoAmount1),
                            slot(P::LfoAmount2)})}),
    };

    // These positions must match the order of the list above. Inserting or moving a section
    // without renumbering would put the wrong one on a page, with no compile error.
    auto* output = sections[0];
    auto* voice = sections[1];
    auto* unison = sections[2];
    auto* modulation = sections[3];
    auto* arpeggiator = sections[4];
    auto* osc1 = sections[5];
    auto* osc2 = sections[6];
    auto* fm = sections[7];
    auto* adsr = sections[8];
    auto* filter = sections[9];
    auto* envelope = sections[10];
    auto* lfo = sections[11];

    // Each section appears on exactly one page. The first number after a section is the sum of its
    // column widths for nine of the twelve, for example 1 + 1 + 1 + 1 + 1.5 = 5.5 for OSC 1.
    // MODULATION (3.5), ADSR (5) and LFO (3.3) are set by hand instead, so changing their columns
    // does not call for the same change here.
    uiPages = {
        new Page({{output, 1, 0, 1, 0}, {voice, 2, 0, 1, 0}, {unison, 1, 0, 1, 0}, {modulation, 3.5f, 0, 1, 0},
                  {arpeggiator, 3, 0, 1, 0}},
                 "GENERAL"),
        new Page({{osc1, 5.5f, 0, 1, 0}, {osc2, 2.5f, 0, 1, 0}, {fm, 2.5f, 0, 1, 0}, {adsr, 5, 0, 1, 0}},
                 "OSCILLATORS"),
        // LFO sits between the filter and the envelope.
        new Page({{filter, 4, 0, 1, 0}, {lfo, 3.3f, 0, 1, 0}, {envelope, 4, 0, 1, 0}}, "FILTER / MOD"),
    };

    // Each rule pairs a controlling parameter and its values with the parameters that depend on
    // it. Detune and target are tied to 2 to 7 voices, since a single voice has no copies to
    // spread; 7 is also the voice's maximumUnisonVoices. The arpeggiator rule lists both rates
    // because either may occupy the shared slot. The LFO offset is tied to value 1, labelled
    // "Beat" in getUiSettings.
    parameterGroups = {
        new ParameterGroup({{index(P::UnisonVoiceCount), {2, 3, 4, 5, 6, 7}}},
                           {index(P::UnisonDetune), index(P::UnisonTarget)}, false),
        new ParameterGroup({{index(P::ArpeggiatorState), {}}},
                           {index(P::ArpeggiatorPlayMode), index(P::ArpeggiatorSyncMode),
                            index(P::ArpeggiatorFreeRate), index(P::ArpeggiatorSyncRate), index(P::ArpeggiatorGate),
                            index(P::ArpeggiatorRepeat), index(P::ArpeggiatorOctaveRange)},
                           false),
        new ParameterGroup({{index(P::FilterState), {}}},
                           {index(P::PreFilterDrive), index(P::FilterKeyboard), index(P::FilterCutoff),
                            index(P::FilterType), index(P::DoubleFilter)},
                           false),
        new ParameterGroup({{index(P::LfoSyncMode), {1}}}, {index(P::LfoSyncOffset)}, false),
    };
    // One entry per mode value, in the order of the mode's names in getUiSettings. For the
    // arpeggiator, Free (0) selects the free rate, while Sync (1) and Beat (2) both select the
    // synced rate. For the LFO only Beat (1) selects the synced rate. The parameters named here
    // must be those sharing a slot through its alternates.
    mutableGroups = {
        new MutableGroup(index(P::ArpeggiatorSyncMode), {{index(P::ArpeggiatorFreeRate)},
                                                         {index(P::ArpeggiatorSyncRate)},
                                                         {index(P::ArpeggiatorSyncRate)}}),
        new MutableGroup(index(P::LfoSyncMode),
                         {{index(P::LfoFreeRate)}, {index(P::LfoSyncRate)}, {index(P::LfoFreeRate)}}),
    };
}

KivoDesign::~KivoDesign()
{
    // Pages go first because they were built with pointers to the sections. The parameter and
    // mutable groups are not deleted here, as they pass to the editor.
    while (!uiPages.empty())
    {
        delete uiPages.back();
        uiPages.pop_back();
    }
    while (!sections.empty())
    {
        delete sections.back();
        sections.pop_back();
    }
    logo.reset();
}

std::vector<Page*> KivoDesign::getUiStack()
{
    // The vector is a copy but the pages are not: they stay owned by this design and are valid
    // only as long as it lives.
    return uiPages;
}

std::vector<juce::String> KivoDesign::getCategories()
{
    return {"Arpeggiator", "Bass", "Drum", "Experimental", "Fxs", "Lead", "Mpe"};
}

std::map<int, ParameterUISettings> KivoDesign::getUiSettings()
{
    // A waveform knob gets this whole string as its single names entry, whereas a radio control
    // gets one string per choice.
    const std::string waveformList = "waveform|sin|tri|saw|sqr|duty";
    struct Row
    {
        P::Index index;
        const char* title;
        int type;
        // Further parameters handled by the same control. The amplitude ADSR is keyed by its
        // attack and links decay, sustain, release and velocity level, so those four have neither
        // a slot nor a row of their own.
        std::vector<int> linked;
        std::vector<std::string> names;
        std::vector<bool> lines;
    };
    // Covers every parameter placed by the constructor, alternates included: both arpeggiator
    // rates have a row although they share one slot. Row order has no effect on the layout,
    // because the result is a map sorted by index.
    const std::vector<Row> rows = {
        {P::Volume, "VOLUME", UIKnob, {}, {}, noLine},
        {P::Peak, "", UIPeakMeter, {}, {}, noLine},
        {P::PitchBendRange, "PITCH BEND", UIKnob, {}, {}, noLine},
        {P::MasterDetune, "DETUNE", UIKnob, {}, {}, noLine},
        {P::Glide, "GLIDE", UIKnob, {}, {}, noLine},
        {P::Retrigger, "RETRIG", UIOnOff, {}, {}, noLine},
        {P::VibratoSpeed, "VIBRATO", UIKnob, {}, {}, lineRight},
        {P::VibratoAmount, "AMOUNT", UIKnob, {}, {}, lineLeft},
        {P::UnisonVoiceCount, "VOICES", UIKnob, {}, {}, noLine},
        {P::UnisonDetune, "DETUNE", UIKnob, {}, {}, noLine},
        {P::UnisonTarget, "TARGET", UIDropdownList, {}, {}, noLine},
        {P::ModWheelDestination1, "MOD. WHEEL", UIDropdownList, {}, {}, lineRight},
        {P::ModWheelAmount1, "AMOUNT", UIKnob, {}, {}, lineLeft},
        {P::ModWheelDestination2, "MOD. WHEEL", UIDropdownList, {}, {}, lineRight},
        {P::ModWheelAmount2, "AMOUNT", UIKnob, {}, {}, lineLeft},
        {P::PressureDestination1, "PRESSURE", UIDropdownList, {}, {}, lineRight},
        {P::PressureAmount1, "AMOUNT", UIKnob, {}, {}, lineLeft},
        {P::PressureDestination2, "PRESSURE", UIDropdownList, {}, {}, lineRight},
        {P::PressureAmount2, "AMOUNT", UIKnob, {}, {}, lineLeft},
        {P::SlideDestination1, "SLIDE", UIDropdownList, {}, {}, lineRight},
        {P::SlideAmount1, "AMOUNT", UIKnob, {}, {}, lineLeft},
        {P::SlideDestination2, "SLIDE", UIDropdownList, {}, {}, lineRight},
        {P::SlideAmount2, "AMOUNT", UIKnob, {}, {}, lineLeft},
        {P::ArpeggiatorState, "STATE", UIOnOff, {}, {}, noLine},
        {P::ArpeggiatorSyncMode, "MODE", UIRadio, {}, {"Free", "Sync", "Beat"}, noLine},
        {P::ArpeggiatorSyncRate, "RATE", UIKnob, {}, {}, noLine},
        {P::ArpeggiatorFreeRate, "RATE", UIKnob, {}, {}, noLine},
        {P::ArpeggiatorPlayMode, "MODE", UIRadio, {}, {"Normal", "Up", "Down", "Up/Down", "Random"}, noLine},
        {P::ArpeggiatorGate, "GATE", UIKnob, {}, {}, noLine},
        {P::ArpeggiatorOctaveRange, "OCTAVE", UIKnob, {}, {}, noLine},
        {P::ArpeggiatorRepeat, "REPEAT", UIKnob, {}, {}, noLine},
        {P::Osc1SquareGain, "SQUARE", UISlider, {}, {}, noLine},
        {P::Osc1TriangleGain, "TRIANGLE", UISlider, {}, {}, noLine},
        {P::Osc1SawtoothGain, "SAWTOOTH", UISlider, {}, {}, noLine},
        {P::Osc1NoiseGain, "NOISE", UISlider, {}, {}, noLine},
        {P::Osc1Octave, "OCTAVE", UIKnob, {}, {}, noLine},
        {P::Osc1Fine, "FINE", UIKnob, {}, {}, noLine},
        {P::Osc1PulseWidth, "PW", UIKnob, {}, {}, noLine},
        {P::Osc2Waveform, "WAVE", UIWaveformKnob, {}, {waveformList}, noLine},
        {P::Osc2Octave, "OCTAVE", UIKnob, {}, {}, noLine},
        {P::Osc2Fine, "FINE", UIKnob, {}, {}, noLine},
        {P::Osc2Gain, "GAIN", UISlider, {}, {}, noLine},
        {P::FmWaveform, "WAVE", UIWaveformKnob, {}, {waveformList}, noLine},
        {P::FmOctave, "OCTAVE", UIKnob, {}, {}, noLine},
        {P::FmDestination, "TARGET", UIDropdownList, {}, {}, noLine},
        {P::FmAmount, "AMOUNT", UISlider, {}, {}, noLine},
        {P::AmpAttack,
         "AMPLITUDE",
         UIADSR,
         {index(P::AmpDecay), index(P::AmpSustain), index(P::AmpRelease), index(P::VelocityAmpLevel)},
         {},
         noLine},
        {P::EnvelopeAttack,
         "ASSIGNABLE EG",
         UIADSR,
         {index(P::EnvelopeDecay), index(P::EnvelopeSustain), index(P::EnvelopeRelease),
          index(P::VelocityEnvelopeLevel)},
         {},
         noLine},
        {P::EnvelopeDestination1, "TARGET", UIDropdownList, {}, {}, lineRight},
        {P::EnvelopeAmount1, "AMOUNT", UIKnob, {}, {}, lineLeft},
        {P::EnvelopeDestination2, "TARGET", UIDropdownList, {}, {}, lineRight},
        {P::EnvelopeAmount2, "AMOUNT", UIKnob, {}, {}, lineLeft},
        {P::FilterState, "STATE", UIOnOff, {}, {}, noLine},
        {P::PreFilterDrive, "DRIVE", UIKnob, {}, {}, noLine},
        {P::FilterType, "", UIRadio, {}, {"lowpass", "hipass", "bandpass", "notch"}, noLine},
        {P::FilterCutoff, "", UIFilter, {index(P::FilterResonance)}, {}, noLine},
        {P::FilterKeyboard, "KEYBOARD", UIKnob, {}, {}, noLine},
        {P::DoubleFilter, "", UIOnOff, {}, {"x2", "x2"}, noLine},
        {P::LfoSyncMode, "MODE", UIRadio, {}, {"Free", "Beat", "Trig"}, noLine},
        {P::LfoSyncRate, "RATE", UIKnob, {}, {}, noLine},
        {P::LfoFreeRate, "RATE", UIKnob, {}, {}, noLine},
        {P::LfoWaveform, "SHAPE", UIRadio, {}, {"sin", "tri", "saw", "isaw", "sqr", "rand"}, noLine},
        {P::LfoSyncOffset, "OFFSET", UIKnob, {}, {}, noLine},
        {P::LfoMeter, "METER", UIPeakMeter, {}, {}, noLine},
        {P::LfoDestination1, "TARGET", UIDropdownList, {}, {}, lineRight},
        {P::LfoAmount1, "AMOUNT", UIKnob, {}, {}, lineLeft},
        {P::LfoDestination2, "TARGET", UIDropdownList, {}, {}, lineRight},
        {P::LfoAmount2, "AMOUNT", UIKnob, {}, {}, lineLeft},
    };

    // The map is built afresh on each call and returned by value. Since emplace keeps an existing
    // entry, a second row for the same parameter would be ignored silently.
    std::map<int, ParameterUISettings> settings;
    for (const auto& row : rows)
        settings.emplace(index(row.index), ParameterUISettings(row.title, row.type, row.linked, row.names, row.lines, {}));
    return settings;
}
