#pragma once

#include "platform/Erro.h"

namespace kivaro {

// A text or value that does not convert to the kind asked for (a number that is
// not a number, a date that does not exist, a value out of range). It reaches the
// caller, as the conversions of the user's input do.
class ErroConversao : public Erro {
public:
    using Erro::Erro;
};

} // namespace kivaro
