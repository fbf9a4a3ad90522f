#include "db/UDMPrincipal.h"
#include "platform/dialogs/DialogsQt.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kivaro::DialogsQt d;
    kivaro::definirDialogs(&d);
    return 0;
}
