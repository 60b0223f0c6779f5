#include "editor/PluginEditor.h"

// Stand in until the callbacks and the refresh timer land; weak, so that theirs replace them.
__attribute__((weak)) void QDVostrelAudioProcessorEditor::connectControlCallbacks() {}
__attribute__((weak)) void QDVostrelAudioProcessorEditor::timerCallback() {}
