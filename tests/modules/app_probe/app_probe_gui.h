// The harness's GUI scenes (app_probe_gui.cpp). [probe] settings:
//   gui         a layout file opened under "AppDisplay" instead of the splash
//               screen; guiModal = 0 opens it without the modal guard
//   confirmAt   the update in which a confirm box opens over that GUI
//   notify      texts added to the notifications, "10:Find the key,12:Lamp":
//               each in the update of its number
//   watch       node names, "second,ConfirmBox": whenever one appears under
//               the display root or goes, after an update's nodes settle
// Records:
//   node=<name>@<n>:<parent>  a watched node found after n updates, its parent
//   gone=<name>@<n>           a watched node no longer found
//   answer=<message>@<n>:<own|other>  a confirm box's answer, and whether its
//                             payload is the box that confirmAt opened
#pragma once

#include <string>

class krINode;

namespace probegui {

// Reads the settings; `record` takes the lines to keep.
void SettingsRead(void (*record)(const std::string&));
// The component factory with the harness's own GUI type, "TestGui" (the test layouts' own GUI).
void ComponentFactoryCreate();
// True when the GUI setting named a file (opened under appDisplay).
bool FirstGuiCreate(krINode* appDisplay);
// After update n's nodes have settled, in the application's frame hook.
void FrameUpdate(int n);
// Before the scene goes.
void SceneDestroy();

}  // namespace probegui
