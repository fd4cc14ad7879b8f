#pragma once

#include <string>
#include <vector>

#include "UI/Controls/OnOff/OnOffGroupContainerBase.h"

// One on/off button per parameter of a list, each captioned by the text of the same position.
class OnOffGroupContainer : public OnOffGroupContainerBase
{
public:
    OnOffGroupContainer(std::vector<Parameter*> parameters, std::string title, std::vector<std::string> captions);
};
