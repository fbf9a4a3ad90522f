#pragma once

// Key generators and parameter reads (their home is the database layer, which
// needs them at start-up).
#include "db/Consultas.h"
#include "db/Geradores.h"
