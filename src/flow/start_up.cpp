// Placeholder until start-up lands.
#include "flow/flow.h"

void gameStartUp() {}
