// The run half of the module's entry: start the C-library layer, run the static
// initialisers, build argv from the configuration and call main.
#pragma once

void AppStart();
