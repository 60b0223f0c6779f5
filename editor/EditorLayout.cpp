#include "editor/PluginEditor.h"

void QDVostrelAudioProcessorEditor::resized()
{
    // The pictures sit in design coordinates, above the header shift of the controls.
    logoImage.setBounds(18, 16, 205, 42);
    headerImage.setBounds(159, -31, 1222, 138);

    contentComponent.setBounds(0, 0, designWidth, designHeight);
    const float scale =
        juce::jmin((float)getHeight() / (float)designHeight, (float)getWidth() / (float)designWidth);
    if (!(scale > 0.0f))
        return;
    contentComponent.setTransform(juce::AffineTransform::scale(scale));

    // JUCE's resize handle stays in window pixels and in front of the scaled content.
    for (auto* child : getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*>(child))
        {
            if (!corner->getTransform().isIdentity())
                corner->setTransform({});
            corner->toFront(false);
        }
}
