#include "game/views.h"
