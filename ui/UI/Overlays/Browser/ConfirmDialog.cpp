/*
 * Asks a yes or no question over the browser and passes a yes to its delegate. The owner first
 * calls setActionButton() to choose between deleting and saving, then makes the dialog visible;
 * the stored action sets the wording, decides which button gets the focus and is the value handed
 * to onConfirm(). Both buttons end by hiding the dialog, but cancelling tells the delegate
 * nothing.
 */
#include "UI/Overlays/Browser/ConfirmDialog.h"

#include "LookAndFeel/Varnik.h"

namespace
{
const char* const deleteQuestion = "Are you sure you want to delete this preset?";
const char* const overwriteQuestion = "Are your sure you want to overwrite this preset?";
} // namespace

ConfirmDialog::ConfirmDialog(ConfirmDialogDelegate* confirmDelegate)
    : delegate(confirmDelegate),
      messageLabel(std::make_unique<juce::Label>()),
      actionButton(std::make_unique<juce::TextButton>()),
      cancelButton(std::make_unique<juce::TextButton>())
{
    messageLabel->setLookAndFeel(&lookAndFeel);
    messageLabel->setText(deleteQuestion, juce::dontSendNotification);
    messageLabel->setJustificationType(juce::Justification::centred);
    addAndMakeVisible(*messageLabel);

    cancelButton->setButtonText("CANCEL");
    actionButton->setButtonText("DELETE");
    for (auto* button : {cancelButton.get(), actionButton.get()})
    {
        addAndMakeVisible(*button);
        button->setLookAndFeel(&lookAndFeel);
        button->setColour(juce::TextButton::buttonColourId, Varnik::background.brighter(0.04f));
        button->setColour(juce::TextButton::textColourOnId, Varnik::blue);
        button->setColour(juce::TextButton::buttonOnColourId, Varnik::background);
    }
    // Set after the loop, which gives both buttons the same colour first.
    actionButton->setColour(juce::TextButton::textColourOnId, Varnik::red);
    cancelButton->setColour(juce::TextButton::textColourOnId, juce::Colours::grey);

    cancelButton->onClick = [this] { setVisible(false); };
    actionButton->onClick = [this] {
        if (delegate == nullptr)
            return;
        // The delegate acts while the dialog is still showing, and the dialog hides only once that
        // call returns.
        delegate->onConfirm(action);
        setVisible(false);
    };
}

ConfirmDialog::~ConfirmDialog()
{
    messageLabel->setLookAndFeel(nullptr);
    actionButton->setLookAndFeel(nullptr);
    cancelButton->setLookAndFeel(nullptr);
}

// Call this before showing the dialog, because visibilityChanged() picks the focused button from
// the stored action.
void ConfirmDialog::setActionButton(Action newAction)
{
    action = newAction;
    switch (newAction)
    {
        case deleteAction:
            actionButton->setButtonText("DELETE");
            actionButton->setColour(juce::TextButton::textColourOnId, Varnik::red);
            messageLabel->setText(deleteQuestion, juce::dontSendNotification);
            break;
        case saveAction:
            actionButton->setButtonText("SAVE");
            actionButton->setColour(juce::TextButton::textColourOnId, Varnik::blue);
            messageLabel->setText(overwriteQuestion, juce::dontSendNotification);
            break;
        default:
            actionButton->setButtonText({});
            actionButton->setColour(juce::TextButton::textColourOnId, juce::Colours::transparentBlack);
            messageLabel->setText({}, juce::dontSendNotification);
            break;
    }
}

void ConfirmDialog::resized()
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    // In a 1000 by 500 dialog the panel is 400 by 100 at (300, 200). The question takes the upper
    // half; the buttons start at y = 255, each 197 wide, with a gap of about 5 between them.
    panel = {0.3f * W, 0.4f * H, W - 0.6f * W, H - 0.8f * H};
    const float px = panel.getX(), py = panel.getY(), pw = panel.getWidth(), ph = panel.getHeight();
    const float e = ph / 2.0f, f = 0.1f * e, g = f / 2.0f;
    auto place = [](juce::Component& c, float x, float y, float w, float h) {
        c.setBounds(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    };
    place(*messageLabel, 0.3f * W, 0.4f * H, pw, e - g);
    place(*actionButton, px, py + e + f, pw / 2.0f - g, e - f);
    place(*cancelButton, px + pw / 2.0f + g, py + e + f, pw / 2.0f - g, e - f);
}

void ConfirmDialog::visibilityChanged()
{
    if (!isVisible())
        return;
    // Raising the dialog may take the focus itself, so the button is given it afterwards.
    toFront(true);
    // Return answers the focused button: it must never delete by itself.
    if (action == deleteAction)
        cancelButton->grabKeyboardFocus();
    else
        actionButton->grabKeyboardFocus();
}
