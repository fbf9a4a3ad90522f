/*
 * Shows the company's notices in a read-only grid over the data module's MSG record set, with only
 * the DATA and MSG columns. A colour function and a delegate both read the same record set to
 * paint each row: a red or green background by keyword, and bold when LIDA is "N". Moving the
 * current row calls MarcarLida, and so does opening the window. Closing the window signals
 * avisosMensagens so the main window recounts its Avisos button. The form owns its data module
 * through dm_, so the record set that the grid, lambda and delegate hold lives as long as the
 * form.
 */
#include "app/UMensagem.h"

#include "app/UDMMensagem.h"
#include "platform/dataset/RecordSet.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/widgets/DataGrid.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace kivaro {

TfrmMensagem::TfrmMensagem(QWidget* parent) : QWidget(parent), dm_(std::make_unique<TDMMensagem>()) {
    setObjectName(QStringLiteral("frmMensagem"));
    setWindowTitle(QStringLiteral("Mensagens"));
    setAttribute(Qt::WA_DeleteOnClose);
    RecordSet& rs = dm_->cdsTABM1;
    grid = new DataGrid(&rs, this);
    grid->setObjectName(QStringLiteral("grdMensagem"));
    grid->model()->setColumns({QStringLiteral("DATA"), QStringLiteral("MSG")});
    grid->model()->setReadOnly(true);
    // Wide enough for a date in bold (unread notices).
    QFont negrito = grid->view()->font();
    negrito.setBold(true);
    // If the bold "00/00/0000" measures 70 pixels the column is max(80, 86) = 86 wide; with a
    // narrow font it never drops below 80.
    grid->view()->setColumnWidth(0, std::max(80, QFontMetrics(negrito).horizontalAdvance(QStringLiteral("00/00/0000")) + 16));
    grid->view()->setColumnWidth(1, 300);
    grid->view()->horizontalHeader()->setStretchLastSection(true);
    grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    const int iMsg = rs.fieldIndex(QStringLiteral("MSG"));
    const int iLida = rs.fieldIndex(QStringLiteral("LIDA"));
    // Notices about synchronising in red, about sending again in green.
    grid->model()->setRowBackground([&rs, iMsg](int linha) -> std::optional<QColor> {
        const QString m = rs.valueAt(linha, iMsg).toString();
        if (m.contains(QStringLiteral("SINCRONIZAR"), Qt::CaseInsensitive)) return QColor(255, 176, 176);
        if (m.contains(QStringLiteral("REENVIAR"), Qt::CaseInsensitive)) return QColor(192, 220, 192);
        return std::nullopt;
    });
    // Unread notices in bold.
    struct Negrito : QStyledItemDelegate {
        RecordSet* rs;
        int lida;
        Negrito(RecordSet* r, int l, QObject* p) : QStyledItemDelegate(p), rs(r), lida(l) {}
        void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
            QStyledItemDelegate::initStyleOption(o, i);
            // Only the exact value "N" turns the row bold; any other LIDA value, empty included,
            // is drawn in the normal font.
            if (rs->valueAt(i.row(), lida).toString() == QLatin1String("N")) o->font.setBold(true);
        }
    };
    // The delegate is parented to the view, which deletes it.
    grid->view()->setItemDelegate(new Negrito(&rs, iLida, grid->view()));

    btnApagar = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Apagar todas as mensagens"), this);
    btnApagar->setObjectName(QStringLiteral("btnApagar"));
    spFechar = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Fechar tela"), this);
    spFechar->setObjectName(QStringLiteral("spFechar"));
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnApagar);
    botoes->addStretch();
    botoes->addWidget(spFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addLayout(botoes);
    setMinimumSize(560, 360);

    connect(btnApagar, &QPushButton::clicked, this, [this] { protegido([this] { btnApagarClick(); }); });
    connect(spFechar, &QPushButton::clicked, this, [this] {
        // Inside the main window the screen lives in a QMdiSubWindow, so the frame is closed
        // rather than only this widget; shown on its own, the widget closes itself.
        if (auto* sub = parentWidget(); sub && sub->inherits("QMdiSubWindow"))
            sub->close();
        else
            close();
    });
    // Moving onto a notice marks it read (the first one at once).
    connect(&rs, &RecordSet::currentChanged, this, [this] {
        // marcando_ makes any currentChanged raised while MarcarLida is working return at once, so
        // the save cannot start a second MarcarLida.
        if (marcando_) return;
        marcando_ = true;
        protegido([this] { dm_->MarcarLida(); });
        marcando_ = false;
    });
    protegido([this] { dm_->MarcarLida(); });
}

TfrmMensagem::~TfrmMensagem() = default;

void TfrmMensagem::btnApagarClick() {
    // Only the BotaoNao answer cancels the deletion.
    if (dialogs().mensagem(QStringLiteral("Tem certeza que deseja excluir TODAS as mensagens?"), QStringLiteral("Atenção"),
                           Icone::Pergunta, BotaoSim | BotaoNao) == BotaoNao)
        return;
    try {
        dm_->ApagarTodas();
    } catch (const std::exception&) {
        // The failure is reported with a fixed text; the exception's own message is not shown.
        MensagemErro(QStringLiteral("Erro ao excluir as mensagens"));
    }
}

void TfrmMensagem::closeEvent(QCloseEvent* e) {
    // Emitted on every close, so the main window recounts unread notices after the user has looked
    // at some; its receiver is queued to the main window's thread.
    emit avisosMensagens().alteradas();
    QWidget::closeEvent(e);
}

} // namespace kivaro
