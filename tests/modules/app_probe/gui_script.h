// The harness's GUI script: [probe] guiScript names a data file of lines
// "<update> <action> <arguments>", each run in that update of the harness
// (after the scene's update, before the frame is drawn):
//   windowed                 the display leaves full screen (the canvas 1:1)
//   fadeIn <ms>              the screen fade clears (it starts covering the
//                            screen; the splash screen would clear it)
//   load <layout>            the layout's GUI under "AppDisplay", not modal
//   valueSet <slider> <v>    the slider's value
//   fillRestart <entity>     a new run of the entity's delay button
//   saved <key> <n>          the user saved data's integer
//   send <message>           the message, without data, on the GUI dispatcher
//   lift <name> <image>      the next press lifts a new drag entity of that
//                            picture, under "AppDisplay" at the press
//   show <entity>            records shown=<entity>:<x>,<y>:<visible>:<text>
//                            (the position in its parent, the typed text of a
//                            text entry or the text of a text sprite)
//   savedShow <key>          records saved=<key>:<stored text>
// The element messages ("CheckBoxToggled", "SliderMoved", "SliderReleased",
// "DragDropCompDragEnd") are recorded with what they carry as
// element=<message>:<entity name>:<value>@<update>.
#pragma once

#include <string>

#include "vkt/vkt_types.h"

namespace guiscript {

using RecordFn = void (*)(const std::string& line);

// Reads the script (none without the setting) and starts listening.
void start(RecordFn record);
void update(s32 updateNumber);
// The listeners let go, before the scene goes.
void stop();

}  // namespace guiscript
