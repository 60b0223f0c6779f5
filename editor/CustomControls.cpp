#include "editor/CustomControls.h"

#include "editor/Palette.h"

#include <cmath>

void QDStatusLed::paint(juce::Graphics& g)
{
    const float innerWidth = (float)juce::jmax(getWidth() - 4, 0);
    const float innerHeight = (float)juce::jmax(getHeight() - 4, 0);
    const juce::Rectangle<float> area(2.0f, 2.0f, innerWidth, innerHeight);
    const float cx = 2.0f + innerWidth / 2.0f;
    const float cy = 2.0f + innerHeight / 2.0f;

    if (isOn)
    {
        g.setColour(palette::accentColour.withAlpha((juce::uint8)0x2e));
        g.fillEllipse(0.0f, 0.0f, innerWidth + 4.0f, innerHeight + 4.0f);
        g.setColour(palette::accentColour.withAlpha((juce::uint8)0x6b));
        g.fillEllipse(area);

        // A hot core, brightest up and to the left.
        const float inset = 0.2f * innerWidth;
        const juce::Rectangle<float> core(2.0f + inset, 2.0f + inset,
                                          juce::jmax(innerWidth - 2.0f * inset, 0.0f),
                                          juce::jmax(innerHeight - 2.0f * inset, 0.0f));
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffebfcff),
                                               core.getX() + 0.30f * core.getWidth(),
                                               core.getY() + 0.22f * core.getHeight(), palette::accentColour,
                                               core.getRight(), core.getBottom(), true));
        g.fillEllipse(core);
    }
    else
    {
        g.setColour(juce::Colour(0xff0d1d22));
        g.fillEllipse(area);
        g.setColour(juce::Colour(0xff374549));
        g.drawEllipse(area, 1.0f);
    }

    g.setColour(palette::withAlphaFraction(juce::Colours::white, isOn ? 0.45f : 0.08f));
    g.fillEllipse(cx - 0.18f * innerWidth, cy - 0.25f * innerHeight, 0.24f * innerWidth, 0.18f * innerHeight);
}

QDOctaveArrowButton::QDOctaveArrowButton() : juce::Button("Step Octave")
{
    setWantsKeyboardFocus(false);
}

void QDOctaveArrowButton::setPointsDown(int shouldPointDown)
{
    pointsDown = shouldPointDown;
    repaint();
}

void QDOctaveArrowButton::paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                      bool shouldDrawButtonAsDown)
{
    const float alpha = shouldDrawButtonAsDown ? 1.0f : (shouldDrawButtonAsHighlighted ? 0.92f : 0.62f);
    const float w = (float)juce::jmax(getWidth() - 2, 0);
    const float h = (float)juce::jmax(getHeight() - 2, 0);

    juce::Path triangle;
    if (pointsDown == 0)
        triangle.addTriangle(1.0f + w / 2.0f, 1.0f, 1.0f + w, 1.0f + h, 1.0f, 1.0f + h);
    else
        triangle.addTriangle(1.0f, 1.0f, 1.0f + w, 1.0f, 1.0f + w / 2.0f, 1.0f + h);

    g.setColour(palette::withAlphaFraction(palette::accentColour, alpha));
    g.fillPath(triangle);
}

void QDParameterSlider::mouseDown(const juce::MouseEvent& e)
{
    const juce::ScopedValueSetter<bool> pressing(isPressing, true);
    juce::Slider::mouseDown(e);
}

double QDParameterSlider::snapValue(double attemptedValue, DragMode dragMode)
{
    // The press's own drag keeps the value exactly, so setValue finds nothing to send.
    return isPressing ? getValue() : juce::Slider::snapValue(attemptedValue, dragMode);
}

void QDSequencerStepSlider::mouseDown(const juce::MouseEvent& e)
{
    QDParameterSlider::mouseDown(e);

    fineDragActive = e.mods.isShiftDown();
    if (!fineDragActive)
        return;

    fineStep = stepSizeProvider ? stepSizeProvider() : 0.0;
    if (!(fineStep > 0.0))
    {
        fineDragActive = false;
        return;
    }

    // A SHIFT-click alone already lands the step on a whole semitone.
    const double snapped =
        juce::jlimit(getMinimum(), getMaximum(), std::round(getValue() / fineStep) * fineStep);
    fineDragStartValue = snapped;
    setValue(snapped, juce::sendNotificationSync);
}

void QDSequencerStepSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (fineDragActive)
    {
        const auto offset = e.getOffsetFromDragStart();
        const int steps = (offset.x - offset.y) / 16;
        setValue(juce::jlimit(getMinimum(), getMaximum(), fineDragStartValue + steps * fineStep),
                 juce::sendNotificationSync);
        return;
    }

    if (isEnabled())
        QDParameterSlider::mouseDrag(e);
}

void QDSequencerStepSlider::mouseUp(const juce::MouseEvent& e)
{
    QDParameterSlider::mouseUp(e);
    fineDragActive = false;
    fineStep = 0.0;
}

void QDVerticalDragSlider::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;

    // The second press of a double-click belongs to mouseDoubleClick alone: JUCE's own press
    // handling would first move the value to the pointer.
    dragActive = e.getNumberOfClicks() == 1;
    if (!dragActive)
        return;

    dragStartValue = getValue();
    dragStartY = e.position.y;
}

void QDVerticalDragSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || !dragActive)
        return;

    const double value = dragStartValue + (dragStartY - e.position.y) / juce::jmax(pixelsPerUnit, 0.001);
    setValue(juce::jlimit(getMinimum(), getMaximum(), value), juce::sendNotificationSync);
}

void QDVerticalDragSlider::mouseUp(const juce::MouseEvent& e)
{
    dragActive = false;
    juce::Slider::mouseUp(e);
}

void QDVerticalDragSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    dragActive = false;
    if (isEnabled())
        juce::Slider::mouseDoubleClick(e);
}

void QDDoubleClickResetComboBox::showPopup()
{
    // A press or a key marks the menu active before it asks for it; anything else (an
    // accessibility action) gets JUCE's own menu. The box's one child is its text.
    auto* text = dynamic_cast<juce::Label*>(getChildComponent(0));
    if (!isPopupActive() || text == nullptr)
    {
        juce::ComboBox::showPopup();
        return;
    }
    openingPressTime = juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime();

    // JUCE's menu, as its combo box shows it.
    auto menu = *getRootMenu();
    if (menu.getNumItems() == 0)
        menu.addItem(1, getTextWhenNoChoicesAvailable(), false, false);
    for (juce::PopupMenu::MenuItemIterator item(menu, true); item.next();)
        if (item.getItem().itemID != 0)
            item.getItem().isTicked = item.getItem().itemID == getSelectedId();

    auto& lookAndFeel = getLookAndFeel();
    menu.setLookAndFeel(&lookAndFeel);
    menu.showMenuAsync(lookAndFeel.getOptionsForComboBoxPopupMenu(*this, *text),
                       [box = SafePointer<QDDoubleClickResetComboBox>(this)](int chosenId)
                       {
                           if (box == nullptr)
                               return;
                           box->hidePopup();
                           if (chosenId != 0)
                               box->setSelectedId(chosenId);
                           else if (box->wasClosedBySecondClick())
                               box->setSelectedId(box->doubleClickReturnId, juce::sendNotificationSync);
                       });
}

void QDDoubleClickResetComboBox::mouseDoubleClick(const juce::MouseEvent&)
{
    // When the second press or its release reaches the box itself (the menu had not opened yet,
    // or had already closed), JUCE reports the double-click here as well. Selecting the item that
    // is already selected sends nothing, so the host hears of one reset only.
    if (doubleClickReturnId != 0)
        setSelectedId(doubleClickReturnId, juce::sendNotificationSync);
}

bool QDDoubleClickResetComboBox::wasClosedBySecondClick()
{
    if (doubleClickReturnId == 0)
        return false;
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto press = getLocalPoint(nullptr, mouse.getLastMouseDownPosition());
    return mouse.getLastMouseDownTime() > openingPressTime && mouse.getNumberOfMultipleClicks() >= 2 &&
           reallyContains(press, true);
}
