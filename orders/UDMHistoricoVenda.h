#pragma once

#include "platform/dataset/RecordSet.h"

#include <QDate>
#include <QObject>
#include <QString>

namespace kivaro {

// The sales history's data: the orders stored here for a period and a sending
// status (read-only list with the sums of their values), the search in the
// list, and the re-send mark, the only change it makes to an order.
class TDMHistoricoVenda : public QObject {
    Q_OBJECT
public:
    explicit TDMHistoricoVenda(QObject* parent = nullptr);

    // CODIGO, NUMTALAO, CLIENTE, CNPJ_CPF, NOME, VLRBRUTO, VLRLIQUIDO,
    // VLRFATURADO, DATA, ENVIADOEMPRESA, CODEMPRESA; aggregates agrVLRBRUTO,
    // agrVLRLIQUIDO, agrVLRFATURADO.
    RecordSet cdsHistorico{QStringLiteral("cdsHistorico")};

    // The status choice, in the order the window offers it.
    static const QStringList& StatusPedido();  // "Todos", "Não enviados", "Enviados", "Rascunho"

    // "Buscar...": checks the period (message and false when it is wrong),
    // reads the list; "Não há dados para exibir" when it is empty.
    bool ObtemDados(const QString& sStatusPedido, const QDate& dDataFim, const QDate& dDataIni);
    // Reads the list again with the last choice, keeping the current order.
    void Reler();

    // The column searched (empty until one is chosen).
    QString FsCampoPesquisa;
    // Moves to the first row whose search column starts with the text (case
    // ignored). False when no column is chosen or the text cannot be compared
    // with the column; a text not found leaves the cursor where it was.
    bool Pesquisar(const QString& sTexto);
    // Keeps only the rows whose search column lies on that day; a null date
    // removes the filter.
    void FiltrarData(const QDate& dData);

    // Marks the current order as not sent after asking, with its log entry.
    // True when it was marked.
    bool MarcarParaReenviar();

    // The order number of the current row (0 when none).
    qlonglong CodigoAtual() const;

private:
    QString FsStatus_;
    QDate dIni_, dFim_;
    bool lido_ = false;
};

} // namespace kivaro
