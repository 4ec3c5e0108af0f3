#include "replay/replay_script.h"
