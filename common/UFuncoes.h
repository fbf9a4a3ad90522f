#pragma once

// The program's general functions, by theme.
#include "common/UFuncoesLog.h"
#include "common/UFuncoesSQL.h"
#include "common/UFuncoesTexto.h"
#include "common/UFuncoesNumeros.h"
#include "common/FormatoExibicao.h"
#include "common/Mascara.h"
#include "common/UFuncoesXML.h"
#include "common/ErroConversao.h"
