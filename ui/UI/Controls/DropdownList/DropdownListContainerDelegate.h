#pragma once

#include <string>

class DropdownListContainer;

// Receives a dropdown's choices when it edits no host parameter.
class DropdownListContainerDelegate
{
public:
    virtual ~DropdownListContainerDelegate() = default;
    virtual void onDropdownItemSelected(DropdownListContainer* dropdown, int index, std::string text) = 0;
};
