// Quorvel Kivaro: order-taking program for travelling sales representatives.
#include "app/Aplicacao.h"
#include "platform/dialogs/DialogsQt.h"

int main(int argc, char** argv) {
    kivaro::AplicacaoKivaro app(argc, argv);
    kivaro::DialogsQt dialogos;
    kivaro::definirDialogs(&dialogos);
    const int r = kivaro::ExecutarPrograma(app);
    kivaro::definirDialogs(nullptr);
    return r;
}
