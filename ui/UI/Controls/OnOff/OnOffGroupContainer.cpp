#include "UI/Controls/OnOff/OnOffGroupContainer.h"

OnOffGroupContainer::OnOffGroupContainer(std::vector<Parameter*> parameters, std::string title,
                                         std::vector<std::string> captions)
    : OnOffGroupContainerBase(parameters, std::move(title), captions)
{
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        std::vector<std::string> texts;
        if (i < captions.size())
            texts.push_back(captions[i]);
        addButton(std::make_unique<OnOffContainer>(parameters[i], "", texts));
    }
    alwaysUpdate = true;
}
