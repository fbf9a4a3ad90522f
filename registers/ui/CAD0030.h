#pragma once

#include "common/ui/UPadrao002.h"
#include "registers/CAD0030DM.h"

#include <QPointer>
#include <functional>

class QToolButton;

namespace kivaro {

// "Produtos": the read-only list of active products by colour, with sizes,
// price and stock, and the button that opens the picture viewer.
class TfrmCAD0030 : public TfrmPADRAO002 {
    Q_OBJECT
public:
    explicit TfrmCAD0030(QWidget* parent = nullptr);

    TDMCAD0030* DM() const { return DMCAD0030; }
    // Applies the column visibility of the settings record.
    void AplicaVisibilidade();
    // Widens the designed size so that every visible column shows whole.
    void AjustaLargura();

    // Opens (or brings forward) the picture viewer; set by the program.
    static std::function<void()> AbrirImagem;

    QToolButton* spImagem = nullptr;

private:
    TDMCAD0030* DMCAD0030 = nullptr;
};

} // namespace kivaro
