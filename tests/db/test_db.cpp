#include "db/UBD.h"
#include "tests/support/BancoDeTeste.h"

using namespace kivaro;

TEST(Banco, AbreBancoDaInstalacao) {
    teste::BancoDeTeste b;
    EXPECT_EQ(valorUnico(QStringLiteral("SELECT COUNT(*) FROM CAD0000")).toInt(), 5);
}
