/*
 * Keeps a sample display in step with its linked host parameters and carries marker drags, chosen
 * files and crops the other way. A host change enters through parameterChanged, which converts it
 * and stores it under its role; update takes it on the next tick and applies it, so the listener
 * itself never touches a component. Marker fractions from the display become percent for the three
 * edits. attach has to run before values flow in either direction, and mode, loop switch and
 * crossfade are combined in updateCrossfade because what the view shows depends on all three.
 */
#include "UI/Controls/Sample/SampleViewContainer.h"

#include <cmath>

#include "Parameters/Parameter.h"

SampleViewContainer::SampleViewContainer(ParameterUI* parameterToShow, std::vector<Parameter*> linked,
                                         std::string text)
    : UIContainer(parameterToShow, std::move(text)), sampleView(std::make_unique<SampleView>(this))
{
    addAndMakeVisible(*sampleView);
    // The view must exist by now because it supplies the chooser's file patterns.
    fileChooser = std::make_unique<juce::FileChooser>(
        "Open audio file...", juce::File::getSpecialLocation(juce::File::userDesktopDirectory),
        sampleView->getAudioFormats(), true, false, nullptr);
    alwaysUpdate = true;
    // Entries match the roles by position. Roles past the end of a short list stay null and attach
    // skips them; surplus entries are ignored.
    for (std::size_t i = 0; i < parameters.size() && i < linked.size(); ++i)
        parameters[i] = linked[i];
}

SampleViewContainer::~SampleViewContainer()
{
    // Listeners go first so that no host change reaches a half-destroyed object, and the chooser
    // goes before the view because its callback loads files through the view.
    detach();
    fileChooser.reset();
    sampleView.reset();
}

// Removes just the registrations attach made and forgets the state, so a second call, or one
// before attach, does nothing.
void SampleViewContainer::detach()
{
    if (treeState == nullptr)
        return;
    for (auto& state : updateStates)
        if (state.listening)
        {
            treeState->removeParameterListener(state.id, this);
            state.listening = false;
        }
    treeState = nullptr;
}

// Detaching first keeps a repeated attach from leaving registrations behind on the earlier state.
// A role without a parameter, or with a name the state does not know, stays unlinked.
void SampleViewContainer::attach(juce::AudioProcessorValueTreeState& state)
{
    detach();
    treeState = &state;
    for (std::size_t role = 0; role < parameters.size(); ++role)
    {
        auto& update = updateStates[role];
        auto* p = parameters[role];
        if (p == nullptr || state.getParameter(juce::String(p->name)) == nullptr)
            continue;
        update.parameterIndex = p->index;
        update.id = juce::String(p->name);
        // The id is set before registering because parameterChanged compares against it. A change
        // that arrives before listening is set is dropped there, and the reading of current values
        // below makes up for it.
        state.addParameterListener(update.id, this);
        update.listening = true;
    }
    for (auto [edit, role] : {std::pair{&startEdit, startRole}, {&endEdit, endRole}, {&loopStartEdit, loopStartRole}})
        if (updateStates[static_cast<std::size_t>(role)].listening)
            edit->bind(state, updateStates[static_cast<std::size_t>(role)].id);

    for (int role = 0; role < rolesCount; ++role)
    {
        const auto& update = updateStates[static_cast<std::size_t>(role)];
        if (!update.listening)
            continue;
        // Registering reports later changes only, so the current value is fetched here. The host
        // keeps it as 0 to 1: on a 0 to 100 range, 0.25 becomes 25 and reaches the view as 0.25.
        auto* host = state.getParameter(update.id);
        apply(role, convertForView(role, host->convertFrom0to1(host->getValue())));
    }
    updateCrossfade();
}

// Percent becomes a fraction, decibels become a linear factor (-20 gives 0.1, 0 gives 1), and
// switches and modes are rounded so that a value such as 1.9999 is not cut to 1 by the later cast.
float SampleViewContainer::convertForView(int role, float value)
{
    switch (role)
    {
        case reverseRole: return std::round(value) != 0.0f ? 1.0f : 0.0f;
        case levelRole: return std::pow(10.0f, 0.05f * value);
        case startRole:
        case endRole:
        case loopStartRole:
        case crossfadeRole: return value / 100.0f;
        case modeRole:
        case loopRole: return std::round(value);
        default: return value;
    }
}

// The first listening role with this id takes the value and the search ends there.
void SampleViewContainer::parameterChanged(const juce::String& id, float value)
{
    for (int role = 0; role < rolesCount; ++role)
    {
        auto& update = updateStates[static_cast<std::size_t>(role)];
        if (update.listening && update.id == id)
        {
            update.value.store(convertForView(role, value));
            return;
        }
    }
}

