/* The records the sound mixer hands to a channel's callbacks (end of sample,
 * generator, stop), shared by the runtime and the application code that
 * implements the callbacks. */
#ifndef VKT_SOUND_EVENTS_H
#define VKT_SOUND_EVENTS_H

#include <stdint.h>

#include "vkt/vkt_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Handed to an end-of-sample callback; the callback may give a new sample. */
typedef struct vktSoundEndOfSampleEvent {
  s32 channel;
  s32 playsLeft; /* after the count-down; -1 while the channel loops forever */
  s16* newSample;
  s32 newSampleCount;
} vktSoundEndOfSampleEvent;

/* Handed to a generator (and, with stereo set, to a stereo generator). */
typedef struct vktSoundGeneratorEvent {
  s32 channel;
  s16* target;
  s32 countWanted; /* samples; frames for a stereo generator */
  s32 mix;         /* nonzero: add with saturation; 0: overwrite */
  s16* position;
  s32 remaining;
  s32 reserved;
  u8 endOfSample; /* out */
  u8 stereo;
} vktSoundGeneratorEvent;

typedef struct vktSoundStopEvent {
  s32 channel;
  uintptr_t unused[3];
} vktSoundStopEvent;

#ifdef __cplusplus
}
#endif

#endif
