#include "editor/PluginEditor.h"

// Stands in until the controls' callbacks land; weak, so that their definition replaces it.
__attribute__((weak)) void QDVostrelAudioProcessorEditor::connectControlCallbacks() {}
