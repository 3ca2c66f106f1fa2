#pragma once
// The program's clock (Now, Today, setClock); see text/clock.h.
#include "text/clock.h"
