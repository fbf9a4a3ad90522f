#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace kivaro {

// Screen classes registered by name, so that a screen can be created from its
// class name ("TfrmCAD0014" …). A screen not registered does not exist yet.
using FabricaTela = std::function<QWidget*(QWidget* dono)>;
void RegisterClass(const QString& sClasse, FabricaTela fabrica);
void UnRegisterClass(const QString& sClasse);
bool ClasseRegistrada(const QString& sClasse);
QWidget* CriarTelaRegistrada(const QString& sClasse, QWidget* dono);

// References to the open child screens, empty when a screen is not open.
extern QPointer<QWidget> frmCAD0014;
extern QPointer<QWidget> frmCAD0030;
extern QPointer<QWidget> frmFAT0001;
extern QPointer<QWidget> frmHistoricoVenda;
extern QPointer<QWidget> frmSincronizar;
extern QPointer<QWidget> frmMensagem;
extern QPointer<QWidget> frmImagem;

} // namespace kivaro
