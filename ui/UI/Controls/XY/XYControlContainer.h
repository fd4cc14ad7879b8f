#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Parameters/Parameter.h"
#include "UI/Controls/ParameterBinding.h"
#include "UI/Controls/UIContainer.h"
#include "UI/Controls/XY/XYControlView.h"

// The control around one two-parameter view T (an XYControlView or a view derived from it):
// binds the view to both host parameters, listens to both, forwards colour and grey state, lays
// the view out below the title and reports both parameters on a right click, horizontal first.
template <typename T>
class XYControlContainer : public UIContainer, public juce::AudioProcessorValueTreeState::Listener
{
    static_assert(std::is_base_of_v<XYControlView, T>, "the view must be an XYControlView");

public:
    XYControlContainer(Parameter* x, Parameter* y, std::string title)
        : UIContainer(x, std::move(title)), view(std::make_unique<T>())
    {
        addAndMakeVisible(*view);
        alwaysUpdate = true;
        view->xParameter = x;
        view->yParameter = y;
        if (x != nullptr)
            xSettings = std::make_unique<XYControlView::ParameterSettings>(*x);
        if (y != nullptr)
            ySettings = std::make_unique<XYControlView::ParameterSettings>(*y);
        view->xSettings = xSettings.get();
        view->ySettings = ySettings.get();
    }

    ~XYControlContainer() override
    {
        detach();
        view.reset();
    }

    void attach(juce::AudioProcessorValueTreeState& tree) override
    {
        detach();
        if (xSettings != nullptr)
            view->xHostParameter = tree.getParameter(juce::String(xSettings->id));
        if (ySettings != nullptr)
            view->yHostParameter = tree.getParameter(juce::String(ySettings->id));
        view->initCurrentValues();
        view->bindEdits(tree);
        if (view->xHostParameter != nullptr)
            tree.addParameterListener(juce::String(xSettings->id), this);
        if (view->yHostParameter != nullptr)
            tree.addParameterListener(juce::String(ySettings->id), this);
        view->valueTreeState = &tree;
        view->xSource = view->xParameter != nullptr ? FeedbackCells::find(tree, *view->xParameter).valuePointer()
                                                    : nullptr;
        view->ySource = view->yParameter != nullptr ? FeedbackCells::find(tree, *view->yParameter).valuePointer()
                                                    : nullptr;
        view->isDirty.store(true);
    }

    void setMainColor(juce::Colour colour) override
    {
        UIContainer::setMainColor(colour);
        view->mainColor = colour;
    }

    void setIsGrey(bool grey) override
    {
        UIContainer::setIsGrey(grey);
        view->isGrey = grey;
    }

    void update() override { view->update(); }

    // Any thread: stores the moved cursor and marks the view for the next tick.
    void parameterChanged(const juce::String& id, float value) override
    {
        view->parameterChanged(id, value);
        view->isDirty.store(true);
    }

    std::vector<ControlParameter> getRightClickParameters(const juce::MouseEvent&) override
    {
        std::vector<ControlParameter> entries;
        if (xSettings != nullptr)
            entries.emplace_back(juce::String(convertStringForDisplay(xSettings->id)), view->xParameter);
        if (ySettings != nullptr)
            entries.emplace_back(juce::String(convertStringForDisplay(ySettings->id)), view->yParameter);
        return entries;
    }

    void resized() override
    {
        UIContainer::resized();
        const float l = getLeftMargin(), r = getRightMargin(), t = getTopMargin(), b = getBottomMargin();
        const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
        view->setBounds(static_cast<int>(l), static_cast<int>(t + titleHeight), static_cast<int>(w - (l + r)),
                        static_cast<int>(h - (b + t) - titleHeight));
    }

    T& getView() { return *view; }

    std::unique_ptr<T> view;

protected:
    // Stops listening. A derived control calls it first in its own destructor, so no listener
    // call meets the object while its type changes back to this one.
    void detach()
    {
        auto* tree = view->valueTreeState;
        if (tree == nullptr)
            return;
        if (xSettings != nullptr)
            tree->removeParameterListener(juce::String(xSettings->id), this);
        if (ySettings != nullptr)
            tree->removeParameterListener(juce::String(ySettings->id), this);
        view->valueTreeState = nullptr;
    }

private:
    std::unique_ptr<XYControlView::ParameterSettings> xSettings;
    std::unique_ptr<XYControlView::ParameterSettings> ySettings;
};
