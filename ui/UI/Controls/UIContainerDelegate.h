#pragma once

#include <vector>

#include "UI/Controls/ControlParameter.h"

// Receives a control's right click: the values it lets the user type. The editor implements it.
class UIContainerDelegate
{
public:
    virtual ~UIContainerDelegate() = default;
    virtual void onRightClickOnControl(std::vector<ControlParameter> parameters) = 0;
};
