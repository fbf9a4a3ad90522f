/*
 * Builds the settings dialog with two panels: a password panel and a form over the single CONFIG
 * record. The constructor creates the widgets, routes every button through protegido and loads the
 * record. Logging in swaps the password panel for the form, and saving validates the fields and
 * inserts or updates the CONFIG row. The send-database action is a process-wide callback that has
 * to be set before a dialog is built, because each dialog reads it only once, when its button is
 * created.
 */
#include "app/UConfig.h"

#include "platform/dialogs/DialogsQt.h"

#include "common/UFuncoes.h"
#include "db/ProvedorSQL.h"
#include "platform/dataset/RecordSet.h"
#include "platform/ValoresImplantacao.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivaro {

namespace {
// Function-local static shared by every dialog; it stays empty until definirEnvioBanco sets it.
std::function<void()>& envioBanco() {
    static std::function<void()> f;
    return f;
}

QLineEdit* novoCampo(const QString& nome, const QString& dica, QWidget* pai) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setPlaceholderText(dica);
    return e;
}
} // namespace

void TfrmConfig::definirEnvioBanco(std::function<void()> envio) { envioBanco() = std::move(envio); }

TfrmConfig::TfrmConfig(bool bSenhaLiberada, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("Configurações"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    // Password panel.
    pnlSenha = new QWidget(this);
    pnlSenha->setObjectName(QStringLiteral("pnlSenha"));
    auto* ls = new QVBoxLayout(pnlSenha);
    spEnviarBackup = new QPushButton(QStringLiteral("Enviar banco de dados (Suporte)"), pnlSenha);
    spEnviarBackup->setObjectName(QStringLiteral("spEnviarBackup"));
    // Read once here: a callback set after this dialog is built does not enable this button.
    spEnviarBackup->setEnabled(static_cast<bool>(envioBanco()));
    ls->addWidget(spEnviarBackup);
    ls->addWidget(new QLabel(QStringLiteral("Informe a senha:"), pnlSenha));
    lblSenha = novoCampo(QStringLiteral("lblSenha"), QString(), pnlSenha);
    mascaraSenha(lblSenha);
    ls->addWidget(lblSenha);
    spLogin = new QPushButton(QStringLiteral("Entrar"), pnlSenha);
    spLogin->setObjectName(QStringLiteral("spLogin"));
    ls->addWidget(spLogin);
    layout->addWidget(pnlSenha);

    // Settings panel.
    pnlConfig = new QWidget(this);
    pnlConfig->setObjectName(QStringLiteral("pnlConfig"));
    auto* lc = new QFormLayout(pnlConfig);
    lblCodDispositivo = novoCampo(QStringLiteral("lblCodDispositivo"), QStringLiteral("XXXX"), pnlConfig);
    // Four characters at most, turned to upper case on each edit; textEdited fires only for user
    // edits, so the setText in the handler does not trigger it again, and the cursor is put back
    // because setText moves it to the end.
    lblCodDispositivo->setMaxLength(4);
    connect(lblCodDispositivo, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int cursor = lblCodDispositivo->cursorPosition();
        lblCodDispositivo->setText(t.toUpper());
        lblCodDispositivo->setCursorPosition(cursor);
    });
    lblCodRepres = novoCampo(QStringLiteral("lblCodRepres"), QStringLiteral("1"), pnlConfig);
    lblUsuario = novoCampo(QStringLiteral("lblUsuario"), QStringLiteral("01"), pnlConfig);
    lblCaminhoImagemWS = novoCampo(QStringLiteral("lblCaminhoImagemWS"), QStringLiteral("CNPJ da empresa"), pnlConfig);
    cmbAmbiente = new QComboBox(pnlConfig);
    cmbAmbiente->setObjectName(QStringLiteral("cmbAmbiente"));
    cmbAmbiente->addItems({QStringLiteral("Produção"), QStringLiteral("Homologação")});
    rotuloAmbiente = new QLabel(QStringLiteral("Ambiente"), pnlConfig);
    lc->addRow(QStringLiteral("Cód. Dispositivo"), lblCodDispositivo);
    lc->addRow(QStringLiteral("Representante"), lblCodRepres);
    lc->addRow(QStringLiteral("Usuário"), lblUsuario);
    lc->addRow(QStringLiteral("Sincronização das imagem"), lblCaminhoImagemWS);
    lc->addRow(rotuloAmbiente, cmbAmbiente);
    // These rows are hidden, but their fields are still loaded from CONFIG and saved back to it.
    lc->setRowVisible(lblUsuario, false);
    lc->setRowVisible(lblCaminhoImagemWS, false);
    auto* botoes = new QHBoxLayout;
    spSalvar = new QPushButton(QStringLiteral("Salvar"), pnlConfig);
    spSalvar->setObjectName(QStringLiteral("spSalvar"));
    spFechar = new QPushButton(QStringLiteral("Fechar"), pnlConfig);
    spFechar->setObjectName(QStringLiteral("spFechar"));
    botoes->addStretch();
    botoes->addWidget(spSalvar);
    botoes->addWidget(spFechar);
    lc->addRow(botoes);
    layout->addWidget(pnlConfig);

    // Each field goes through eventFilter, so Enter is handled there before the field or the
    // dialog sees it.
    for (QWidget* w : std::initializer_list<QWidget*>{lblSenha, lblCodDispositivo, lblCodRepres, lblUsuario,
                                                      lblCaminhoImagemWS, cmbAmbiente})
        w->installEventFilter(this);
    // With autoDefault off, Enter does not press the focused button; only the filter decides what
    // Enter does.
    for (QPushButton* b : {spEnviarBackup, spLogin, spSalvar, spFechar}) b->setAutoDefault(false);

    // Each handler runs inside protegido, the same guard the application object puts around event
    // delivery.
    connect(spLogin, &QPushButton::clicked, this, [this] { protegido([this] { spLoginClick(); }); });
    connect(spSalvar, &QPushButton::clicked, this, [this] { protegido([this] { spSalvarClick(); }); });
    connect(spFechar, &QPushButton::clicked, this, [this] { protegido([this] { spFecharClick(); }); });
    connect(spEnviarBackup, &QPushButton::clicked, this, [this] { protegido([this] { spEnviarBackupClick(); }); });

    // On a first run the password step is skipped and the form shows at once.
    pnlSenha->setVisible(!bSenhaLiberada);
    pnlConfig->setVisible(bSenhaLiberada);
    setFixedWidth(360);
    // Runs guarded, so a failed query leaves the fields empty and the dialog still opens.
    protegido([this] { CarregaConfiguracao(); });
}

