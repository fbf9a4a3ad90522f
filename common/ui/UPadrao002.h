#pragma once

#include "common/ui/UPadrao001.h"

namespace kivaro {

class DataGrid;

// The list screen: a grid of records with incremental search by typing, an
// F3 filter, title-click ordering and the first/prior/next/last navigator.
// A descendant creates its data module, then calls CarregaDataSource with its
// record sets (the first is the grid's), sets up its columns and calls
// Inicializar().
class TfrmPADRAO002 : public TfrmTelaPadrao {
    Q_OBJECT
public:
    explicit TfrmPADRAO002(QWidget* parent = nullptr);

    bool FuncaoTeclado(int key, Qt::KeyboardModifiers mod = Qt::NoModifier) override;
    // Creates the grid over the first record set, then binds by name.
    bool CarregaDataSource(const QList<RecordSet*>& fontes);

    // Moves to the first row whose search field begins with the text; a value
    // that cannot be compared shows "Valor de pesquisa inválido." and clears the box.
    void Localizar(const QString& texto);
    // Keeps the rows whose search field contains the box's text (text fields only).
    void Filtrar();
    // Title click: the column becomes the search field and orders the rows.
    void ClicarTitulo(int coluna);

    // A list for reading only: the insert, edit, save, cancel and delete keys do nothing.
    void setSomenteLeitura(bool b);
    bool somenteLeitura() const { return FbSomenteLeitura; }

    DataGrid* smdbGrid_ds1 = nullptr;
    QString FsCampoPesquisa;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool FbSomenteLeitura = false;
    bool exibida_ = false;
};

} // namespace kivaro
