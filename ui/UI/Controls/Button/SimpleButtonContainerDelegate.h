#pragma once

class UIContainer;

// Receives the clicks of a simple button.
class SimpleButtonContainerDelegate
{
public:
    virtual ~SimpleButtonContainerDelegate() = default;
    virtual void onButtonClicked(UIContainer* container) = 0;
};