// Enter moves to the next control, as in the rest of the program; on the
// password field it logs in.
bool TfrmConfig::eventFilter(QObject* alvo, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(evento);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (alvo == lblSenha)
                protegido([this] { spLoginClick(); });
            else
                focusNextChild();
            // Returning true consumes the key, so the dialog's default Enter handling never runs.
            return true;
        }
    }
    return QDialog::eventFilter(alvo, evento);
}

void TfrmConfig::CarregaConfiguracao() {
    RecordSet cds;
    cds.setProvider(ProvedorSQL::padrao());
    cds.setCommandText(QStringLiteral("SELECT * FROM CONFIG LIMIT 1"));
    cds.open();
    // The layout set on pnlConfig in the constructor, which is a QFormLayout.
    auto* form = static_cast<QFormLayout*>(pnlConfig->layout());
    // With no CONFIG row the environment row is hidden, and the other fields show only their
    // placeholders.
    if (cds.isEmpty()) {
        form->setRowVisible(cmbAmbiente, false);
        return;
    }
    auto texto = [&cds](const char* coluna) { return cds.value(QString::fromLatin1(coluna)).toString(); };
    lblCodDispositivo->setText(texto("CODDISPOSITIVO"));
    lblCodRepres->setText(texto("REPRES"));
    lblUsuario->setText(texto("USERFTP"));
    lblCaminhoImagemWS->setText(texto("FTPIMAGEM"));
    // Only "P" selects index 0, Produção; any other value, including an empty one, selects
    // Homologação.
    cmbAmbiente->setCurrentIndex(texto("AMBIENTEMOBILE") == QLatin1String("P") ? 0 : 1);
    form->setRowVisible(cmbAmbiente, true);
}

void TfrmConfig::spLoginClick() {
    // The typed password is trimmed and turned to upper case before it is compared with the
    // deployment value; a wrong one clears the field for a new try.
    const QString senha = lblSenha->text().trimmed();
    if (senha.isEmpty()) {
        MensagemAtencao(QStringLiteral("Informe a senha!"));
        return;
    }
    if (senha.toUpper() != valoresImplantacao().senhaConfig) {
        MensagemAtencao(QStringLiteral("Senha inválida!"));
        lblSenha->clear();
        return;
    }
    pnlSenha->hide();
    pnlConfig->show();
    lblCodDispositivo->setFocus();
}

void TfrmConfig::spSalvarClick() {
    // Index 1 is Homologação: each save with it selected asks for the environment password, even
    // when the stored value is already "H".
    const bool homologacao = cmbAmbiente->currentIndex() == 1;
    if (homologacao) {
        const QString s = dialogs().senha(QStringLiteral("Senha"), QStringLiteral("Informe a senha para mudar o ambiente"));
        if (s != valoresImplantacao().senhaAmbiente) {
            MensagemAtencao(QStringLiteral("Senha inválida!"));
            return;
        }
    }
    // An empty device code ends the save without a message, and the dialog stays open.
    if (lblCodDispositivo->text().trimmed().isEmpty()) return;
    // campos and valores are parallel lists; the fifth value, the environment, is appended below
    // once it is known whether a row exists.
    const QStringList campos{QStringLiteral("CODDISPOSITIVO"), QStringLiteral("REPRES"), QStringLiteral("USERFTP"),
                             QStringLiteral("FTPIMAGEM"), QStringLiteral("AMBIENTEMOBILE")};
    QVariantList valores{lblCodDispositivo->text().toUpper(), lblCodRepres->text(), lblUsuario->text(),
                         lblCaminhoImagemWS->text()};
    try {
        // When the table is empty the row is inserted with environment "P" whatever the combo
        // shows; when a row exists the combo's choice is written.
        if (SelectFrom(QStringLiteral("SELECT COUNT(*) TEM FROM CONFIG")).toInt() == 0) {
            valores << QStringLiteral("P");
            InsertTabela(QStringLiteral("CONFIG"), campos, valores, {tpString, tpString, tpString, tpString, tpString});
        } else {
            valores << (homologacao ? QStringLiteral("H") : QStringLiteral("P"));
            UpdateTabela(QStringLiteral("CONFIG"), campos, valores, {QStringLiteral("1")}, {1}, {});
        }
    } catch (const std::exception&) {
        MensagemErro(QStringLiteral("Erro ao gravar as configurações!"));
        return;
    }
    MensagemAviso(QStringLiteral("Configurações salva com sucesso! \r\nPara que as alterações tenham efeito é "
                                 "necessário fechar e abrir novamente o sistema."));
    // The dialog closes as accepted only after a successful write.
    accept();
}

void TfrmConfig::spEnviarBackupClick() {
    // Checks the callback first, because calling an empty std::function would throw.
    if (envioBanco()) envioBanco()();
}

void TfrmConfig::spFecharClick() { reject(); }

} // namespace kivaro
