// A level scene (the hidden-object scene or the map), made from its folder.
#pragma once

class krIHogLevel {
 public:
  static krIHogLevel* create(const char* name);
};
