/*
 * Builds the preset browser's alert boxes and shows them without blocking, and finds an open box
 * by its title. Each box is made on the heap and handed to ShowOwned, which registers it with the
 * owning instance and then shows it modally with deletion on dismissal. No caller keeps a pointer
 * to the box, so an answer arrives only through the modal callback.
 */
#include "PresetQuestion.h"

#include "ui/WindowKeeper.h"

namespace
{
constexpr int okResult = 1;
constexpr int cancelResult = 0;

// Shows the box without waiting. The framework deletes it once answered; the instance's
// dialogs close it (as a Cancel) when the instance closes first.
void ShowOwned (juce::AlertWindow* window, const GlobalData* owner, juce::ModalComponentManager::Callback* callback)
{
    WindowKeeper::Keep (window, owner);
    // The first true gives the box keyboard focus, so Return and Escape reach its buttons, and the
    // last true has the framework delete it once dismissed.
    window->enterModalState (true, callback, true);
}
}   // namespace

void PresetQuestion::AskReplace (const GlobalData* owner, const juce::String& title, const juce::String& message,
                                 const juce::String& okText, std::function<void()> onOk)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon);
    window->addButton (okText, okResult, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));

    ShowOwned (window, owner,
               juce::ModalCallbackFunction::create (
                   [onOk = std::move (onOk)] (int result)
                   {
                       // Any other result, such as Cancel, Escape or a box closed without an
                       // answer, does nothing, and an empty onOk is skipped rather than called.
                       if (result == okResult && onOk != nullptr)
                           onOk();
                   }));
}

void PresetQuestion::TellInvalidName (const GlobalData* owner, const juce::String& name)
{
    const auto message = "The name \"" + name
                         + "\" cannot be used for a preset file: a name must not contain "
                           "/, \\, : or control characters.";
    auto* window = new juce::AlertWindow ("Preset not saved", message, juce::MessageBoxIconType::NoIcon);
    // Return and Escape both press the single OK button.
    window->addButton ("OK", okResult, juce::KeyPress (juce::KeyPress::returnKey),
                       juce::KeyPress (juce::KeyPress::escapeKey));

    // No callback is given because the box only informs and its answer changes nothing.
    ShowOwned (window, owner, nullptr);
}

juce::AlertWindow* PresetQuestion::FindOpen (const juce::String& title)
{
    // The box's component name is the title it was built with, so a visible AlertWindow of that
    // name counts as a match.
    auto isOpenBox = [&title] (juce::Component* component) -> juce::AlertWindow*
    {
        auto* box = dynamic_cast<juce::AlertWindow*> (component);
        return box != nullptr && box->isVisible() && box->getName() == title ? box : nullptr;
    };

    // Top-level windows are searched first and then every desktop component; the first visible
    // match in that order is returned.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* box = isOpenBox (juce::TopLevelWindow::getTopLevelWindow (i)))
            return box;

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = isOpenBox (desktop.getComponent (i)))
            return box;

    return nullptr;
}
