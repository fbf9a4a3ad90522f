#include "common/UFuncoes.h"
#include "tests/support/BancoDeTeste.h"

using namespace kivaro;

TEST(NumeroSQL, FormaLiteral) {
    EXPECT_EQ(NumeroSQL(1234.5), "1234.5");
}
