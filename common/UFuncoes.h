#pragma once

// The program's general functions, by theme.
#include "common/UFuncoesSQL.h"
