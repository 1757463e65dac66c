// The main module: the program's whole run, from the title panel to the wiped screen.
#pragma once

void VORTANE();
