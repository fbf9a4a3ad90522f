#pragma once

#include "platform/dataset/RecordSet.h"
#include "platform/widgets/RecordNavigator.h"

#include <QVBoxLayout>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStatusBar;
class QToolButton;


namespace kivaro {

// What both standard screens share: the top panel with the search box and the
// command buttons, the record navigator, the status bar of keys, the window's
// key handling (the window sees keys before its controls), and closing with
// the save question and the saved layout.
class TfrmTelaPadrao : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTelaPadrao(QWidget* parent = nullptr);

    // The key commands of the window; true when the key was taken.
    virtual bool FuncaoTeclado(int key, Qt::KeyboardModifiers mod = Qt::NoModifier) = 0;
    // Binds the window's "_ds<N>" components to the record sets.
    bool CarregaDataSource(const QList<RecordSet*>& fontes);
    RecordSet* recordSet() const { return dbNavigator_ds1->recordSet(); }
    // The designed size (set with resize) is the size the child window opens with.
    QSize sizeHint() const override { return testAttribute(Qt::WA_Resized) ? size() : QWidget::sizeHint(); }

    QWidget* pnlTopo = nullptr;
    QLabel* lblPesquisa = nullptr;
    QLineEdit* mePesquisa = nullptr;
    RecordNavigator* dbNavigator_ds1 = nullptr;
    QToolButton* spImprimir = nullptr;
    QToolButton* spFechar = nullptr;
    QWidget* pnlCorpo = nullptr;           // descendants put their controls here
    QVBoxLayout* layoutCorpo = nullptr;
    QStatusBar* stbTeclas = nullptr;

protected:
    // Creation steps that need the descendant's controls: button pictures and
    // saved layout. Descendants call it at the end of their constructor.
    void Inicializar();
    virtual void spImprimirClick() {}
    // Presses a navigator button as the keys do (not when hidden by the screen's rules).
    bool acionar(NavButton b);

    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    QWidget* topoBotoes_ = nullptr;
};

// The record screen: one record at a time, quick search by code, edit commands.
class TfrmPadrao001 : public TfrmTelaPadrao {
    Q_OBJECT
public:
    explicit TfrmPadrao001(QWidget* parent = nullptr);

    bool FuncaoTeclado(int key, Qt::KeyboardModifiers mod = Qt::NoModifier) override;
    // Either the record search (box and both buttons) or the field searches
    // (components named "spdbtnPesq…") are available.
    void HabilitaPesquisa(bool bHabilita);
    // The labelled data controls (a QLabel whose buddy is a DBEdit, DBNumberEdit,
    // DBDateEdit or DBComboBox): the label shows the field's display label;
    // read-only controls on CorCampoReadOnly, editable ones on the window
    // colour with CorCampoOnFocus while focused.
    void CarregaLabel();

    QToolButton* spPesquisaRapida = nullptr;
    QToolButton* spPesquisa = nullptr;

protected:
    virtual void spPesquisaRapidaClick() {}
    virtual void spPesquisaClick() {}
};

} // namespace kivaro
