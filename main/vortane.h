// The main module: the program's whole run, from the title panel to the wiped screen.
#pragma once

void VORTANE();

// The main module's name, as a run-time error report gives it.
inline constexpr char vortane_module_name[] = "VORTANE";
