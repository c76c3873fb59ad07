// The probe module's thread stress (probe_stress.cpp):
//   stress  runs 8 application threads for [probe] seconds (default 3) that
//           yield, raise one-time callbacks on each other, fetch GL entries
//           (each new name makes a thunk) and read the thread count; then
//           cancels and joins four of them and ends with the other four still
//           running, for the loader's wind-down to cancel. ram://stress.txt
//           reports what happened.
#pragma once

void ProbeStress();
