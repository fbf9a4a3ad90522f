#pragma once

// The program's general functions, by theme.
#include "common/UFuncoesLog.h"
#include "common/UFuncoesSQL.h"
