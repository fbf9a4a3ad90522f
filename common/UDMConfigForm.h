#pragma once

#include "platform/dataset/RecordSet.h"

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace kivaro {

// Saved layouts per user: the SIS0021 row of (user, window, action) with its
// SIS0026 column rows. Every save and deletion is written at once.
class TDMConfigForm : public QObject {
    Q_OBJECT
public:
    struct Coluna {
        QString campo;
        int largura = 0;
        int posicao = -1;
    };

    explicit TDMConfigForm(QObject* parent = nullptr);

    // Opens the rows of the current user for the pair.
    void AbreTabela(const QString& sForm, const QString& sAcao);
    bool Existe() const;
    QString Campo();
    int Largura();
    int Altura();
    std::vector<Coluna> Colunas();

    // Edits or adds the SIS0021 row and writes it.
    void GravaLinha(const QString& sCampo, std::optional<int> iLargura, std::optional<int> iAltura);
    // Edits or adds the column rows (by field) and writes them with their row.
    void GravaColunas(const std::vector<Coluna>& colunas);
    // Deletes the SIS0021 row with its column rows.
    void Exclui();

    RecordSet cdsTABM1{QStringLiteral("cdsSIS0021")};
    RecordSet cdsTABD1{QStringLiteral("cdsSIS0026")};

private:
    void aplicar();
    QString form_, acao_;
};

} // namespace kivaro
