#pragma once
// ETRS89_BD72: one ETRS89 position to Belgian Lambert 72 through the Corvel library.
#include "simhost/host.h"

int ETRS89_BD72(struct resbuf* args);
