#include "scores/high_scores.h"
