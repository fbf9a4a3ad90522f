/*
 * Builds a fixed-size information dialog holding a single word-wrapped rich-text label that tells
 * the user how to keep the "data" folder across an operating-system reinstall; its one link opens
 * the program's help.
 */
#include "app/UInfo.h"

#include "common/ui/UFuncTela.h"
#include "platform/dialogs/Dialogs.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kivaro {

TfrmInfo::TfrmInfo(QWidget* parent) : QDialog(parent) {
    // The object name is set first because the link handler passes it to Ajuda as the help key
    // ("frmInfo").
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("Informações"));
    auto* l = new QVBoxLayout(this);
    auto* texto = new QLabel(this);
    texto->setWordWrap(true);
    texto->setTextFormat(Qt::RichText);
    // The link opens the help page (or tells that there is none).
    texto->setOpenExternalLinks(false);
    // The link's href is ignored: any activation calls Ajuda with this dialog's object name, run
    // inside protegido.
    connect(texto, &QLabel::linkActivated, this, [this] { protegido([this] { Ajuda(objectName()); }); });
    texto->setText(
        QStringLiteral("<p><b>Antes da formatação:</b><br>Copie a pasta \"data\" que fica na pasta do sistema para um "
                       "local seguro (pen drive, outro computador). Ela contém o banco de dados com seus clientes e "
                       "pedidos.</p>"
                       "<p><b>Depois da formatação:</b><br>Instale o sistema novamente e feche-o. Substitua a pasta "
                       "\"data\" nova pela pasta que você guardou. Abra o sistema e sincronize.</p>"
                       "<p>Para maiores informações e outras dúvidas acesse o site: <a href=\"ajuda\">clique aqui.</a></p>"));
    l->addWidget(texto);
    setFixedSize(440, 230);
}

} // namespace kivaro