// Expects a value already passed through convertForView. The mode, loop and crossfade roles are
// only stored here, so the caller must follow them with updateCrossfade.
void SampleViewContainer::apply(int role, float value)
{
    switch (role)
    {
        case reverseRole: sampleView->setReverse(value != 0.0f); break;
        case levelRole: sampleView->setAmplitudeFactor(value); break;
        case startRole: sampleView->setStart(value); break;
        case endRole: sampleView->setEnd(value); break;
        case loopStartRole: sampleView->setLoopStart(value); break;
        case modeRole: mode = static_cast<int>(value); break;
        case loopRole: loopOn = static_cast<int>(value); break;
        case crossfadeRole: crossfadeFraction = value; break;
        default: break;
    }
}

// Mode 2 never shows a loop, and only mode 0 shows a crossfade. With mode 1, the loop on and a
// crossfade of 0.3, the view gets looping true and crossfade 0.
void SampleViewContainer::updateCrossfade()
{
    sampleView->setIsLooping(loopOn != 0 && mode != 2);
    sampleView->setCrossfade(mode == 0 ? crossfadeFraction : 0.0f);
}

void SampleViewContainer::update()
{
    for (int role = 0; role < rolesCount; ++role)
    {
        float value = 0.0f;
        if (!updateStates[static_cast<std::size_t>(role)].value.take(value))
            continue;
        apply(role, value);
        if (role == modeRole || role == loopRole || role == crossfadeRole)
            updateCrossfade();
    }
    // Comes last so that the view's tick already sees the values applied above.
    sampleView->update();
}

void SampleViewContainer::resized()
{
    UIContainer::resized();
    const int l = static_cast<int>(getLeftMargin());
    const int r = static_cast<int>(getRightMargin());
    const int t = static_cast<int>(getTopMargin());
    const int b = static_cast<int>(getBottomMargin());
    sampleView->setBounds(l, t, getWidth() - (l + r), getHeight() - (t + b));
}

ParameterEdit* SampleViewContainer::markerEdit(int cursorId)
{
    switch (cursorId)
    {
        case SampleControlView::startCursor: return &startEdit;
        case SampleControlView::endCursor: return &endEdit;
        case SampleControlView::loopStartCursor: return &loopStartEdit;
        default: return nullptr;
    }
}

// Opens the edit that the value callbacks write into during the drag; onMarkerDragEnded closes the
// same one. A cursor without a parameter is ignored.
void SampleViewContainer::onMarkerDragStarted(int cursorId)
{
    if (auto* edit = markerEdit(cursorId))
        edit->beginEdit();
}

void SampleViewContainer::onMarkerDragEnded(int cursorId)
{
    if (auto* edit = markerEdit(cursorId))
        edit->endEdit();
}

// Undoes the division in convertForView: a marker at 0.25 writes 25.
void SampleViewContainer::onStartValueChanged(float value)
{
    startEdit.setPlainValue(value * 100.0f);
}

void SampleViewContainer::onEndValueChanged(float value)
{
    endEdit.setPlainValue(value * 100.0f);
}

void SampleViewContainer::onLoopStartValueChanged(float value)
{
    loopStartEdit.setPlainValue(value * 100.0f);
}

void SampleViewContainer::loadSample()
{
    // Returns at once; the callback runs after the user has answered.
    fileChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [this](const juce::FileChooser& chooser) { onFileChosen(chooser.getResult()); });
}

void SampleViewContainer::onFileChosen(const juce::File& file)
{
    if (file.getFileName().isNotEmpty())
        sampleView->loadFile(file);
}

void SampleViewContainer::cropSample()
{
    if (treeState == nullptr || !startEdit.isBound() || !endEdit.isBound())
        return;
    // The cut uses the marker positions as they are now, so it must be requested before they move.
    // If nobody takes the request, the markers stay.
    if (!sampleView->cropSample(startEdit.getPlainValue() / 100.0f, endEdit.getPlainValue() / 100.0f))
        return;
    // Both markers move in one undo step.
    ParameterEdit::beginUndoStep(*treeState);
    for (auto [edit, value] : {std::pair{&startEdit, 0.0f}, {&endEdit, 100.0f}})
    {
        auto* host = edit->getHostParameter();
        host->beginChangeGesture();
        host->setValueNotifyingHost(host->convertTo0to1(value));
        host->endChangeGesture();
    }
    ParameterEdit::endUndoStep(*treeState);
}

void SampleViewContainer::updateSampleBuf(float** channels, unsigned int channelCount, unsigned long sampleCount)
{
    sampleView->updateSampleBuf(channels, channelCount, sampleCount);
}

void SampleViewContainer::updateReadHeads(std::vector<Sampler::ReadPosition> readPositions,
                                          std::vector<GranularSampler::GrainPosition> grainPositions)
{
    sampleView->updateReadHeads(std::move(readPositions), std::move(grainPositions));
}
