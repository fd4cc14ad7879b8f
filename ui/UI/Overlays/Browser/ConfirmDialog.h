#pragma once

#include <memory>

#include "UI/Overlays/Browser/Dialog.h"

class ConfirmDialogDelegate;

// Asks before a user preset is overwritten (SAVE) or deleted (DELETE).
class ConfirmDialog : public Dialog
{
public:
    enum Action : int
    {
        deleteAction = 0,
        saveAction = 1
    };

    explicit ConfirmDialog(ConfirmDialogDelegate* delegate);
    ~ConfirmDialog() override;

    // The button text, its outline colour and the question for `action`.
    void setActionButton(Action action);

    void resized() override;
    void visibilityChanged() override;

    ConfirmDialogDelegate* delegate = nullptr;
    std::unique_ptr<juce::Label> messageLabel;
    std::unique_ptr<juce::TextButton> actionButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    Action action = deleteAction;
};

class ConfirmDialogDelegate
{
public:
    virtual ~ConfirmDialogDelegate() = default;
    virtual void onConfirm(ConfirmDialog::Action action) = 0;
};
